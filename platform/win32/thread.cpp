// thread.cpp -- threads: the C runtime's thread start over kernel threads,
// with the kernel's own suspend count, priorities and forced termination.
//
// Every thread starts through a gate that either lets the thread's function
// run or, when the thread was terminated before it got there, returns the
// termination's exit code at once. A thread that never ran is thus not
// killed in the middle of its start-up (which the kernel and the C runtime
// are still doing for it, and Wine does not always survive); it leaves by
// returning, and runs none of the program's code.
#include <process.h>

#include <atomic>
#include <new>

#include "native_handles.h"

namespace {

enum Stage { kNotStarted, kRunning, kTerminatedBeforeStart };

// How long kp_thread_terminate waits for the thread to be gone. The kernel
// ends it asynchronously; a thread caught in a kernel call may take a moment.
constexpr DWORD kTerminateWaitMs = 5000;

bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

struct kp_thread_s {
  HANDLE handle = nullptr;
  kp_thread_fn fn = nullptr;
  void* argument = nullptr;
  std::atomic<int> stage{kNotStarted};
  std::atomic<uint32_t> terminate_code{0};  // read by the gate once the stage says so
  std::atomic<int> references{2};           // the handle and the start gate
};

namespace {

void Unref(kp_thread_s* t) {
  if (t->references.fetch_sub(1) == 1) delete t;
}

unsigned __stdcall StartGate(void* p) {
  auto* t = static_cast<kp_thread_s*>(p);
  kp_thread_fn fn = t->fn;
  void* argument = t->argument;
  int expected = kNotStarted;
  bool run = t->stage.compare_exchange_strong(expected, kRunning);
  uint32_t code = run ? 0 : t->terminate_code.load();
  Unref(t);
  return run ? fn(argument) : code;
}

// Lifts every suspension of the thread.
void ResumeFully(HANDLE thread) {
  DWORD previous;
  do previous = ResumeThread(thread);
  while (previous != static_cast<DWORD>(-1) && previous > 1);
}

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
  auto* t = new (std::nothrow) kp_thread_s;
  if (!t) return nullptr;
  t->fn = fn;
  t->argument = argument;
  unsigned id = 0;
  uintptr_t handle = _beginthreadex(nullptr, 0, StartGate, t, suspended ? CREATE_SUSPENDED : 0, &id);
  if (!handle) {
    delete t;
    return nullptr;
  }
  t->handle = reinterpret_cast<HANDLE>(handle);
  if (thread_id) *thread_id = id;
  return t;
}

uint32_t kp_thread_suspend(kp_thread_t thread) {
  if (!thread || HasEnded(thread->handle)) return KP_SUSPEND_FAILED;
  DWORD previous = SuspendThread(thread->handle);
  if (previous == static_cast<DWORD>(-1)) return KP_SUSPEND_FAILED;
  // SuspendThread only asks another thread to stop; reading its registers
  // waits until it has.
  if (previous == 0 && GetThreadId(thread->handle) != GetCurrentThreadId()) {
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread->handle, &context);
  }
  return previous;
}

uint32_t kp_thread_resume(kp_thread_t thread) { return thread ? ResumeThread(thread->handle) : KP_SUSPEND_FAILED; }

int kp_thread_set_priority(kp_thread_t thread, int priority) {
  return thread && SetThreadPriority(thread->handle, priority) ? 1 : 0;
}

int kp_thread_get_priority(kp_thread_t thread) {
  return thread ? GetThreadPriority(thread->handle) : KP_THREAD_PRIORITY_ERROR_RETURN;
}

uint32_t kp_thread_wait(kp_thread_t thread, uint32_t milliseconds) {
  return thread ? WaitForSingleObject(thread->handle, milliseconds) : KP_WAIT_FAILED;
}

int kp_thread_terminate(kp_thread_t thread, uint32_t exit_code) {
  if (!thread) return 0;
  if (HasEnded(thread->handle)) return 1;
  thread->terminate_code = exit_code;
  int expected = kNotStarted;
  if (thread->stage.compare_exchange_strong(expected, kTerminatedBeforeStart))
    ResumeFully(thread->handle);  // it leaves through its gate with the code
  else if (!TerminateThread(thread->handle, exit_code))
    return 0;
  // The thread runs no more program code once this returns.
  WaitForSingleObject(thread->handle, kTerminateWaitMs);
  return 1;
}

int kp_thread_exit_code(kp_thread_t thread, uint32_t* exit_code) {
  if (!thread || !HasEnded(thread->handle)) return 0;
  DWORD code = 0;
  if (!GetExitCodeThread(thread->handle, &code)) return 0;
  if (exit_code) *exit_code = code;
  return 1;
}

uint32_t kp_thread_get_id(kp_thread_t thread) { return thread ? GetThreadId(thread->handle) : 0; }

void kp_thread_close(kp_thread_t thread) {
  if (!thread) return;
  CloseHandle(thread->handle);
  Unref(thread);
}

void kp_sleep(uint32_t milliseconds) { Sleep(milliseconds); }

}
