// profile.cpp -- private profile reads: "[section]" headers and "key=value"
// lines, matched without regard to case, as the platform's reader does.
#include "korvo/platform/profile.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native_path.h"

namespace {

// The characters Trim strips from both ends. They include '\r' and '\n' because fgets keeps the
// line ending, so CRLF files read the same as LF files.
const char* kBlanks = " \t\r\n";

// Returns an empty string when every character is blank. For example, "  a b \r\n" becomes "a b"
// and keeps its inner space.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Strips one pair of quotes only when the same quote character opens and closes the value. "'x'"
// becomes x, "\"x'" stays as it is, and a lone quote stays because it is shorter than two
// characters.
std::string StripQuotes(const std::string& s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// Finds the value of section/key in the file; false when any is missing.
bool FindValue(const char* file, const char* section, const char* key, std::string* value) {
  // A null or empty file name, or a null section or key, fails before anything is opened.
  if (!file || !*file || !section || !key) return false;
  FILE* f = std::fopen(kp_posix::NativePath(file).c_str(), "rb");
  if (!f) return false;
  std::string want_section = Trim(section);
  std::string want_key = Trim(key);
  bool in_section = false;
  bool seen_section = false;
  bool found = false;
  std::string line;
  char chunk[512];
  // Each pass builds one whole line from 512-byte chunks until a newline arrives. A last line with
  // no newline still counts because got is set.
  while (!found) {
    line.clear();
    bool got = false;
    while (std::fgets(chunk, sizeof chunk, f)) {
      got = true;
      line += chunk;
      if (!line.empty() && line.back() == '\n') break;
    }
    if (!got) break;
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // The header name is the text between '[' and the first ']', or to the end of the line when
      // ']' is missing, so "[ Main ]" gives Main.
      std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // Only the first section of a name counts.
      if (in_section) break;
      // Names are compared trimmed and without regard to case. Once seen_section is set, no later
      // header can turn in_section on again.
      in_section = !seen_section && strcasecmp(name.c_str(), want_section.c_str()) == 0;
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    size_t eq = t.find('=');
    // Lines without '=' are skipped. The key is trimmed and compared without case, and the first
    // match ends the loop.
    if (eq == std::string::npos) continue;
    if (strcasecmp(Trim(t.substr(0, eq)).c_str(), want_key.c_str()) != 0) continue;
    *value = StripQuotes(Trim(t.substr(eq + 1)));
    found = true;
  }
  std::fclose(f);
  return found;
}

// Copies at most size-1 bytes and always terminates. It returns the count without the terminator:
// "hello" into size 4 gives "hel" and returns 3. A null out or a size of 0 writes nothing.
uint32_t CopyOut(const std::string& value, char* out, uint32_t size) {
  if (!out || size == 0) return 0;
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<uint32_t>(n);
}

}  // namespace

extern "C" {

uint32_t kp_profile_get_string(const char* section, const char* key, const char* default_value,
                               char* out, uint32_t size, const char* file) {
  std::string value;
  if (!FindValue(file, section, key, &value)) {
    // Only the default has its trailing spaces and tabs stripped; leading ones stay, so " x  "
    // becomes " x". A found value is already trimmed.
    value = default_value ? default_value : "";
    size_t e = value.find_last_not_of(" \t");
    value.erase(e == std::string::npos ? 0 : e + 1);
  }
  return CopyOut(value, out, size);
}

int32_t kp_profile_get_int(const char* section, const char* key, int32_t default_value,
                           const char* file) {
  std::string value;
  if (!FindValue(file, section, key, &value)) return default_value;
  const char* s = value.c_str();
  char* end = nullptr;
  // strtol skips leading blanks, takes a sign and stops at the first non-digit, so "12abc" gives
  // 12. A value with no digits falls back to the default.
  long v = std::strtol(s, &end, 10);
  if (end == s) return default_value;
  return static_cast<int32_t>(v);
}

}
