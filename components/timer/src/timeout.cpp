// timeout.cpp -- the one-shot timer component.
#include "timeout.h"

namespace korvo {
namespace {
// Library-wide, counted apart from the intervals' IDs.
std::atomic<uint32_t> g_last_timeout_id{0};
}  // namespace

uint32_t KORVO_CALL CTimeout::SetTimeout(uint32_t dwMilliSeconds, ITimeoutEvent* event, uintptr_t param,
                                         IComponent* creator) {
  auto guard = GuardCall("SetTimeout");
  StartTimer(dwMilliSeconds, event, param, creator, g_last_timeout_id);
  return 0;
}

void KORVO_CALL CTimeout::ClearTimeout() { ClearTimer(); }

void KORVO_CALL CTimeout::ComponentFinalize() { ClearTimeout(); }

void CTimeout::OnTimer(uint32_t key, uint32_t) {
  // The guard keeps the object alive when the sink releases it.
  auto guard = GuardCall("OnTimeout");
  if (key != m_dwTimerID || !event_) return;
  ITimeoutEvent* sink = event_;
  uintptr_t param = dwParam;
  ClearTimeout();  // over before the sink runs: the sink may start a new one
  sink->OnTimeout(param);
}

KORVO_COMPONENT_UNIT(kTimeoutUnit, ITimeout::kComponentId, NewComponent<CTimeout>)

}  // namespace korvo
