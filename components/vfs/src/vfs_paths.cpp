// vfs_paths.cpp -- path normalising, case folding, directory tests and copy targets shared by the VFS units.
#include "vfs_paths.h"

#include <algorithm>
#include <cstring>

#include "korvo/base/ascii.h"
#include "korvo/vfs/file_system.h"

namespace korvo::vfs {

std::string NormalisePath(const char* text) {
  if (!text) return std::string();
  std::string out(text, strcspn(text, "\t\n\r"));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kVfsMaxPath) out.resize(kVfsMaxPath);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool SameNameN(const char* a, size_t a_length, const std::string& b) {
  if (a_length != b.size()) return false;
  for (size_t i = 0; i < a_length; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool SameName(const std::string& a, const std::string& b) { return SameNameN(a.data(), a.size(), b); }

std::string PathExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return std::string();
  return LowerAscii(path.substr(dot + 1));
}

std::string AsDirectory(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string WithoutLeadingBackslashes(std::string path) {
  path.erase(0, std::min(path.size(), path.find_first_not_of('\\')));
  return path;
}

std::string SearchStart(const char* start) { return AsDirectory(WithoutLeadingBackslashes(NormalisePath(start))); }

std::string ResolveTargetPath(int32_t attributes, const std::string& source, const std::string& target) {
  std::string result = target;
  if (attributes != kAttrFile) {
    if (attributes == kAttrDirectory) result = AsDirectory(result);
    if (result.empty() || EndsInBackslash(result)) {
      const size_t slash = source.rfind('\\');
      result += (slash == std::string::npos || slash + 1 == source.size()) ? source : source.substr(slash + 1);
    }
  }
  const char* blanks = " \t\n\r";
  const size_t first = result.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return result.substr(first, result.find_last_not_of(blanks) - first + 1);
}

}  // namespace korvo::vfs
