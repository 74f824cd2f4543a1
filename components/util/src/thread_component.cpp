// thread_component.cpp -- the thread component (132).
#include "thread_component.h"

#include <new>

namespace korvo {

CThread::CThread() : log_(IThread::kComponentId) {
  worker_ = std::shared_ptr<ThreadWorker>(new (std::nothrow) ThreadWorker(this));
}

uint32_t KORVO_CALL CThread::GetThreadID() {
  auto guard = GuardCall("GetThreadID");
  return worker_ ? worker_->thread_id() : 0;
}

int32_t KORVO_CALL CThread::Resume() {
  auto guard = GuardCall("Resume");
  return worker_ ? worker_->Resume() : 0;
}

int32_t KORVO_CALL CThread::Suspend() {
  auto guard = GuardCall("Suspend");
  return worker_ ? worker_->Suspend() : 0;
}

int32_t KORVO_CALL CThread::WaitStop(uint32_t milliseconds) {
  auto guard = GuardCall("WaitStop");
  return worker_ ? worker_->WaitStop(milliseconds) : 0;
}

int32_t KORVO_CALL CThread::Stop(uint32_t milliseconds) {
  auto guard = GuardCall("Stop");
  if (!worker_) {
    log_.Trace("Work Thread not start ......\n");
    return 0;
  }
  log_.Trace("Try Stop Thread:0x%X ...\n", GetThreadID());
  if (worker_->IsWorkerThread()) {
    log_.Trace("*** ERROR  *** Termianl Thread By MySelf ****\n");
    return 0;
  }
  return worker_->StopAndClose(milliseconds);
}

int32_t KORVO_CALL CThread::Start(IThreadEvent* callback, int32_t start_suspended) {
  auto guard = GuardCall("Start");
  if (!callback) {
    log_.Trace("*** Thread Start without a callback object \n");
    return 0;
  }
  if (!worker_) return 0;
  if (worker_->HasThread()) {
    // Checked before the callback is stored: a refused start must not swap
    // the hooks of the running thread under its feet.
    log_.Trace("The Thread Start Already.....\n");
    return 0;
  }
  callback_ = callback;
  if (!worker_->Launch(start_suspended != 0)) {
    log_.Trace("*** Thread Create Failed \n");
    return 0;
  }
  log_.Trace("Thread:0x%X Create Successs...\n", GetThreadID());
  return 1;
}

int32_t KORVO_CALL CThread::GetPriority() {
  auto guard = GuardCall("GetPriority");
  return worker_ ? worker_->GetPriority() : KP_THREAD_PRIORITY_ERROR_RETURN;
}

int32_t KORVO_CALL CThread::SetPriority(int32_t priority) {
  auto guard = GuardCall("SetPriority");
  return worker_ ? worker_->SetPriority(priority) : 0;
}

void KORVO_CALL CThread::ComponentFinalize() {
  if (!worker_) return;
  if (worker_->IsWorkerThread()) {
    log_.Trace("*** ERROR  *** Release Thread By MySelf ****\n");
    // Waiting for ourselves could never end. The worker stays linked until
    // the object goes, as the owner's thread may still be inside a call.
    worker_->Detach(callback_);
    return;
  }
  worker_->StopAndClose(KP_INFINITE);
  worker_.reset();
}

// The hooks open no call guard: a guard held by a thread that gets
// terminated would never close. Each touches nothing of the component after
// calling the user's hook, so a hook may release the component.
void KORVO_CALL CThread::OnThreadEntry() {
  log_.Trace("Thread 0x%X Entry....\n", worker_ ? worker_->thread_id() : 0);
  if (IThreadEvent* callback = callback_) callback->OnEntry();
}

int32_t KORVO_CALL CThread::OnThreadRun() {
  IThreadEvent* callback = callback_;
  return callback ? callback->OnRun() : 0;
}

void KORVO_CALL CThread::OnThreadExit() {
  log_.Trace("Thread 0x%X Exit ...\n", worker_ ? worker_->thread_id() : 0);
  if (IThreadEvent* callback = callback_) callback->OnExit();
}

KORVO_COMPONENT_UNIT(kThreadUnit, IThread::kComponentId, NewComponent<CThread>)

}  // namespace korvo
