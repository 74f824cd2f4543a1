// thread.cpp -- threads over pthreads, with suspend, resume and forced
// termination done by signals, since pthreads offer none of them.
//
// A thread is suspended by a signal whose handler waits (sigsuspend) until
// the suspend count is back to 0 and the resume signal arrives. A thread is
// terminated by a signal whose handler never returns: the thread is parked
// for good and runs no more program code, which is what a forced
// termination promises (and, as there, whatever it held stays held).
#include "korvo/platform/thread.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "korvo/platform/process.h"
#include "window_registry.h"

struct kp_thread_s {
  std::mutex mutex;
  std::condition_variable changed;
  kp_thread_fn fn = nullptr;
  void* argument = nullptr;
  pthread_t pthread{};
  uint32_t id = 0;
  uint32_t suspend_count = 0;
  std::atomic<uint32_t> suspend_level{0};  // suspend_count, for the signal handler
  std::atomic<bool> held{false};           // inside the suspend handler, stopped
  bool started = false;                    // past its start gate
  bool ended = false;
  bool terminate_before_start = false;
  uint32_t exit_code = 0;
  int priority = KP_THREAD_PRIORITY_NORMAL;
  std::atomic<bool> parked{false};
  std::atomic<int> references{2};  // the handle and the running thread
};

namespace {

thread_local kp_thread_s* t_current = nullptr;

int SuspendSignal() { return SIGRTMIN + 3; }
int TerminateSignal() { return SIGRTMIN + 4; }
int ResumeSignal() { return SIGRTMIN + 5; }

void Unref(kp_thread_s* t) {
  if (t->references.fetch_sub(1) == 1) delete t;
}

void OnSuspendSignal(int) {
  kp_thread_s* t = t_current;
  if (!t) return;
  int saved = errno;
  sigset_t wait_mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &wait_mask);
  sigdelset(&wait_mask, ResumeSignal());
  sigdelset(&wait_mask, TerminateSignal());
  if (t->suspend_level.load() > 0) {
    t->held.store(true);
    while (t->suspend_level.load() > 0) sigsuspend(&wait_mask);
    t->held.store(false);
  }
  errno = saved;
}

void OnTerminateSignal(int) {
  if (kp_thread_s* t = t_current) t->parked.store(true);
  sigset_t all;
  sigfillset(&all);
  for (;;) sigsuspend(&all);  // never returns
}

void OnResumeSignal(int) {}

void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = OnSuspendSignal;
    sigaction(SuspendSignal(), &sa, nullptr);
    sa.sa_handler = OnTerminateSignal;
    sigaction(TerminateSignal(), &sa, nullptr);
    sa.sa_handler = OnResumeSignal;
    sigaction(ResumeSignal(), &sa, nullptr);
  });
}

// Keeps suspend and terminate signals away while the thread holds its own
// mutex, so that nobody waiting for that mutex can be stuck behind it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SuspendSignal());
    sigaddset(&set, TerminateSignal());
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

void* ThreadMain(void* p) {
  auto* t = static_cast<kp_thread_s*>(p);
  t_current = t;
  bool run;
  {
    SignalsHeld held;
    std::unique_lock<std::mutex> lock(t->mutex);
    t->id = kp_thread_id();
    t->changed.notify_all();
    t->changed.wait(lock, [t] { return t->suspend_count == 0 || t->terminate_before_start; });
    run = !t->terminate_before_start;
    t->started = true;
  }
  uint32_t code = run ? t->fn(t->argument) : 0;
  // Its windows and queue end before anyone sees the thread ended.
  kp_posix::EndCurrentThreadQueue();
  {
    SignalsHeld held;
    std::lock_guard<std::mutex> lock(t->mutex);
    if (!t->ended) {
      t->ended = true;
      t->exit_code = code;
    }
    t->changed.notify_all();
  }
  t_current = nullptr;
  Unref(t);
  return nullptr;
}

// A suspension has taken hold once the thread sits in the suspend handler,
// and a resumption once it has left it. Waits for that, so that the caller
// may rely on the thread standing still when kp_thread_suspend returns and
// running again when kp_thread_resume does. The signal is sent again now
// and then: a sanitizer's runtime may defer a signal for long, or drop one.
// Stops waiting once the count has moved the other way again or the thread
// has ended, and gives up after a few seconds (the count stands; the signal
// takes hold when it lands).
void WaitUntilHeld(kp_thread_s* t, bool held, int signal) {
  using namespace std::chrono;
  auto start = steady_clock::now();
  auto last_sent = start;
  for (;;) {
    if (t->held.load() == held || (t->suspend_level.load() > 0) != held) return;
    auto now = steady_clock::now();
    if (now - start > seconds(5)) return;
    if (now - last_sent > milliseconds(10)) {
      // Sent under the thread's mutex, so that it cannot end meanwhile.
      std::lock_guard<std::mutex> lock(t->mutex);
      if (t->ended) return;
      pthread_kill(t->pthread, signal);
      last_sent = now;
    }
    std::this_thread::sleep_for(microseconds(100));
  }
}

