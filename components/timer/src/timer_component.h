// timer_component.h -- what CInterval and CTimeout share: the dispatcher, the
// state of one running timer, and starting and clearing it.
#ifndef KORVO_COMPONENTS_TIMER_TIMER_COMPONENT_H
#define KORVO_COMPONENTS_TIMER_TIMER_COMPONENT_H

#ifndef KORVO_INTERNAL_KORVO_TIMER
#error "internal header of korvo_timer: include its public headers instead"
#endif

#include <atomic>

#include "timer_dispatcher.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

// Derived implements OnTimer(key, tick); Sink is its event interface.
template <class Derived, class Interface, class Sink>
class TTimerComponent : public TComponentBase<Derived, Interface, Interface::kComponentId> {
 public:
  static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

  uint32_t timer_id() const { return m_dwTimerID; }
  uint32_t creator_id() const { return dwCreatorObjectID; }

 protected:
  TTimerComponent() : log_(Interface::kComponentId) {}

  // The start operation after its guard: remember the creator, clear any
  // running timer through the interface, then (with a sink) start anew under
  // the next ID of the class.
  void StartTimer(uint32_t milliseconds, Sink* sink, uintptr_t param, IComponent* creator,
                  std::atomic<uint32_t>& class_ids) {
    dwCreatorObjectID = creator ? creator->GetComponentID() : 0;
    static_cast<Derived*>(this)->ClearThroughInterface();
    if (!sink) return;
    event_ = sink;
    dwParam = param;
    m_dwTimerID = ++class_ids;
    dispatcher_.Start(m_dwTimerID, milliseconds,
                      [this](uint32_t key, uint32_t tick) { static_cast<Derived*>(this)->OnTimer(key, tick); });
  }

  void ClearTimer() {
    if (m_dwTimerID == kNoTimer) return;
    dispatcher_.Stop(m_dwTimerID);
    dwParam = 0;
    m_dwTimerID = kNoTimer;
    event_ = nullptr;
  }

  TimerDispatcher dispatcher_;
  ModuleLogger log_;
  uintptr_t dwParam = 0;
  uint32_t m_dwTimerID = kNoTimer;
  Sink* event_ = nullptr;
  uint32_t dwCreatorObjectID = 0;
  int32_t trace_ = 0;  // no operation turns tracing on
};

}  // namespace korvo

#endif
