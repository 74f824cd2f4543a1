// interval.cpp -- the repeating timer component.
#include "components/timer/interval.h"

#include <atomic>

namespace korvo {
namespace {
// Library-wide: every start of any CInterval takes the next ID; IDs are
// never reused while the library is loaded.
std::atomic<uint32_t> g_last_interval_id{0};
}  // namespace

CInterval::CInterval() : log_(IInterval::kComponentId) {}

uint32_t KORVO_CALL CInterval::SetInterval(uint32_t dwMilliSeconds, IIntervalEvent* event, uintptr_t param,
                                           uint32_t reserved, IComponent* creator) {
  auto guard = GuardCall("SetInterval");
  dwCreatorObjectID = creator ? creator->GetComponentID() : 0;
  static_cast<IInterval*>(this)->ClearInterval();
  if (!event) return 0;
  event_ = event;
  dwParam = param;
  period_ = dwMilliSeconds;
  reserved_ = reserved;
  m_dwTimerID = ++g_last_interval_id;
  dispatcher_.Start(m_dwTimerID, dwMilliSeconds, [this](uint32_t key, uint32_t tick) { OnTimer(key, tick); });
  return 0;
}

void KORVO_CALL CInterval::ClearInterval() {
  if (m_dwTimerID == kNoTimer) return;
  dispatcher_.Stop(m_dwTimerID);
  dwParam = 0;
  m_dwTimerID = kNoTimer;
  event_ = nullptr;
}

void KORVO_CALL CInterval::ComponentFinalize() { ClearInterval(); }

void CInterval::OnTimer(uint32_t key, uint32_t) {
  // A late tick of a replaced or cleared timer does not match.
  if (key == m_dwTimerID && event_) event_->OnInterval(dwParam);
}

KORVO_COMPONENT_UNIT(kIntervalUnit, IInterval::kComponentId, NewComponent<CInterval>)

}  // namespace korvo
