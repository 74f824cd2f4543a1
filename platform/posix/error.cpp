// error.cpp -- the thread's last error (errno here) and the causes messages print.
#include "korvo/platform/error.h"

#include <errno.h>
#include <string.h>

#include "../common/error_cause.h"

extern "C" {

int kp_last_error(void) { return errno; }

void kp_set_last_error(int code) { errno = code; }

int kp_error_from_errno(int errno_value) { return errno_value; }

const char* kp_error_cause(int code) {
  if (const char* named = kp_common::NamedCause(code)) return named;
  // The host's own codes for the same causes, and its texts for the rest.
  switch (code) {
    case EDQUOT: return "disk full";
    case ENAMETOOLONG: return "name refused";
    case EPERM: return "access denied";
    case EROFS: return "read-only file system";
    case EIO: return "input/output error";
    default: return strerror(code);  // glibc's texts are static for known codes
  }
}

}
