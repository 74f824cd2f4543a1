// event.cpp -- manual- and auto-reset events over a mutex and a condition.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "korvo/platform/thread.h"

// signalled is read and changed only under mutex; waiters sleep on signalled_cv until a set makes
// it true.
struct kp_event_s {
  std::mutex mutex;
  std::condition_variable signalled_cv;
  bool manual_reset = false;
  bool signalled = false;
};

extern "C" {

kp_event_t kp_event_create(int manual_reset, int initially_set) {
  auto* e = new (std::nothrow) kp_event_s;
  if (!e) return nullptr;
  e->manual_reset = manual_reset != 0;
  e->signalled = initially_set != 0;
  return e;
}

// A manual-reset event stays set, so every waiter is woken; an auto-reset one can release only one
// waiter, so one is woken.
void kp_event_set(kp_event_t e) {
  if (!e) return;
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signalled = true;
  if (e->manual_reset)
    e->signalled_cv.notify_all();
  else
    e->signalled_cv.notify_one();
}

void kp_event_reset(kp_event_t e) {
  if (!e) return;
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signalled = false;
}

uint32_t kp_event_wait(kp_event_t e, uint32_t ms) {
  if (!e) return KP_WAIT_FAILED;
  std::unique_lock<std::mutex> lock(e->mutex);
  // The predicate is checked under the lock, so a set that came before the wait returns at once.
  auto is_set = [e] { return e->signalled; };
  if (ms == KP_INFINITE) {
    e->signalled_cv.wait(lock, is_set);
  } else if (!e->signalled_cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms),
                                          is_set)) {
    return KP_WAIT_TIMEOUT;
  }
  // The waiter that takes an auto-reset event clears it while still locked, so no other waiter
  // passes on the same set.
  if (!e->manual_reset) e->signalled = false;
  return KP_WAIT_OBJECT_0;
}

void kp_event_close(kp_event_t e) { delete e; }

}
