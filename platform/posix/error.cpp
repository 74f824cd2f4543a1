// error.cpp -- the thread's last error (errno here) and the causes messages print.
#include "korvo/platform/error.h"

#include <errno.h>
#include <string.h>

extern "C" {

int kp_last_error(void) { return errno; }

void kp_set_last_error(int code) { errno = code; }

int kp_error_from_errno(int errno_value) { return errno_value; }

const char* kp_error_cause(int code) {
  switch (code) {
    case KP_ERROR_NOT_FOUND: return "not found";
    case KP_ERROR_IN_USE: return "in use";
    case KP_ERROR_DISK_FULL: return "disk full";
    case EDQUOT: return "disk full";
    case KP_ERROR_NO_MEMORY: return "out of memory";
    case KP_ERROR_BAD_NAME: return "name refused";
    case ENAMETOOLONG: return "name refused";
    case KP_ERROR_IS_DIRECTORY: return "is a directory";
    case KP_ERROR_NOT_DIRECTORY: return "not a directory";
    case KP_ERROR_BAD_FORMAT: return "bad format";
    case KP_ERROR_DAMAGED: return "damaged";
    case KP_ERROR_EXISTS: return "already exists";
    case KP_ERROR_ACCESS: return "access denied";
    case EPERM: return "access denied";
    case EROFS: return "read-only file system";
    case KP_ERROR_SAME_FILE: return "same file";
    case EIO: return "input/output error";
    default: return strerror(code);  // glibc's texts are static for known codes
  }
}

}
