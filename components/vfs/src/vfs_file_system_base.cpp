// vfs_file_system_base.cpp -- what the file systems share outside their template: where a copy lands.
#include "vfs_file_system_base.h"

namespace korvo::vfs {

std::string ResolveCopyTarget(IVfsFileSystem& fs, VfsHandle target_root, const std::string& source,
                              const std::string& target) {
  int32_t attributes = fs.GetAttributes(target_root, target.c_str());
  // A pack knows a directory only by its path with a trailing backslash.
  if (attributes == kAttrAbsent && !target.empty() && !EndsInBackslash(target) &&
      fs.GetAttributes(target_root, AsDirectory(target).c_str()) == kAttrDirectory)
    attributes = kAttrDirectory;
  return ResolveTargetPath(attributes, source, target);
}

}  // namespace korvo::vfs
