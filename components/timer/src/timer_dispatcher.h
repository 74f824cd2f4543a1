// timer_dispatcher.h -- routes the platform's thread-timer callbacks back to
// the component that started the timer.
//
// Each record maps a timer key (the component's timer ID) to the running
// platform timer and the callback. Records are appended and kept until the
// dispatcher goes; a stopped record is empty and never matches a platform
// timer again. All calls and callbacks belong to the thread that started the
// timers; the dispatcher has no lock.
#ifndef KORVO_COMPONENTS_TIMER_TIMER_DISPATCHER_H
#define KORVO_COMPONENTS_TIMER_TIMER_DISPATCHER_H

#ifndef KORVO_INTERNAL_KORVO_TIMER
#error "internal header of korvo_timer: include its public headers instead"
#endif

#include <cstdint>
#include <functional>
#include <list>

namespace korvo {

class TimerDispatcher {
 public:
  using Callback = std::function<void()>;
  using KeyedCallback = std::function<void(uint32_t key, uint32_t tick)>;

  TimerDispatcher() = default;
  ~TimerDispatcher();
  TimerDispatcher(const TimerDispatcher&) = delete;
  TimerDispatcher& operator=(const TimerDispatcher&) = delete;

  // Starts (or restarts) the platform timer of the key; an empty callback
  // does nothing. A platform refusal leaves the record without a timer.
  void Start(uint32_t key, uint32_t milliseconds, KeyedCallback callback);
  // Stops the key's timer, if it runs.
  void Stop(uint32_t key);

  // Called for a platform timer of this dispatcher.
  void OnPlatformTimer(uintptr_t platform_id, uint32_t tick);

 private:
  struct Record {
    uint32_t key = 0;
    uintptr_t platform_id = 0;
    Callback plain;
    KeyedCallback keyed;
    bool empty() const { return !plain && !keyed; }
  };

  Record& FindOrAdd(uint32_t key);
  void StopRecord(Record& record);

  std::list<Record> records_;
};

}  // namespace korvo

#endif
