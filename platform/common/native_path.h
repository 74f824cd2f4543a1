// native_path.h -- a path with every separator in the host's own form, for
// the host's calls.
#ifndef KORVO_PLATFORM_COMMON_NATIVE_PATH_H
#define KORVO_PLATFORM_COMMON_NATIVE_PATH_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

#include <string>

#include "korvo/platform/path.h"

namespace kp_common {

inline std::string NativePath(const char* path) {
  std::string s = path ? path : "";
  for (char& c : s)
    if (kp_path_is_separator(c)) c = KP_PATH_SEP;
  return s;
}

}  // namespace kp_common

#endif
