// thread_worker.h -- the worker behind the thread component: the platform
// thread, its stop event, and the loop that calls the hooks.
//
// The worker is shared between the component and its running thread body,
// so that a component released from inside one of its own hooks can let go
// of the worker while the body finishes on its own.
#ifndef KORVO_COMPONENTS_UTIL_THREAD_WORKER_H
#define KORVO_COMPONENTS_UTIL_THREAD_WORKER_H

#ifndef KORVO_INTERNAL_KORVO_UTIL
#error "internal header of korvo_util: include its public headers instead"
#endif

#include <atomic>
#include <memory>
#include <mutex>

#include "korvo/platform/thread.h"
#include "korvo/thread.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

// What the body calls back into: the component's hook slots.
class ThreadHooks {
 public:
  virtual void CallEntry() = 0;
  virtual int32_t CallRun() = 0;
  virtual void CallExit() = 0;

 protected:
  ~ThreadHooks() = default;
};

class ThreadWorker : public std::enable_shared_from_this<ThreadWorker> {
 public:
  explicit ThreadWorker(ThreadHooks* owner);
  ~ThreadWorker();
  ThreadWorker(const ThreadWorker&) = delete;
  ThreadWorker& operator=(const ThreadWorker&) = delete;

  // Creates the thread suspended, sets normal priority and resumes it
  // unless it is to stay suspended.
  bool Launch(bool suspended);
  // Resumes, asks to stop, waits at most ms, then terminates. 1 when a
  // thread was there to stop.
  int32_t StopAndClose(uint32_t ms);
  // The owner is going away on the worker thread itself: the thread is asked
  // to stop and ends on its own when the current hook returns; nobody waits.
  void Detach(IThreadEvent* callback);

  bool HasThread();
  bool IsWorkerThread() const;
  uint32_t thread_id() const { return thread_id_.load(); }
  // 1 when the time ran out, 0 when a stop was requested or no body runs.
  int32_t WaitStop(uint32_t ms);
  int32_t Suspend();
  int32_t Resume();
  int32_t GetPriority();
  int32_t SetPriority(int32_t priority);

 private:
  static uint32_t KP_STDCALL Body(void* self);
  kp_thread_t Handle();
  void Run();

  ModuleLogger log_;
  std::atomic<uint32_t> thread_id_{0};
  // The stop event lives as long as the worker, so a stop request can never
  // race with its closing; running_ says whether a body is there to see it.
  kp_event_t stop_event_;
  std::atomic<bool> running_{false};
  // The handle has a lock of its own, which the worker thread never takes:
  // a thread suspended while it held a lock would keep it until resumed,
  // and resuming must not wait for it.
  std::mutex handle_mutex_;
  kp_thread_t thread_ = nullptr;
  std::mutex mutex_;  // the owner link, the detached callback, the self reference
  ThreadHooks* owner_;        // null once detached
  IThreadEvent* detached_callback_ = nullptr;
  std::shared_ptr<ThreadWorker> self_while_running_;  // keeps a detached worker alive
};

}  // namespace korvo

#endif
