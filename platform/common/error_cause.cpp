// error_cause.cpp -- one table of the causes the KP_ERROR_* codes name.
#include "error_cause.h"

#include "korvo/platform/error.h"

namespace kp_common {

// Returns a string literal for each of the twelve codes listed, so the text lives for the whole
// process and must not be freed.
const char* NamedCause(int code) {
  switch (code) {
    case KP_ERROR_NOT_FOUND: return "not found";
    case KP_ERROR_IN_USE: return "in use";
    case KP_ERROR_DISK_FULL: return "disk full";
    case KP_ERROR_NO_MEMORY: return "out of memory";
    case KP_ERROR_BAD_NAME: return "name refused";
    case KP_ERROR_IS_DIRECTORY: return "is a directory";
    case KP_ERROR_NOT_DIRECTORY: return "not a directory";
    case KP_ERROR_BAD_FORMAT: return "bad format";
    case KP_ERROR_DAMAGED: return "damaged";
    case KP_ERROR_EXISTS: return "already exists";
    case KP_ERROR_ACCESS: return "access denied";
    case KP_ERROR_SAME_FILE: return "same file";
    // Any other code yields null, not an empty string, so callers can tell an unnamed code apart.
    default: return nullptr;
  }
}

}  // namespace kp_common
