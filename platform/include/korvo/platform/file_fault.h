/* file_fault.h -- a seam that makes the file layer fail or stop part way, for crash and disk-full tests.
 *
 * The file layer counts the changes it makes to the disk: writes, flushes,
 * ends set, deletes and moves, in the order the process makes them, over
 * every file. A test arms the seam for the Nth change from now on:
 *   KP_FAULT_FAIL   the Nth change and every later write or flush fail
 *                   with the given code (a disk that filled up, a medium
 *                   that broke); ends, deletes and moves still work, as
 *                   they free space
 *   KP_FAULT_CRASH  from the Nth change on, every change reports success
 *                   and does nothing: what the disk holds is what a process
 *                   killed at that instant would have left
 *   KP_FAULT_EXIT   the Nth change ends the process at once, before it is
 *                   made (exit status 86), for tests with a real second
 *                   process
 * The environment can arm it at start for a whole process:
 * KORVO_FILE_FAULT="fail:N[:CODE]", "crash:N" or "exit:N".
 */
#ifndef KORVO_PLATFORM_FILE_FAULT_H
#define KORVO_PLATFORM_FILE_FAULT_H

#include "korvo/platform/defs.h"

#define KP_FAULT_OFF 0
#define KP_FAULT_FAIL 1
#define KP_FAULT_CRASH 2
#define KP_FAULT_EXIT 3

/* The exit status of a process KP_FAULT_EXIT ended. */
#define KP_FAULT_EXIT_STATUS 86

KP_BEGIN_DECLS

/* Arms the seam (nth counts from 1; KP_FAULT_OFF or nth 0 disarms it) and
 * restarts the count. Armed for UINT32_MAX it only counts. */
KP_API void kp_fault_arm(int mode, uint32_t nth, int code);
/* The changes counted since the seam was last armed. */
KP_API uint32_t kp_fault_changes(void);
/* Whether the armed fault has struck. */
KP_API int kp_fault_struck(void);

KP_END_DECLS

#endif
