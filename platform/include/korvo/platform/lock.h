/* lock.h -- recursive locks.
 *
 * A kp_lock_t is plain data: it can live in static storage and be set up with
 * kp_lock_init at any time, including from a static initializer that runs
 * before the module's attach notification. The owning thread may enter it
 * again; every enter needs its leave.
 */
#ifndef KORVO_PLATFORM_LOCK_H
#define KORVO_PLATFORM_LOCK_H

#include "korvo/platform/defs.h"

#if defined(_WIN32)
#  include "korvo/platform/win32_types.h"
#else
#  include "korvo/platform/posix_types.h"
#endif

KP_BEGIN_DECLS

KP_API void kp_lock_init(kp_lock_t* lock);
KP_API void kp_lock_destroy(kp_lock_t* lock);
KP_API void kp_lock_enter(kp_lock_t* lock);
/* Returns 1 when the lock was taken, 0 when another thread holds it. */
KP_API int kp_lock_try_enter(kp_lock_t* lock);
KP_API void kp_lock_leave(kp_lock_t* lock);

KP_END_DECLS

#endif
