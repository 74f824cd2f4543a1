// vfs_file_system_base.cpp -- what the file systems share outside their template: where a copy lands.
#include "vfs_file_system_base.h"

namespace korvo::vfs {

std::string ResolveCopyTarget(IVfsFileSystem& fs, VfsHandle target_root, const std::string& source,
                              const std::string& target) {
  // The storage's own answer: a pack knows a directory only by its path with
  // a trailing backslash, so a copy onto "d" is a copy onto a file named d.
  return ResolveTargetPath(fs.GetAttributes(target_root, target.c_str()), source, target);
}

}  // namespace korvo::vfs
