// thread_worker.cpp -- the worker thread's body and its stop protocol.
#include "thread_worker.h"

#include "korvo/platform/process.h"

namespace korvo {

ThreadWorker::ThreadWorker(ThreadHooks* owner)
    : log_(IThread::kComponentId), stop_event_(kp_event_create(1, 0)), owner_(owner) {}

ThreadWorker::~ThreadWorker() {
  StopAndClose(KP_INFINITE);
  kp_event_close(stop_event_);
}

bool ThreadWorker::Launch(bool suspended) {
  kp_event_reset(stop_event_);
  self_while_running_ = shared_from_this();
  running_ = true;
  uint32_t id = 0;
  kp_thread_t t = kp_thread_create(Body, this, 1, &id);
  if (!t) {
    running_ = false;
    self_while_running_.reset();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(handle_mutex_);
    thread_ = t;
  }
  thread_id_ = id;
  kp_thread_set_priority(t, KP_THREAD_PRIORITY_NORMAL);
  // A thread wanted suspended stays in its start gate: resuming it first and
  // suspending it afterwards would let it run its first hooks meanwhile.
  if (!suspended) kp_thread_resume(t);
  return true;
}

uint32_t KP_STDCALL ThreadWorker::Body(void* p) {
  static_cast<ThreadWorker*>(p)->Run();
  return 1;
}

void ThreadWorker::Run() {
  // Holds the worker for the whole body: a detached worker has no other owner.
  std::shared_ptr<ThreadWorker> keep;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keep = std::move(self_while_running_);
  }
  ThreadHooks* owner;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    owner = owner_;
  }
  if (owner) owner->CallEntry();
  for (;;) {
    if (kp_event_wait(stop_event_, 0) == KP_WAIT_OBJECT_0) break;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      owner = owner_;
    }
    if (!owner || owner->CallRun() == 0) break;
  }
  running_ = false;
  IThreadEvent* detached = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    owner = owner_;
    detached = detached_callback_;
  }
  if (owner) {
    owner->CallExit();
  } else {
    // The component is gone; the user's exit hook still runs.
    log_.Trace("Thread 0x%X Exit ...\n", thread_id_.load());
    if (detached) detached->OnExit();
  }
}

int32_t ThreadWorker::StopAndClose(uint32_t ms) {
  kp_thread_t t;
  {
    std::lock_guard<std::mutex> lock(handle_mutex_);
    t = thread_;
  }
  if (!t) return 0;
  kp_thread_resume(t);  // a suspended thread must be able to see the stop
  kp_event_set(stop_event_);
  if (kp_thread_wait(t, ms) == KP_WAIT_TIMEOUT) {
    log_.Trace("ERROR: TIME OUT, TerminateThread 0x%zX ...\n", reinterpret_cast<size_t>(t));
    kp_thread_terminate(t, 1);
    running_ = false;
  }
  {
    std::lock_guard<std::mutex> lock(handle_mutex_);
    thread_ = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    self_while_running_.reset();
  }
  kp_thread_close(t);
  return 1;
}

void ThreadWorker::Detach(IThreadEvent* callback) {
  kp_event_set(stop_event_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = nullptr;
    detached_callback_ = callback;
  }
  kp_thread_t t;
  {
    std::lock_guard<std::mutex> lock(handle_mutex_);
    t = thread_;
    thread_ = nullptr;
  }
  if (t) kp_thread_close(t);  // the body holds the worker until it ends
}

bool ThreadWorker::HasThread() {
  std::lock_guard<std::mutex> lock(handle_mutex_);
  return thread_ != nullptr;
}

bool ThreadWorker::IsWorkerThread() const { return thread_id_.load() != 0 && thread_id_.load() == kp_thread_id(); }

int32_t ThreadWorker::WaitStop(uint32_t ms) {
  if (!running_) return 0;
  return kp_event_wait(stop_event_, ms) == KP_WAIT_TIMEOUT ? 1 : 0;
}

kp_thread_t ThreadWorker::Handle() {
  std::lock_guard<std::mutex> lock(handle_mutex_);
  return thread_;
}

// Outside the lock: a thread may suspend itself, and must not sleep on it.
int32_t ThreadWorker::Suspend() {
  kp_thread_t t = Handle();
  return t && kp_thread_suspend(t) != KP_SUSPEND_FAILED ? 1 : 0;
}

int32_t ThreadWorker::Resume() {
  kp_thread_t t = Handle();
  return t && kp_thread_resume(t) != KP_SUSPEND_FAILED ? 1 : 0;
}

int32_t ThreadWorker::GetPriority() {
  std::lock_guard<std::mutex> lock(handle_mutex_);
  return thread_ ? kp_thread_get_priority(thread_) : KP_THREAD_PRIORITY_ERROR_RETURN;
}

int32_t ThreadWorker::SetPriority(int32_t priority) {
  std::lock_guard<std::mutex> lock(handle_mutex_);
  return thread_ ? kp_thread_set_priority(thread_, priority) : 0;
}

}  // namespace korvo
