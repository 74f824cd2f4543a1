// timeout.h -- CTimeout (component 51): calls its sink once after a delay.
#ifndef KORVO_COMPONENTS_TIMER_TIMEOUT_H
#define KORVO_COMPONENTS_TIMER_TIMEOUT_H

#include "components/timer/timer_dispatcher.h"
#include "korvo/timer.h"
#include "runtime/component_base.h"
#include "runtime/module_logger.h"

namespace korvo {

class CTimeout final : public TComponentBase<CTimeout, ITimeout, ITimeout::kComponentId> {
 public:
  static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

  CTimeout();

  uint32_t KORVO_CALL SetTimeout(uint32_t dwMilliSeconds, ITimeoutEvent* event, uintptr_t dwParam,
                                 IComponent* creator) override;
  void KORVO_CALL ClearTimeout() override;
  void KORVO_CALL ComponentFinalize() override;

  uint32_t timer_id() const { return m_dwTimerID; }
  uint32_t creator_id() const { return dwCreatorObjectID; }

 private:
  void OnTimer(uint32_t key, uint32_t tick);

  // Owns this component's platform timers; its destructor stops any still running, and its calls
  // belong to the thread that started them.
  TimerDispatcher dispatcher_;
  ModuleLogger log_;
  // Handed back unchanged to the sink's OnTimeout.
  uintptr_t dwParam = 0;
  uint32_t m_dwTimerID = kNoTimer;
  // Sink called once the delay passes; SetTimeout with a null sink starts nothing.
  ITimeoutEvent* event_ = nullptr;
  // ID of the creating component, or 0 when SetTimeout got none; read through creator_id().
  uint32_t dwCreatorObjectID = 0;
  int32_t trace_ = 0;  // no operation turns tracing on
};

}  // namespace korvo

#endif
