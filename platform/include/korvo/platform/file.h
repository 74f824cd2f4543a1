/* file.h -- file attributes and append-only log files. */
#ifndef KORVO_PLATFORM_FILE_H
#define KORVO_PLATFORM_FILE_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef intptr_t kp_file_t;
#define KP_INVALID_FILE ((kp_file_t)-1)

#define KP_FILE_ATTR_INVALID 0xFFFFFFFFu
#define KP_FILE_ATTR_DIRECTORY 0x10u
#define KP_FILE_ATTR_NORMAL 0x80u

/* KP_FILE_ATTR_INVALID when the path does not exist. */
KP_API uint32_t kp_file_attributes(const char* path);
/* 1 when the path exists and is accessible, else 0. */
KP_API int kp_file_exists(const char* path);

/* Opens (creating when missing) a file for writing, shared with other
 * writers, without truncating it. */
KP_API kp_file_t kp_file_open_append(const char* path);
/* Moves the position to the end; 0 or the error code. */
KP_API int kp_file_seek_end(kp_file_t file);
/* Writes all bytes synchronously; 1 on success, 0 on failure. */
KP_API int kp_file_write(kp_file_t file, const void* data, uint32_t size);
KP_API void kp_file_close(kp_file_t file);

KP_END_DECLS

#endif
