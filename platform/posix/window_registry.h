// window_registry.h -- the process-wide tables behind windows and message
// queues: every live window and every thread's queue, under one lock.
//
// Lock order: the registry lock before any queue lock; nothing is called out
// (window or timer procedures) while either is held.
#ifndef KORVO_PLATFORM_POSIX_WINDOW_REGISTRY_H
#define KORVO_PLATFORM_POSIX_WINDOW_REGISTRY_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "korvo/platform/window.h"

namespace kp_posix {

using Clock = std::chrono::steady_clock;

struct Window {
  uintptr_t id;
  uint32_t owner;  // thread ID
  std::string class_name;
  std::string title;
  kp_window_proc proc;
  intptr_t user_data = 0;
};

struct Queue;

// A message sent from another thread, waiting for its answer.
struct SentMessage {
  kp_msg_t msg;
  intptr_t result = 0;
  bool done = false;                    // guarded by the sender's queue lock
  std::shared_ptr<Queue> sender_queue;  // woken when done
};

struct Timer {
  uintptr_t window_id;  // 0 for a thread timer
  uintptr_t id;
  uint32_t period_ms;
  kp_timer_proc proc;
  Clock::time_point due;
};

struct Queue {
  explicit Queue(uint32_t tid) : thread_id(tid) {}
  const uint32_t thread_id;
  std::mutex mutex;
  std::condition_variable wake;
  bool waiting = false;  // the owner sleeps in a wait: posting must wake it
  std::deque<kp_msg_t> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  bool closed = false;  // its thread has ended: nothing is queued any more
  std::vector<Timer> timers;  // touched only by the owning thread
};

struct Registry {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // in creation order
  std::unordered_map<uint32_t, std::shared_ptr<Queue>> queues;
  uintptr_t next_window_id = 0x10010;
};

Registry& TheRegistry();

inline uintptr_t WindowId(kp_window_t w) { return reinterpret_cast<uintptr_t>(w); }
inline kp_window_t WindowHandle(uintptr_t id) { return reinterpret_cast<kp_window_t>(id); }

// The calling thread's queue, made on first use.
std::shared_ptr<Queue> CurrentQueue();
// A copy of the window's record; null when there is no such window.
std::shared_ptr<Window> FindWindow(kp_window_t w);
// Wakes the queue's owner when it waits. Call with the queue locked.
inline void WakeLocked(Queue& q) {
  if (q.waiting) q.wake.notify_all();
}
// Ends the calling thread's queue and windows (when its thread ends).
void EndCurrentThreadQueue();
// Removes the window's timers from its owner's queue (owner thread only).
void KillWindowTimers(uintptr_t window_id);

}  // namespace kp_posix

#endif
