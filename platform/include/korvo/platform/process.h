/* process.h -- process and thread identity. */
#ifndef KORVO_PLATFORM_PROCESS_H
#define KORVO_PLATFORM_PROCESS_H

#include "korvo/platform/defs.h"
#include "korvo/platform/error.h" /* kp_last_error, where it has always been found */

KP_BEGIN_DECLS

KP_API uint32_t kp_process_id(void);
KP_API uint32_t kp_thread_id(void);

/* Writes the full path of the executable. Returns the length, 0 on failure
 * or when it does not fit. */
KP_API size_t kp_executable_path(char* buf, size_t size);

KP_END_DECLS

#endif
