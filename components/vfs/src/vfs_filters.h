// vfs_filters.h -- VfsFilters: the filters a file system's content passes through, by extension, and its default.
#ifndef KORVO_COMPONENTS_VFS_VFS_FILTERS_H
#define KORVO_COMPONENTS_VFS_VFS_FILTERS_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <map>
#include <string>

#include "korvo/vfs/filter.h"

namespace korvo::vfs {

// Extensions are kept lower-cased, without their dot. An extension that
// starts with '?' names no file kind but a part of the storage ("?fdt",
// the descriptor tables of packs). The filters stay their registrants'.
// Not locked: the file system's lock covers it.
class VfsFilters {
 public:
  // "" replaces the default; a null filter stores such files as they are.
  void Register(const std::string& extension, IRWFilter* filter);
  // The path's extension's filter, else the default. A '?' extension
  // registered for nothing has no filter unless reserved_use_default.
  // Null path: the default.
  IRWFilter* For(const char* path, bool reserved_use_default) const;
  void Clear();

 private:
  IRWFilter* default_ = nullptr;
  std::map<std::string, IRWFilter*> by_extension_;
};

}  // namespace korvo::vfs

#endif
