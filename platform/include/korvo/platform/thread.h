/* thread.h -- threads and events.
 *
 * A thread handle stays valid until kp_thread_close, also after the thread
 * has ended; waiting on it tells when it ended. Threads can be created
 * suspended, suspended and resumed from other threads (a suspend count, as
 * on Windows), and terminated by force as a last resort: a terminated thread
 * runs no more code of the program, and whatever it held stays held.
 */
#ifndef KORVO_PLATFORM_THREAD_H
#define KORVO_PLATFORM_THREAD_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef struct kp_thread_s* kp_thread_t;
typedef struct kp_event_s* kp_event_t;
typedef uint32_t(KP_STDCALL* kp_thread_fn)(void* argument);

/* Results of waits. */
#define KP_WAIT_OBJECT_0 0u
#define KP_WAIT_TIMEOUT 258u
#define KP_WAIT_FAILED 0xFFFFFFFFu
/* Time-out that waits without limit. */
#define KP_INFINITE 0xFFFFFFFFu
/* kp_thread_suspend/kp_thread_resume failure. */
#define KP_SUSPEND_FAILED 0xFFFFFFFFu

/* Thread priorities, in the platform's values. */
#define KP_THREAD_PRIORITY_IDLE (-15)
#define KP_THREAD_PRIORITY_LOWEST (-2)
#define KP_THREAD_PRIORITY_BELOW_NORMAL (-1)
#define KP_THREAD_PRIORITY_NORMAL 0
#define KP_THREAD_PRIORITY_ABOVE_NORMAL 1
#define KP_THREAD_PRIORITY_HIGHEST 2
#define KP_THREAD_PRIORITY_TIME_CRITICAL 15
#define KP_THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

/* Starts fn(argument) on a new thread; with suspended set, it waits for a
 * kp_thread_resume before running. NULL on failure. */
KP_API kp_thread_t kp_thread_create(kp_thread_fn fn, void* argument, int suspended, uint32_t* thread_id);
/* The previous suspend count, or KP_SUSPEND_FAILED. Another thread stands
 * still once this returns (the first suspension waits until it has stopped). */
KP_API uint32_t kp_thread_suspend(kp_thread_t thread);
KP_API uint32_t kp_thread_resume(kp_thread_t thread);
/* 1 on success. On Linux stored and reported back, the host scheduler left
 * as it is; on Windows the kernel's own priority, checked by it. */
KP_API int kp_thread_set_priority(kp_thread_t thread, int priority);
KP_API int kp_thread_get_priority(kp_thread_t thread);
/* Waits for the thread to end: KP_WAIT_OBJECT_0 or KP_WAIT_TIMEOUT. */
KP_API uint32_t kp_thread_wait(kp_thread_t thread, uint32_t milliseconds);
/* Ends the thread by force with the exit code; 1 on success. */
KP_API int kp_thread_terminate(kp_thread_t thread, uint32_t exit_code);
/* 1 and the exit code when the thread has ended, else 0. */
KP_API int kp_thread_exit_code(kp_thread_t thread, uint32_t* exit_code);
KP_API uint32_t kp_thread_get_id(kp_thread_t thread);
KP_API void kp_thread_close(kp_thread_t thread);
KP_API void kp_sleep(uint32_t milliseconds);

/* Events: manual reset (stays signalled until reset) or auto reset (one
 * waiter is released and the event resets). NULL on failure. */
KP_API kp_event_t kp_event_create(int manual_reset, int initially_set);
KP_API void kp_event_set(kp_event_t event);
KP_API void kp_event_reset(kp_event_t event);
/* KP_WAIT_OBJECT_0 when signalled, KP_WAIT_TIMEOUT, or KP_WAIT_FAILED. */
KP_API uint32_t kp_event_wait(kp_event_t event, uint32_t milliseconds);
KP_API void kp_event_close(kp_event_t event);

KP_END_DECLS

#endif
