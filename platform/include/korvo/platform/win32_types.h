/* win32_types.h -- the host types behind the platform's plain-data types, on Windows.
 *
 * <windows.h> stays out of the platform's headers (its macros rename
 * CopyFile, DeleteFile and more, which the interfaces use as method
 * names): the lock is storage the size and alignment of a
 * CRITICAL_SECTION, which the implementation checks.
 */
#ifndef KORVO_PLATFORM_WIN32_TYPES_H
#define KORVO_PLATFORM_WIN32_TYPES_H

typedef struct kp_lock_s {
  void* storage[6]; /* a CRITICAL_SECTION: 24 bytes on 32-bit Windows, 40 on 64-bit */
} kp_lock_t;

#endif
