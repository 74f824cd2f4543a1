// timeout.h -- CTimeout (component 51): calls its sink once after a delay.
#ifndef KORVO_COMPONENTS_TIMER_TIMEOUT_H
#define KORVO_COMPONENTS_TIMER_TIMEOUT_H

#ifndef KORVO_INTERNAL_KORVO_TIMER
#error "internal header of korvo_timer: include its public headers instead"
#endif

#include "timer_component.h"
#include "korvo/timer.h"

namespace korvo {

class CTimeout final : public TTimerComponent<CTimeout, ITimeout, ITimeoutEvent> {
 public:
  uint32_t KORVO_CALL SetTimeout(uint32_t dwMilliSeconds, ITimeoutEvent* event, uintptr_t dwParam,
                                 IComponent* creator) override;
  void KORVO_CALL ClearTimeout() override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  friend class TTimerComponent<CTimeout, ITimeout, ITimeoutEvent>;
  // StartTimer calls this before each start; going through ITimeout reaches ClearTimeout and so
  // ClearTimer.
  void ClearThroughInterface() { static_cast<ITimeout*>(this)->ClearTimeout(); }
  // Ignores a tick whose key is not the current ID, and clears the timeout before calling the sink
  // so that the sink may start a new one.
  void OnTimer(uint32_t key, uint32_t tick);
};

}  // namespace korvo

#endif
