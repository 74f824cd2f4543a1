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
    if (EqualNoCase(std::string_view(name, length), r->name)) return r;
  return nullptr;
}

}  // namespace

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
