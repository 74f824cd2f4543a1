/* error.h -- the calling thread's last error, and the causes callers tell apart.
 *
 * A failing call leaves its cause as the thread's last error, as the
 * target's own services do; a library that fails for a cause of its own
 * (a name it refuses, a file that is not what it should be) sets it too,
 * so that the caller can say what happened after a call that only answers
 * 0. The codes are the host's own; these names pick out the few that
 * callers report differently.
 */
#ifndef KORVO_PLATFORM_ERROR_H
#define KORVO_PLATFORM_ERROR_H

#include "korvo/platform/defs.h"

#if defined(_WIN32)
#  define KP_ERROR_NOT_FOUND 2       /* file not found */
#  define KP_ERROR_IN_USE 32         /* sharing violation */
#  define KP_ERROR_DISK_FULL 112     /* disk full */
#  define KP_ERROR_NO_MEMORY 8       /* not enough memory */
#  define KP_ERROR_BAD_NAME 123      /* invalid name */
#  define KP_ERROR_IS_DIRECTORY 267  /* a directory where a file was wanted */
#  define KP_ERROR_NOT_DIRECTORY 3   /* path not found */
#  define KP_ERROR_BAD_FORMAT 11     /* bad format */
#  define KP_ERROR_DAMAGED 1392      /* file or directory corrupted */
#  define KP_ERROR_EXISTS 183        /* already exists */
#  define KP_ERROR_ACCESS 5          /* access denied */
#  define KP_ERROR_SAME_FILE 17      /* not same device (closest code for "same file") */
#else
#  include <errno.h>
#  define KP_ERROR_NOT_FOUND ENOENT
#  define KP_ERROR_IN_USE EBUSY
#  define KP_ERROR_DISK_FULL ENOSPC
#  define KP_ERROR_NO_MEMORY ENOMEM
#  define KP_ERROR_BAD_NAME EINVAL
#  define KP_ERROR_IS_DIRECTORY EISDIR
#  define KP_ERROR_NOT_DIRECTORY ENOTDIR
#  define KP_ERROR_BAD_FORMAT ENOEXEC
#  define KP_ERROR_DAMAGED EBADMSG
#  define KP_ERROR_EXISTS EEXIST
#  define KP_ERROR_ACCESS EACCES
#  define KP_ERROR_SAME_FILE EXDEV
#endif

KP_BEGIN_DECLS

/* The error code of the calling thread's last failed call. */
KP_API int kp_last_error(void);
KP_API void kp_set_last_error(int code);

/* The host's code for a C library errno value: the same number where the
 * host's codes are errno's, the nearest host code where they are not (the
 * errno value itself when none is near). */
KP_API int kp_error_from_errno(int errno_value);

/* A short lower-case cause for a code, as messages print it: "not found",
 * "in use", "disk full", "out of memory", "name refused", "is a directory",
 * "not a directory", "bad format" (callers that know the format name it), "damaged", "already exists", "access
 * denied", "same file", and the host's own text for any other code. Never
 * null; the text stays valid for the life of the process. */
KP_API const char* kp_error_cause(int code);

KP_END_DECLS

#endif
