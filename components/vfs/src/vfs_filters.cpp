// vfs_filters.cpp -- filter lookup by a path's extension, with a default.
#include "vfs_filters.h"

#include "korvo/base/ascii.h"
#include "vfs_paths.h"

namespace korvo::vfs {

// The empty extension names the default filter, which SetDefaultFilter registers. Other keys are
// stored lowercased, and a second registration under the same key replaces the first.
void VfsFilters::Register(const std::string& extension, IRWFilter* filter) {
  if (extension.empty())
    default_ = filter;
  else
    by_extension_[AsciiLower(extension)] = filter;
}

IRWFilter* VfsFilters::For(const char* path, bool reserved_use_default) const {
  if (!path) return default_;
  const std::string extension = PathExtension(path);
  auto it = by_extension_.find(extension);
  if (it != by_extension_.end()) return it->second;
  // An unregistered '?' extension, such as "?fdt", gets no filter unless the file system's rules
  // route it to the default.
  if (!reserved_use_default && !extension.empty() && extension[0] == '?') return nullptr;
  return default_;
}

void VfsFilters::Clear() {
  default_ = nullptr;
  by_extension_.clear();
}

}  // namespace korvo::vfs
