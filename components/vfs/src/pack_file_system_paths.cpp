// pack_file_system_paths.cpp -- the FDT path walk of the pack file system.
#include "pack_file_system_paths.h"

#include <string_view>

#include "korvo/base/ascii.h"
#include "vfs_paths.h"

namespace korvo::vfs {
namespace {

// The entry of the sibling list starting at first named [name, name + length).
PackFdtRecord* FindSibling(PackFdtRecord* first, const char* name, size_t length) {
  for (PackFdtRecord* r = first; r; r = r->next)
    if (EqualPackNames(std::string_view(name, length), r->name)) return r;
  return nullptr;
}

// A GBK lead byte: it and the byte after it form one character.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

bool EqualPackNames(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Both names agree up to here, and no letter is a lead byte, so a
    // character starts at i in both.
    if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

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

}  // namespace korvo::vfs
