// pack_file_system_paths.cpp -- path normalising, name comparison and the FDT path walk of the pack file system.
#include "pack_file_system_paths.h"

#include <cstring>

namespace korvo::vfs {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The entry of the sibling list starting at first named [name, name + length).
PackFdtRecord* FindSibling(PackFdtRecord* first, const char* name, size_t length) {
  for (PackFdtRecord* r = first; r; r = r->next)
    if (SameNameN(name, length, r->name)) return r;
  return nullptr;
}

}  // namespace

std::string NormalisePackPath(const char* text) {
  if (!text) return std::string();
  std::string out(text, strcspn(text, "\t\n\r"));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kVfsMaxPath) out.resize(kVfsMaxPath);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = FoldAscii(c);
  return text;
}

bool SameNameN(const char* a, size_t a_length, const std::string& b) {
  if (a_length != b.size()) return false;
  for (size_t i = 0; i < a_length; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool SameName(const std::string& a, const std::string& b) { return SameNameN(a.data(), a.size(), b); }

PackFdtRecord* WalkPackPath(PackFdt& fdt, const std::string& path, bool create) {
  size_t pos = path.find_first_not_of('\\');
  if (pos == std::string::npos) return nullptr;
  PackFdtRecord* parent = nullptr;
  PackFdtRecord* level = fdt.first();
  for (;;) {
    const size_t separator = path.find('\\', pos);
    const bool directory = separator != std::string::npos;
    const size_t length = (directory ? separator : path.size()) - pos;
    PackFdtRecord* match = FindSibling(level, path.data() + pos, length);
    if (match) {
      if (directory ? !match->IsDirectory() : !match->IsFile()) return nullptr;
    } else if (create) {
      match = fdt.Append(parent, path.substr(pos, length), directory ? kPackKindDirectory : kPackKindFile);
      if (!match) return nullptr;
    } else {
      return nullptr;
    }
    if (!directory) return match;
    pos = path.find_first_not_of('\\', separator);
    if (pos == std::string::npos) return match;
    parent = match;
    level = match->child;
  }
}

std::string PackRecordPath(const PackFdtRecord& record) {
  std::string path = record.name;
  for (const PackFdtRecord* p = record.parent; p; p = p->parent) path = p->name + "\\" + path;
  return path;
}

std::string PathExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return std::string();
  return LowerAscii(path.substr(dot + 1));
}

std::string ResolveTargetPath(int32_t attributes, const std::string& source, const std::string& target) {
  std::string result = target;
  if (attributes != kAttrFile) {
    if (attributes == kAttrDirectory && !result.empty() && result.back() != '\\') result += '\\';
    if (result.empty() || result.back() == '\\') {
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
