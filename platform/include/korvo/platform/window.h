/* window.h -- per-thread message queues, hidden windows and thread timers.
 *
 * Each thread has one message queue, made on first use. A window belongs to
 * the thread that created it: messages posted to it from any thread are
 * dispatched by that thread's message loop; a message sent from another
 * thread waits until the owner has handled it (the sender goes on handling
 * messages sent to its own thread meanwhile), a message sent by the owner
 * runs the window procedure directly. Messages for a destroyed window are
 * dropped. Timers fire through the owning thread's message dispatch: a timer
 * without a window calls its timer procedure with the platform timer ID.
 *
 * Windows are found by class name and title (without regard to case) among
 * the top-level windows: on Linux those of this process (the IPC channel
 * extends the search to other processes of the same user); on Windows the
 * window manager's, in its order (newest first), those of other processes
 * included. Timer IDs the platform hands out are unique per thread on
 * Windows, per process here.
 */
#ifndef KORVO_PLATFORM_WINDOW_H
#define KORVO_PLATFORM_WINDOW_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef struct kp_window_s* kp_window_t; /* NULL is no window */

/* Message numbers. */
#define KP_WM_DESTROY 0x0002u
#define KP_WM_CLOSE 0x0010u
#define KP_WM_QUIT 0x0012u
#define KP_WM_COPYDATA 0x004Au
#define KP_WM_TIMER 0x0113u
#define KP_WM_USER 0x0400u

typedef struct kp_msg_s {
  kp_window_t window;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  uint32_t time; /* tick count when queued */
} kp_msg_t;

typedef intptr_t(KP_STDCALL* kp_window_proc)(kp_window_t window, uint32_t message, uintptr_t wparam,
                                             intptr_t lparam);
typedef void(KP_STDCALL* kp_timer_proc)(kp_window_t window, uint32_t message, uintptr_t timer_id,
                                        uint32_t tick);

/* Windows. A NULL procedure is the default one, which answers 0. */
KP_API kp_window_t kp_window_create(const char* class_name, const char* title, kp_window_proc proc);
/* Only the owning thread may destroy a window: 0 (refused) elsewhere. The
 * procedure gets KP_WM_DESTROY first. */
KP_API int kp_window_destroy(kp_window_t window);
KP_API int kp_window_is_valid(kp_window_t window);
/* The owning thread's ID, 0 for no such window. */
KP_API uint32_t kp_window_thread_id(kp_window_t window);
/* Replace the procedure or the user data; the previous value is returned. */
KP_API kp_window_proc kp_window_set_proc(kp_window_t window, kp_window_proc proc);
KP_API kp_window_proc kp_window_get_proc(kp_window_t window);
KP_API intptr_t kp_window_set_user_data(kp_window_t window, intptr_t data);
KP_API intptr_t kp_window_get_user_data(kp_window_t window);
/* The first window after `after` (NULL: from the start) whose class and
 * title match; NULL class or title matches any. */
KP_API kp_window_t kp_window_find(kp_window_t after, const char* class_name, const char* title);
/* The procedure's default answer for messages it does not handle. */
KP_API intptr_t kp_window_default_proc(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);

/* Messages. Posting returns 1 when queued, 0 when the window is gone. */
KP_API int kp_post_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
KP_API int kp_post_thread_message(uint32_t thread_id, uint32_t message, uintptr_t wparam, intptr_t lparam);
/* The procedure's result; 0 when the window is gone. */
KP_API intptr_t kp_send_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
KP_API void kp_post_quit_message(int exit_code);
/* Takes the next message, handling sent messages and due timers on the way:
 * 1 with a message, 0 when none waits (remove 0 leaves it queued). */
KP_API int kp_peek_message(kp_msg_t* msg, int remove);
/* Waits for the next message: 1 with a message, 0 for KP_WM_QUIT. */
KP_API int kp_get_message(kp_msg_t* msg);
/* Like kp_get_message, but gives up after the time-out: 1 with a message,
 * 0 for KP_WM_QUIT, -1 when the time ran out. */
KP_API int kp_get_message_timeout(kp_msg_t* msg, uint32_t milliseconds);
/* Calls the window procedure, or the timer procedure of a KP_WM_TIMER
 * message that carries one. */
KP_API intptr_t kp_dispatch_message(const kp_msg_t* msg);
/* The host's loop: get and dispatch until KP_WM_QUIT; returns its exit code. */
KP_API int kp_run_message_loop(void);

/* Thread timers. With a window, the timer belongs to the window's thread and
 * (window, id) names it; without one it belongs to the calling thread and
 * the platform chooses the ID. Returns the timer ID, 0 on failure. */
KP_API uintptr_t kp_timer_set(kp_window_t window, uintptr_t timer_id, uint32_t milliseconds, kp_timer_proc proc);
/* 1 when the timer was stopped. */
KP_API int kp_timer_kill(kp_window_t window, uintptr_t timer_id);

KP_END_DECLS

#endif
