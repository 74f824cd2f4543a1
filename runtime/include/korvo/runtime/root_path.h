// root_path.h -- the root directory ("korvo_rootpath") and paths relative to it.
#ifndef KORVO_RUNTIME_ROOT_PATH_H
#define KORVO_RUNTIME_ROOT_PATH_H

#include <cstddef>

namespace korvo {

// The root directory without a trailing separator: the configuration
// registry's "korvo_rootpath"/"korvo_rootpath_data", else the executable's
// directory. Computed on the first call and kept for the process's life.
const char* GetRootPath();

// A relative path becomes root + separator + path (cut to fit, always
// terminated); any other path is copied when it fits. False when an
// absolute path does not fit or the buffer is unusable.
bool ResolveRootRelative(const char* path, char* out, size_t size);

// Whether the (root-relative) path exists; directories count only when
// allow_directory is set.
bool FileExists(const char* path, bool allow_directory);

}  // namespace korvo

#endif
