// native_path.h -- a path converted to host form, for the posix calls.
#ifndef KORVO_PLATFORM_POSIX_NATIVE_PATH_H
#define KORVO_PLATFORM_POSIX_NATIVE_PATH_H

#include "../common/native_path.h"

namespace kp_posix {

using kp_common::NativePath;

}  // namespace kp_posix

#endif