std::chrono::steady_clock::time_point Deadline(uint32_t ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

extern "C" {

kp_thread_t kp_thread_create(kp_thread_fn fn, void* argument, int suspended, uint32_t* thread_id) {
  if (!fn) return nullptr;
  InstallSignalHandlers();
  auto* t = new (std::nothrow) kp_thread_s;
  if (!t) return nullptr;
  t->fn = fn;
  t->argument = argument;
  t->suspend_count = suspended ? 1 : 0;
  t->suspend_level = t->suspend_count;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int rc = pthread_create(&t->pthread, &attr, ThreadMain, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    errno = rc;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(t->mutex);
  t->changed.wait(lock, [t] { return t->id != 0; });
  if (thread_id) *thread_id = t->id;
  return t;
}

uint32_t kp_thread_suspend(kp_thread_t t) {
  if (!t) return KP_SUSPEND_FAILED;
  std::unique_lock<std::mutex> lock(t->mutex);
  if (t->ended) return KP_SUSPEND_FAILED;
  uint32_t previous = t->suspend_count++;
  t->suspend_level = t->suspend_count;
  if (previous == 0 && t->started) {
    if (t_current == t) {
      lock.unlock();
      OnSuspendSignal(0);  // waits right here until resumed
    } else {
      // Sent under its mutex: the thread cannot end meanwhile, so its
      // pthread is still valid.
      pthread_kill(t->pthread, SuspendSignal());
      lock.unlock();
      WaitUntilHeld(t, true, SuspendSignal());
    }
  }
  return previous;
}

uint32_t kp_thread_resume(kp_thread_t t) {
  if (!t) return KP_SUSPEND_FAILED;
  std::unique_lock<std::mutex> lock(t->mutex);
  if (t->suspend_count == 0) return 0;
  uint32_t previous = t->suspend_count--;
  t->suspend_level = t->suspend_count;
  if (t->suspend_count == 0) {
    if (!t->started) {
      t->changed.notify_all();
    } else if (!t->ended) {
      pthread_kill(t->pthread, ResumeSignal());
      lock.unlock();
      WaitUntilHeld(t, false, ResumeSignal());
    }
  }
  return previous;
}

int kp_thread_set_priority(kp_thread_t t, int priority) {
  if (!t) return 0;
  switch (priority) {
    case KP_THREAD_PRIORITY_IDLE:
    case KP_THREAD_PRIORITY_LOWEST:
    case KP_THREAD_PRIORITY_BELOW_NORMAL:
    case KP_THREAD_PRIORITY_NORMAL:
    case KP_THREAD_PRIORITY_ABOVE_NORMAL:
    case KP_THREAD_PRIORITY_HIGHEST:
    case KP_THREAD_PRIORITY_TIME_CRITICAL:
      break;
    default:
      return 0;
  }
  std::lock_guard<std::mutex> lock(t->mutex);
  t->priority = priority;
  return 1;
}

int kp_thread_get_priority(kp_thread_t t) {
  if (!t) return KP_THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(t->mutex);
  return t->priority;
}

uint32_t kp_thread_wait(kp_thread_t t, uint32_t ms) {
  if (!t) return KP_WAIT_FAILED;
  std::unique_lock<std::mutex> lock(t->mutex);
  auto ended = [t] { return t->ended; };
  if (ms == KP_INFINITE) {
    t->changed.wait(lock, ended);
    return KP_WAIT_OBJECT_0;
  }
  return t->changed.wait_until(lock, Deadline(ms), ended) ? KP_WAIT_OBJECT_0 : KP_WAIT_TIMEOUT;
}

int kp_thread_terminate(kp_thread_t t, uint32_t exit_code) {
  if (!t) return 0;
  std::unique_lock<std::mutex> lock(t->mutex);
  if (t->ended) return 1;
  if (!t->started) {
    t->terminate_before_start = true;  // it leaves its start gate without running
    t->ended = true;
    t->exit_code = exit_code;
    t->changed.notify_all();
    return 1;
  }
  if (t_current == t) {
    t->ended = true;
    t->exit_code = exit_code;
    t->changed.notify_all();
    lock.unlock();
    OnTerminateSignal(0);
  }
  pthread_kill(t->pthread, TerminateSignal());
  lock.unlock();
  // Wait until it is parked (or ended on its own meanwhile): after this it
  // touches nothing of the program's any more. The signal goes again now
  // and then, as for a suspension.
  for (int i = 1; i <= 5000 && !t->parked.load(); ++i) {
    {
      std::lock_guard<std::mutex> check(t->mutex);
      if (t->ended) break;
      if (i % 10 == 0) pthread_kill(t->pthread, TerminateSignal());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  lock.lock();
  if (!t->ended) {
    t->ended = true;
    t->exit_code = exit_code;
  }
  t->changed.notify_all();
  return 1;
}

int kp_thread_exit_code(kp_thread_t t, uint32_t* exit_code) {
  if (!t) return 0;
  std::lock_guard<std::mutex> lock(t->mutex);
  if (!t->ended) return 0;
  if (exit_code) *exit_code = t->exit_code;
  return 1;
}

uint32_t kp_thread_get_id(kp_thread_t t) { return t ? t->id : 0; }

void kp_thread_close(kp_thread_t t) {
  if (t) Unref(t);
}

void kp_sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}
