// thread.cpp -- threads: the C runtime's thread start over kernel threads,
// with the kernel's own suspend count, priorities and forced termination.
#include <process.h>

#include "native_handles.h"

using kp_win32::Handle;

namespace {

// How long kp_thread_terminate waits for the thread to be gone. The kernel
// ends it asynchronously; a thread caught in a kernel call may take a moment.
constexpr DWORD kTerminateWaitMs = 5000;

bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

static_assert(KP_SUSPEND_FAILED == static_cast<DWORD>(-1), "suspend counts fail as the kernel's do");
static_assert(KP_THREAD_PRIORITY_IDLE == THREAD_PRIORITY_IDLE && KP_THREAD_PRIORITY_LOWEST == THREAD_PRIORITY_LOWEST &&
                  KP_THREAD_PRIORITY_BELOW_NORMAL == THREAD_PRIORITY_BELOW_NORMAL &&
                  KP_THREAD_PRIORITY_NORMAL == THREAD_PRIORITY_NORMAL &&
                  KP_THREAD_PRIORITY_ABOVE_NORMAL == THREAD_PRIORITY_ABOVE_NORMAL &&
                  KP_THREAD_PRIORITY_HIGHEST == THREAD_PRIORITY_HIGHEST &&
                  KP_THREAD_PRIORITY_TIME_CRITICAL == THREAD_PRIORITY_TIME_CRITICAL &&
                  KP_THREAD_PRIORITY_ERROR_RETURN == THREAD_PRIORITY_ERROR_RETURN,
              "priorities are the kernel's values");

extern "C" {

kp_thread_t kp_thread_create(kp_thread_fn fn, void* argument, int suspended, uint32_t* thread_id) {
  if (!fn) return nullptr;
  unsigned id = 0;
  // kp_thread_fn is the start routine's own type, so fn is passed as it is.
  uintptr_t handle = _beginthreadex(nullptr, 0, fn, argument, suspended ? CREATE_SUSPENDED : 0, &id);
  if (!handle) return nullptr;
  if (thread_id) *thread_id = id;
  return reinterpret_cast<kp_thread_t>(handle);
}

uint32_t kp_thread_suspend(kp_thread_t thread) {
  if (!thread) return KP_SUSPEND_FAILED;
  HANDLE h = Handle(thread);
  if (HasEnded(h)) return KP_SUSPEND_FAILED;
  DWORD previous = SuspendThread(h);
  if (previous == static_cast<DWORD>(-1)) return KP_SUSPEND_FAILED;
  // SuspendThread only asks another thread to stop; reading its registers
  // waits until it has.
  if (previous == 0 && GetThreadId(h) != GetCurrentThreadId()) {
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(h, &context);
  }
  return previous;
}

uint32_t kp_thread_resume(kp_thread_t thread) {
  if (!thread) return KP_SUSPEND_FAILED;
  return ResumeThread(Handle(thread));
}

int kp_thread_set_priority(kp_thread_t thread, int priority) {
  return thread && SetThreadPriority(Handle(thread), priority) ? 1 : 0;
}

int kp_thread_get_priority(kp_thread_t thread) {
  return thread ? GetThreadPriority(Handle(thread)) : KP_THREAD_PRIORITY_ERROR_RETURN;
}

uint32_t kp_thread_wait(kp_thread_t thread, uint32_t milliseconds) {
  if (!thread) return KP_WAIT_FAILED;
  return WaitForSingleObject(Handle(thread), milliseconds);
}

int kp_thread_terminate(kp_thread_t thread, uint32_t exit_code) {
  if (!thread) return 0;
  HANDLE h = Handle(thread);
  if (HasEnded(h)) return 1;
  if (!TerminateThread(h, exit_code)) return 0;
  // The thread runs no more program code once this returns.
  WaitForSingleObject(h, kTerminateWaitMs);
  return 1;
}

int kp_thread_exit_code(kp_thread_t thread, uint32_t* exit_code) {
  if (!thread || !HasEnded(Handle(thread))) return 0;
  DWORD code = 0;
  if (!GetExitCodeThread(Handle(thread), &code)) return 0;
  if (exit_code) *exit_code = code;
  return 1;
}

uint32_t kp_thread_get_id(kp_thread_t thread) { return thread ? GetThreadId(Handle(thread)) : 0; }

void kp_thread_close(kp_thread_t thread) {
  if (thread) CloseHandle(Handle(thread));
}

void kp_sleep(uint32_t milliseconds) { Sleep(milliseconds); }

}
