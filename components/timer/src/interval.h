// interval.h -- CInterval (component 50): calls its sink every period until cleared.
#ifndef KORVO_COMPONENTS_TIMER_INTERVAL_H
#define KORVO_COMPONENTS_TIMER_INTERVAL_H

#ifndef KORVO_INTERNAL_KORVO_TIMER
#error "internal header of korvo_timer: include its public headers instead"
#endif

#include "timer_component.h"
#include "korvo/timer.h"

namespace korvo {

class CInterval final : public TTimerComponent<CInterval, IInterval, IIntervalEvent> {
 public:
  uint32_t KORVO_CALL SetInterval(uint32_t dwMilliSeconds, IIntervalEvent* event, uintptr_t dwParam,
                                  uint32_t reserved, IComponent* creator) override;
  void KORVO_CALL ClearInterval() override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  // Lets the base class call the private ClearThroughInterface and OnTimer.
  friend class TTimerComponent<CInterval, IInterval, IIntervalEvent>;
  // StartTimer calls this before each start; going through IInterval reaches ClearInterval and so
  // ClearTimer.
  void ClearThroughInterface() { static_cast<IInterval*>(this)->ClearInterval(); }
  void OnTimer(uint32_t key, uint32_t tick);

  // Set only when SetInterval gets a sink; a call without one clears the timer but keeps these as
  // before.
  uint32_t period_ = 0;
  uint32_t reserved_ = 0;
};

}  // namespace korvo

#endif
