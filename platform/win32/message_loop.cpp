// message_loop.cpp -- the calling thread's message queue: posted, sent and
// thread messages, the quit message, timers and the message loop, all the
// window manager's own. It drops what was posted to a window once the window
// is gone, makes timer messages when they are retrieved, and handles
// messages sent from other threads inside peek and get.
#include "native_handles.h"

using kp_win32::Hwnd;
using kp_win32::NativeTimerProc;
using kp_win32::Window;

namespace {

void ToPlatform(const MSG& in, kp_msg_t* out) {
  out->window = Window(in.hwnd);
  out->message = in.message;
  out->wparam = in.wParam;
  out->lparam = in.lParam;
  out->time = in.time;
}

// 1 with a message, 0 for the quit message.
int Retrieved(const MSG& msg, kp_msg_t* out) {
  ToPlatform(msg, out);
  return msg.message == WM_QUIT ? 0 : 1;
}

}  // namespace

extern "C" {

int kp_post_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A NULL window would post to the calling thread instead.
  return window && PostMessageA(Hwnd(window), message, wparam, lparam) ? 1 : 0;
}

int kp_post_thread_message(uint32_t thread_id, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return PostThreadMessageA(thread_id, message, wparam, lparam) ? 1 : 0;
}

intptr_t kp_send_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return window ? SendMessageA(Hwnd(window), message, wparam, lparam) : 0;
}

void kp_post_quit_message(int exit_code) { PostQuitMessage(exit_code); }

int kp_peek_message(kp_msg_t* msg, int remove) {
  if (!msg) return 0;
  MSG native;
  if (!PeekMessageA(&native, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE)) return 0;
  ToPlatform(native, msg);
  return 1;
}

int kp_get_message(kp_msg_t* msg) {
  if (!msg) return 0;
  MSG native;
  // -1 (a bad argument) cannot happen with these; it ends a loop like quit.
  if (GetMessageA(&native, nullptr, 0, 0) == -1) return 0;
  return Retrieved(native, msg);
}

int kp_get_message_timeout(kp_msg_t* msg, uint32_t milliseconds) {
  if (!msg) return -1;
  const DWORD start = GetTickCount();
  MSG native;
  for (;;) {
    if (PeekMessageA(&native, nullptr, 0, 0, PM_REMOVE)) return Retrieved(native, msg);
    DWORD remaining = INFINITE;
    if (milliseconds != KP_INFINITE) {
      DWORD elapsed = GetTickCount() - start;
      if (elapsed >= milliseconds) return -1;
      remaining = milliseconds - elapsed;
    }
    // Wakes for anything peek would take, also what was there before the
    // peek above (posted, sent, quit, due timers).
    MsgWaitForMultipleObjectsEx(0, nullptr, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

intptr_t kp_dispatch_message(const kp_msg_t* msg) {
  if (!msg) return 0;
  MSG native = {};
  native.hwnd = Hwnd(msg->window);
  native.message = msg->message;
  native.wParam = msg->wparam;
  native.lParam = msg->lparam;
  native.time = msg->time;
  return DispatchMessageA(&native);
}

int kp_run_message_loop(void) {
  MSG msg;
  BOOL rc;
  while ((rc = GetMessageA(&msg, nullptr, 0, 0)) != 0 && rc != -1) DispatchMessageA(&msg);
  return rc == 0 ? static_cast<int>(msg.wParam) : 0;
}

uintptr_t kp_timer_set(kp_window_t window, uintptr_t timer_id, uint32_t milliseconds, kp_timer_proc proc) {
  // A thread timer without a procedure would reach nobody: its messages
  // carry no window to dispatch to.
  if (!window && !proc) return 0;
  return SetTimer(Hwnd(window), timer_id, milliseconds, NativeTimerProc(proc));
}

int kp_timer_kill(kp_window_t window, uintptr_t timer_id) { return KillTimer(Hwnd(window), timer_id) ? 1 : 0; }

}
