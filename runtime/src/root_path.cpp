// root_path.cpp -- the root path from the configuration registry, and
// root-relative resolution.
#include "korvo/runtime/root_path.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "korvo/factory.h"
#include "korvo/platform/file.h"
#include "korvo/platform/path.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/ini_path.h"
#include "korvo/runtime/korvo_ptr.h"
#include "korvo/runtime/registry.h"

namespace korvo {
namespace {

// Opens "korvo_rootpath" under the root key and reads "korvo_rootpath_data" as text into a fixed
// buffer. Any failure along the way falls back to the executable's directory.
std::string QueryRootPath() {
  char buf[kPathBufferSize] = {0};
  bool found = false;
  {
    // Scoped so the registry pointer is destroyed before the result string is built.
    TKorvoPtr registry(kComponentIdConfigRegistry);
    if (registry) {
      IConfigRegistry* reg = registry.As<IConfigRegistry>();
      uintptr_t key = 0;
      if (reg->OpenKey(kConfigRootKey, "korvo_rootpath", 1, kConfigRootKey, &key)) {
        uint32_t type = kConfigValueText;
        uint32_t size = sizeof buf;
        found = reg->QueryValue(key, "korvo_rootpath_data", &type, buf, &size) != 0;
        // Terminated even when the registry fills the whole buffer.
        buf[sizeof buf - 1] = '\0';
      }
    }
  }  // the key is left open, as the registry expects
  return found ? std::string(buf) : ExecutableDirectory();
}

}  // namespace

const char* GetRootPath() {
  // A function-local static, so the registry is queried once and the returned pointer stays valid
  // for the life of the process.
  static const std::string root = QueryRootPath();
  return root.c_str();
}

bool ResolveRootRelative(const char* path, char* out, size_t size) {
  if (!path || !out || size < 1) return false;
  if (IsRelativePath(path)) {
    // snprintf cuts an over-long result but always terminates it, so this branch reports success
    // even when truncated.
    std::snprintf(out, size, "%s%c%s", GetRootPath(), KP_PATH_SEP, path);
    return true;
  }
  size_t n = std::strlen(path);
  if (n >= size) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

bool FileExists(const char* path, bool allow_directory) {
  if (!path || !*path) return false;
  char resolved[kPathBufferSize];
  if (!ResolveRootRelative(path, resolved, sizeof resolved)) return false;
  uint32_t attributes = kp_file_attributes(resolved);
  // A directory is rejected only when its attributes could be read; in every other case
  // kp_file_exists decides.
  if (!allow_directory && attributes != KP_FILE_ATTR_INVALID && (attributes & KP_FILE_ATTR_DIRECTORY))
    return false;
  return kp_file_exists(resolved) != 0;
}

}  // namespace korvo
