// profile.cpp -- private profile reads over GetPrivateProfileString.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "korvo/platform/profile.h"
#include "native_path.h"

namespace {

// The host looks a bare file name up in the Windows folder; the platform
// reads the file the path names, relative to the current directory.
std::string ProfileFile(const char* file) {
  const std::string native = kp_win32::NativePath(file);
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(native.c_str(), sizeof full, full, nullptr);
  return n == 0 || n >= sizeof full ? native : std::string(full, n);
}

// The default as the platform gives it: NULL reads as "", trailing blanks
// go (the host trims spaces, not tabs).
std::string Fallback(const char* default_value) {
  std::string value = default_value ? default_value : "";
  const size_t end = value.find_last_not_of(" \t");
  value.erase(end == std::string::npos ? 0 : end + 1);
  return value;
}

// The value into out, or the default; a missing file, section or key and a
// null name all read as absent (the host would list names for a null one).
uint32_t GetString(const char* section, const char* key, const std::string& fallback, char* out, uint32_t size,
                   const char* file) {
  if (!out || size == 0) return 0;
  if (!section || !key || !file || !*file) {
    const size_t n = fallback.size() < size - 1 ? fallback.size() : size - 1;
    fallback.copy(out, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
  }
  return GetPrivateProfileStringA(section, key, fallback.c_str(), out, size, ProfileFile(file).c_str());
}

}  // namespace

extern "C" {

uint32_t kp_profile_get_string(const char* section, const char* key, const char* default_value, char* out,
                               uint32_t size, const char* file) {
  return GetString(section, key, Fallback(default_value), out, size, file);
}

// GetPrivateProfileInt reads a value that is not a number as 0; the
// platform gives the default then, so the value is read as text.
int32_t kp_profile_get_int(const char* section, const char* key, int32_t default_value, const char* file) {
  char value[64];
  if (GetString(section, key, std::string(), value, sizeof value, file) == 0) return default_value;
  char* end = nullptr;
  const long v = std::strtol(value, &end, 10);
  return end == value ? default_value : static_cast<int32_t>(v);
}

}
