// thread_component.h -- CThread (component 132): runs one worker thread that
// calls its user's entry hook once, the run hook until it returns 0 or a
// stop is asked for, then the exit hook.
//
// Finalized on its own worker thread (released from inside a hook), the
// component cannot wait for that thread: it asks the thread to stop, lets go
// of it, and the thread ends by itself when the hook returns, calling the
// user's exit hook on the way out.
#ifndef KORVO_COMPONENTS_UTIL_THREAD_COMPONENT_H
#define KORVO_COMPONENTS_UTIL_THREAD_COMPONENT_H

#ifndef KORVO_INTERNAL_KORVO_UTIL
#error "internal header of korvo_util: include its public headers instead"
#endif

#include <memory>

#include "thread_worker.h"
#include "korvo/thread.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

class CThread final : public TComponentBase<CThread, IThread, IThread::kComponentId>, private ThreadHooks {
 public:
  CThread();

  uint32_t KORVO_CALL GetThreadID() override;
  int32_t KORVO_CALL Resume() override;
  int32_t KORVO_CALL Suspend() override;
  int32_t KORVO_CALL WaitStop(uint32_t milliseconds) override;
  int32_t KORVO_CALL Stop(uint32_t milliseconds) override;
  int32_t KORVO_CALL Start(IThreadEvent* callback, int32_t start_suspended) override;
  int32_t KORVO_CALL GetPriority() override;
  int32_t KORVO_CALL SetPriority(int32_t priority) override;
  void KORVO_CALL ComponentFinalize() override;

  // Slots 18 to 20, called by the worker thread.
  virtual void KORVO_CALL OnThreadEntry();
  virtual int32_t KORVO_CALL OnThreadRun();
  virtual void KORVO_CALL OnThreadExit();

 private:
  void CallEntry() override { OnThreadEntry(); }
  int32_t CallRun() override { return OnThreadRun(); }
  void CallExit() override { OnThreadExit(); }

  ModuleLogger log_;
  std::shared_ptr<ThreadWorker> worker_;
  IThreadEvent* callback_ = nullptr;
};

}  // namespace korvo

#endif
