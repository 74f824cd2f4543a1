// timer.h -- IInterval (component 50) and ITimeout (component 51): repeating
// and one-shot timers delivered by the message loop of the thread that
// started them, and the sink interfaces their users implement.
#ifndef KORVO_TIMER_H
#define KORVO_TIMER_H

#include "korvo/component.h"

namespace korvo {

// Implemented by the user of a CInterval.
class IIntervalEvent {
 public:
  virtual void KORVO_CALL IntervalEventReserved() = 0;  // slot 0: never called
  // Slot 1: one period has passed; dwParam as given to SetInterval.
  virtual void KORVO_CALL OnInterval(uintptr_t dwParam) = 0;

 protected:
  ~IIntervalEvent() = default;
};

// Implemented by the user of a CTimeout.
class ITimeoutEvent {
 public:
  virtual void KORVO_CALL TimeoutEventReserved() = 0;  // slot 0: never called
  // Slot 1: the delay has passed (the timeout is already over); dwParam as
  // given to SetTimeout.
  virtual void KORVO_CALL OnTimeout(uintptr_t dwParam) = 0;

 protected:
  ~ITimeoutEvent() = default;
};

class IInterval : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 50;

  // Slot 8: stops any running interval, then (with a sink) calls the sink
  // every dwMilliSeconds until cleared. reserved is kept, not used; creator
  // is the calling component or null. Always 0.
  virtual uint32_t KORVO_CALL SetInterval(uint32_t dwMilliSeconds, IIntervalEvent* event, uintptr_t dwParam,
                                          uint32_t reserved, IComponent* creator) = 0;
  // Slot 9: stops the interval.
  virtual void KORVO_CALL ClearInterval() = 0;

 protected:
  ~IInterval() = default;
};

class ITimeout : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 51;

  // Slot 8: stops any running timeout, then (with a sink) calls the sink
  // once after dwMilliSeconds. Always 0.
  virtual uint32_t KORVO_CALL SetTimeout(uint32_t dwMilliSeconds, ITimeoutEvent* event, uintptr_t dwParam,
                                         IComponent* creator) = 0;
  // Slot 9: stops the timeout.
  virtual void KORVO_CALL ClearTimeout() = 0;

 protected:
  ~ITimeout() = default;
};

}  // namespace korvo

#endif
