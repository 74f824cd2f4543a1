/* file.h -- files, directories and directory searches.
 *
 * Paths take either separator. Sizes and offsets are 64-bit.
 *
 * Share modes hold as Windows has them: an open is refused (kp_last_error
 * KP_ERROR_IN_USE) when an open of the same file already held does not
 * share the access it asks for, or when it does not share the access an
 * open already held has. The rule holds among the opens of every process
 * of the machine, as the target's does.
 *
 * Every change to the disk made here (a write, a flush, an end set, a
 * delete, a move) passes the fault seam of file_fault.h first.
 */
#ifndef KORVO_PLATFORM_FILE_H
#define KORVO_PLATFORM_FILE_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef intptr_t kp_file_t;
#define KP_INVALID_FILE ((kp_file_t)-1)

#define KP_FILE_ATTR_INVALID 0xFFFFFFFFu
#define KP_FILE_ATTR_READONLY 0x01u
#define KP_FILE_ATTR_DIRECTORY 0x10u
#define KP_FILE_ATTR_ARCHIVE 0x20u
#define KP_FILE_ATTR_NORMAL 0x80u

/* kp_file_open access, share and disposition values. */
#define KP_FILE_READ 0x1u
#define KP_FILE_WRITE 0x2u
#define KP_SHARE_NONE 0x0u
#define KP_SHARE_READ 0x1u
#define KP_SHARE_WRITE 0x2u
#define KP_CREATE_ALWAYS 2u /* create, or empty an existing file */
#define KP_OPEN_EXISTING 3u /* fail when missing */
#define KP_OPEN_ALWAYS 4u   /* open, or create when missing */

/* kp_file_seek origins. */
#define KP_SEEK_BEGIN 0
#define KP_SEEK_CURRENT 1
#define KP_SEEK_END 2

/* KP_FILE_ATTR_INVALID when the path does not exist. */
KP_API uint32_t kp_file_attributes(const char* path);
/* 1 when the path exists and is accessible, else 0. */
KP_API int kp_file_exists(const char* path);

/* Opens (creating when missing) a file for writing, shared with other
 * readers and writers, without truncating it. */
KP_API kp_file_t kp_file_open_append(const char* path);
/* Moves the position to the end; 0 or the error code. */
KP_API int kp_file_seek_end(kp_file_t file);
/* Writes all bytes synchronously; 1 on success, 0 on failure. */
KP_API int kp_file_write(kp_file_t file, const void* data, uint32_t size);
KP_API void kp_file_close(kp_file_t file);

/* Opens a file; KP_INVALID_FILE on failure (kp_last_error tells why). */
KP_API kp_file_t kp_file_open(const char* path, uint32_t access, uint32_t share, uint32_t disposition);
/* Reads up to size bytes at the current position; 1 on success (*read may
 * be short at the end of the file), 0 on failure. */
KP_API int kp_file_read(kp_file_t file, void* data, uint32_t size, uint32_t* read);
/* Moves the position; 1 on success with the new position in *position. */
KP_API int kp_file_seek(kp_file_t file, int64_t offset, int origin, uint64_t* position);
KP_API int kp_file_get_size(kp_file_t file, uint64_t* size);
/* Reads up to size bytes at offset; 1 on success (*read may be short at
 * the end of the file), 0 on failure. One call where a seek and a read
 * would take two; whether the current position moves is the platform's
 * affair, so seek before mixing these with kp_file_read or kp_file_write. */
KP_API int kp_file_read_at(kp_file_t file, uint64_t offset, void* data, uint32_t size, uint32_t* read);
/* Writes all bytes at offset, growing the file as needed (a gap before
 * offset reads as zero); 1 on success, 0 on failure. The position as for
 * kp_file_read_at. */
KP_API int kp_file_write_at(kp_file_t file, uint64_t offset, const void* data, uint32_t size);
/* Ends the file at the current position (shortening or lengthening it). */
KP_API int kp_file_set_end(kp_file_t file);
/* Hands the file's data to the medium and returns once it is there. */
KP_API int kp_file_flush(kp_file_t file);

/* Whole-file and directory operations; 1 on success, 0 on failure. */
KP_API int kp_file_delete(const char* path);
KP_API int kp_file_copy(const char* from, const char* to, int fail_if_exists);
KP_API int kp_file_move(const char* from, const char* to); /* fails when `to` exists */
/* Moves a file onto `to` in one step, replacing a file there: a reader sees
 * the old file or the new one, never neither. */
KP_API int kp_file_replace(const char* from, const char* to);
/* Makes the entries of a directory (files created, deleted, renamed in it)
 * reach the medium; 1 where the host has nothing to do for it. */
KP_API int kp_dir_flush(const char* path);
/* Only KP_FILE_ATTR_READONLY has an effect here (the write permission). */
KP_API int kp_file_set_attributes(const char* path, uint32_t attributes);
KP_API int kp_dir_create(const char* path);
KP_API int kp_dir_remove(const char* path); /* an empty directory */

/* The absolute form of a path, "." and ".." folded, in host form. Returns
 * the length, 0 on failure or when it does not fit. */
KP_API size_t kp_full_path(const char* path, char* out, size_t size);

/* Directory searches: a pattern "dir/NAME" where NAME may hold '*' and '?'
 * (matched without regard to case; "*.*" matches every name). Entries "."
 * and ".." are reported, as the platform's search does. */
typedef struct kp_find_data_s {
  char name[260];
  uint32_t attributes;
  uint64_t size;
} kp_find_data_t;
typedef struct kp_find_s* kp_find_t; /* NULL: nothing found */

KP_API kp_find_t kp_find_first(const char* pattern, kp_find_data_t* data);
KP_API int kp_find_next(kp_find_t find, kp_find_data_t* data);
KP_API void kp_find_close(kp_find_t find);

KP_END_DECLS

#endif
