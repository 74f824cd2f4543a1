// timer_dispatcher.cpp -- timer records and the route from a platform timer
// ID back to its dispatcher.
//
// The platform's window-less timer procedure carries only the platform timer
// ID, so a process-wide table maps that ID to the dispatcher that owns it.
// The ID is unique only within its thread (Windows numbers each thread's
// timers alike), so the route is keyed by the thread too; the procedure runs
// on the thread that set the timer.
#include "timer_dispatcher.h"

#include <map>
#include <mutex>
#include <utility>

#include "korvo/platform/process.h"
#include "korvo/platform/window.h"

namespace korvo {
namespace {

using RouteKey = std::pair<uint32_t, uintptr_t>;  // thread ID, platform timer ID

struct RouteTable {
  std::mutex mutex;
  std::map<RouteKey, TimerDispatcher*> routes;
};

RouteTable& Routes() {
  static RouteTable* table = new RouteTable;  // platform timers may outlive static destruction
  return *table;
}

void AddRoute(uintptr_t platform_id, TimerDispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(Routes().mutex);
  Routes().routes[RouteKey(kp_thread_id(), platform_id)] = dispatcher;
}

void RemoveRoute(uintptr_t platform_id) {
  std::lock_guard<std::mutex> lock(Routes().mutex);
  Routes().routes.erase(RouteKey(kp_thread_id(), platform_id));
}

void KP_STDCALL OnThreadTimer(kp_window_t, uint32_t, uintptr_t platform_id, uint32_t tick) {
  TimerDispatcher* dispatcher = nullptr;
  {
    std::lock_guard<std::mutex> lock(Routes().mutex);
    auto it = Routes().routes.find(RouteKey(kp_thread_id(), platform_id));
    if (it != Routes().routes.end()) dispatcher = it->second;
  }
  if (dispatcher) dispatcher->OnPlatformTimer(platform_id, tick);
}

}  // namespace

TimerDispatcher::~TimerDispatcher() {
  for (Record& r : records_)
    if (!r.empty()) StopRecord(r);
}

TimerDispatcher::Record& TimerDispatcher::FindOrAdd(uint32_t key) {
  for (Record& r : records_)
    if (r.key == key) return r;
  records_.emplace_back();
  records_.back().key = key;
  return records_.back();
}

void TimerDispatcher::StopRecord(Record& record) {
  if (record.platform_id) {
    kp_timer_kill(nullptr, record.platform_id);
    RemoveRoute(record.platform_id);
  }
  record.platform_id = 0;
  record.plain = nullptr;
  record.keyed = nullptr;
}

void TimerDispatcher::Start(uint32_t key, uint32_t milliseconds, KeyedCallback callback) {
  if (!callback) return;
  Record& record = FindOrAdd(key);
  if (!record.empty()) StopRecord(record);
  record.platform_id = kp_timer_set(nullptr, 0, milliseconds, OnThreadTimer);
  if (record.platform_id) AddRoute(record.platform_id, this);
  record.keyed = std::move(callback);
}

void TimerDispatcher::Stop(uint32_t key) {
  Record& record = FindOrAdd(key);
  if (!record.empty()) StopRecord(record);
}

void TimerDispatcher::OnPlatformTimer(uintptr_t platform_id, uint32_t tick) {
  for (const Record& r : records_) {
    if (r.platform_id != platform_id) continue;
    // From a copy: the callback may stop or restart timers, or release the
    // component that owns this dispatcher.
    Record copy = r;
    if (copy.plain)
      copy.plain();
    else if (copy.keyed)
      copy.keyed(copy.key, tick);
    return;
  }
}

}  // namespace korvo
