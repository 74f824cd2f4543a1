// interval.cpp -- the repeating timer component.
#include "interval.h"

namespace korvo {
namespace {
// Library-wide: every start of any CInterval takes the next ID; IDs are
// never reused while the library is loaded.
std::atomic<uint32_t> g_last_interval_id{0};
}  // namespace

uint32_t KORVO_CALL CInterval::SetInterval(uint32_t dwMilliSeconds, IIntervalEvent* event, uintptr_t param,
                                           uint32_t reserved, IComponent* creator) {
  auto guard = GuardCall("SetInterval");
  if (event) {
    period_ = dwMilliSeconds;
    reserved_ = reserved;
  }
  StartTimer(dwMilliSeconds, event, param, creator, g_last_interval_id);
  return 0;
}

void KORVO_CALL CInterval::ClearInterval() { ClearTimer(); }

void KORVO_CALL CInterval::ComponentFinalize() { ClearInterval(); }

void CInterval::OnTimer(uint32_t key, uint32_t) {
  // No guard: a late tick of a replaced or cleared timer does not match, and
  // nothing of the object is touched after the sink returns.
  if (key == m_dwTimerID && event_) event_->OnInterval(dwParam);
}

KORVO_COMPONENT_UNIT(kIntervalUnit, IInterval::kComponentId, NewComponent<CInterval>)

}  // namespace korvo
