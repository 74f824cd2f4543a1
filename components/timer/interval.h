// interval.h -- CInterval (component 50): calls its sink every period until cleared.
#ifndef KORVO_COMPONENTS_TIMER_INTERVAL_H
#define KORVO_COMPONENTS_TIMER_INTERVAL_H

#include "components/timer/timer_dispatcher.h"
#include "korvo/timer.h"
#include "runtime/component_base.h"
#include "runtime/module_logger.h"

namespace korvo {

class CInterval final : public TComponentBase<CInterval, IInterval, IInterval::kComponentId> {
 public:
  // Marks that no timer runs; ClearInterval returns at once while m_dwTimerID holds it.
  static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

  CInterval();

  uint32_t KORVO_CALL SetInterval(uint32_t dwMilliSeconds, IIntervalEvent* event, uintptr_t dwParam,
                                  uint32_t reserved, IComponent* creator) override;
  void KORVO_CALL ClearInterval() override;
  void KORVO_CALL ComponentFinalize() override;

  uint32_t timer_id() const { return m_dwTimerID; }
  uint32_t creator_id() const { return dwCreatorObjectID; }

 private:
  void OnTimer(uint32_t key, uint32_t tick);

  TimerDispatcher dispatcher_;
  ModuleLogger log_;
  uintptr_t dwParam = 0;
  uint32_t period_ = 0;
  // Taken from the library-wide counter on each SetInterval with a sink; OnTimer calls the sink
  // only for a tick whose key equals it, so ticks of a replaced or cleared timer are dropped.
  uint32_t m_dwTimerID = kNoTimer;
  IIntervalEvent* event_ = nullptr;
  uint32_t reserved_ = 0;
  // Component ID of the creator, or 0 without one; set on every SetInterval, even one given no
  // sink.
  uint32_t dwCreatorObjectID = 0;
  int32_t trace_ = 0;  // no operation turns tracing on
};

}  // namespace korvo

#endif
