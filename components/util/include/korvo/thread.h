// thread.h -- IThread (component 132): one worker thread run for its user,
// and IThreadEvent, the hooks the user supplies.
#ifndef KORVO_THREAD_H
#define KORVO_THREAD_H

#include "korvo/component.h"

namespace korvo {

// Implemented by the user of a thread component; called on the worker thread.
class IThreadEvent {
 public:
  virtual void KORVO_CALL ThreadEventReserved() = 0;  // slot 0: never called
  virtual void KORVO_CALL OnEntry() = 0;              // slot 1: once, first
  // Slot 2: again and again; non-zero to be called again.
  virtual int32_t KORVO_CALL OnRun() = 0;
  virtual void KORVO_CALL OnExit() = 0;  // slot 3: once, last

 protected:
  ~IThreadEvent() = default;
};

class IThread : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 132;

  // Slot 8: the worker's thread ID, 0 before the first start.
  virtual uint32_t KORVO_CALL GetThreadID() = 0;
  // Slots 9, 10: 1 when the platform resumed / suspended the thread.
  virtual int32_t KORVO_CALL Resume() = 0;
  virtual int32_t KORVO_CALL Suspend() = 0;
  // Slot 11: waits at most that long (0xFFFFFFFF: for ever) for a stop
  // request: 1 when the time ran out, 0 when a stop was requested (or the
  // wait failed). A run hook's interruptible pause.
  virtual int32_t KORVO_CALL WaitStop(uint32_t milliseconds) = 0;
  // Slot 12: asks the worker to stop and waits at most the time limit, then
  // terminates it. 1 when a running thread was stopped.
  virtual int32_t KORVO_CALL Stop(uint32_t milliseconds) = 0;
  // Slot 13: starts the worker (suspended when asked). 1 on success.
  virtual int32_t KORVO_CALL Start(IThreadEvent* callback, int32_t start_suspended) = 0;
  // Slots 14, 15: the platform's priority values.
  virtual int32_t KORVO_CALL GetPriority() = 0;
  virtual int32_t KORVO_CALL SetPriority(int32_t priority) = 0;

 protected:
  ~IThread() = default;
};

}  // namespace korvo

#endif
