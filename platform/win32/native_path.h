// native_path.h -- a path in Windows form, and the attribute bits the platform reports.
#ifndef KORVO_PLATFORM_WIN32_NATIVE_PATH_H
#define KORVO_PLATFORM_WIN32_NATIVE_PATH_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

#include <windows.h>

#include "../common/native_path.h"
#include "korvo/platform/file.h"

namespace kp_win32 {

// Most calls take '/' as well, but LoadLibrary does not: every path handed
// on is in '\' form.
using kp_common::NativePath;

// The platform reports a directory, or a file that may be read-only; the
// host's other bits (archive, hidden, ...) are not part of its face.
inline uint32_t PlatformAttributes(DWORD host) {
  if (host == INVALID_FILE_ATTRIBUTES) return KP_FILE_ATTR_INVALID;
  if (host & FILE_ATTRIBUTE_DIRECTORY) return KP_FILE_ATTR_DIRECTORY;
  return (host & FILE_ATTRIBUTE_READONLY) ? KP_FILE_ATTR_NORMAL | KP_FILE_ATTR_READONLY : KP_FILE_ATTR_NORMAL;
}

}  // namespace kp_win32

#endif
