// vfs_paths.cpp -- path normalising, directory tests and copy targets shared by the VFS units.
#include "vfs_paths.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "korvo/vfs/file_system.h"

namespace korvo::vfs {

namespace {

// Trailing blanks are trimmed before slashes are swapped, so "a/b  " becomes "a\b".
std::string Normalised(std::string out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

}  // namespace

std::string NormalisePath(const char* text) { return text ? Normalised(text) : std::string(); }

std::string NormaliseLinePath(const char* text) {
  if (!text) return std::string();
  // strcspn gives the length up to the first tab, line feed or carriage return, so "dir/x.txt\r\n"
  // keeps "dir/x.txt".
  std::string out(text, strcspn(text, "\t\n\r"));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The cut comes after the first trim, and Normalised trims again, so blanks exposed by the cut
  // are dropped too.
  if (out.size() > kVfsMaxPath) out.resize(kVfsMaxPath);
  return Normalised(std::move(out));
}

bool StaysInside(const std::string& path) {
  // A drive letter first ("c:", "c:\\x", "c:x"), once leading separators go.
  const size_t first = path.find_first_not_of('\\');
  // The drive test starts after any leading backslashes: "\\c:x" has first = 1 and path[2] == ':',
  // so it is refused.
  if (first != std::string::npos && path.size() - first >= 2 && path[first + 1] == ':' &&
      AsciiLower(path[first]) >= 'a' && AsciiLower(path[first]) <= 'z')
    return false;
  for (size_t start = 0;;) {
    const size_t end = path.find('\\', start);
    // Only a component that is exactly ".." fails; "..." or "a.." pass. With no further backslash,
    // the rest of the text is compared.
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string PathExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A separator after the last dot means the dot is in a directory name: "a.b\c" gives "", while
  // "c\d.TXT" gives "txt".
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return std::string();
  return AsciiLower(path.substr(dot + 1));
}

std::string AsDirectory(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string WithoutLeadingBackslashes(std::string path) {
  // When the path is all backslashes, find_first_not_of gives npos; min clamps it to size, so
  // everything is erased.
  path.erase(0, std::min(path.size(), path.find_first_not_of('\\')));
  return path;
}

// "/x/" becomes "\x\", then "x\", which already ends in a backslash; "\" becomes "" and stays "".
std::string SearchStart(const char* start) { return AsDirectory(WithoutLeadingBackslashes(NormalisePath(start))); }

std::string ResolveTargetPath(int32_t attributes, const std::string& source, const std::string& target) {
  std::string result = target;
  // A file target is used as given. Any other answer gets the source's last component appended,
  // but only once the target is empty or ends in a backslash.
  if (attributes != kAttrFile) {
    if (attributes == kAttrDirectory) result = AsDirectory(result);
    if (result.empty() || EndsInBackslash(result)) {
      const size_t slash = source.rfind('\\');
      // For source "a\b.txt" and directory target "out", the result is "out\b.txt"; a source with
      // no backslash, or one ending in a backslash, is appended whole.
      result += (slash == std::string::npos || slash + 1 == source.size()) ? source : source.substr(slash + 1);
    }
  }
  // Blanks only: a tab or line end is part of the name, refused where it
  // would be created rather than cut away here.
  const size_t first = result.find_first_not_of(' ');
  // A result made only of blanks gives "".
  if (first == std::string::npos) return std::string();
  return result.substr(first, result.find_last_not_of(' ') - first + 1);
}

}  // namespace korvo::vfs
