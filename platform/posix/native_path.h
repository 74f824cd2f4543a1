// native_path.h -- a path converted to host form, for the posix calls.
#ifndef KORVO_PLATFORM_POSIX_NATIVE_PATH_H
#define KORVO_PLATFORM_POSIX_NATIVE_PATH_H

#include <string>

#include "korvo/platform/path.h"

namespace kp_posix {

inline std::string NativePath(const char* path) {
  std::string s = path ? path : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace kp_posix

#endif
