// message_queue.cpp -- per-thread message queues: posted and sent messages,
// the quit message, thread and window timers, and the message loop.
//
// Retrieval order, as the platform's: messages sent from other threads are
// handled first (inside peek/get, never returned), then posted messages,
// then the quit message, then due timers. Timer messages are made when
// retrieved, so a killed timer never delivers a stale message.
#include <atomic>

#include "korvo/platform/process.h"
#include "korvo/platform/time.h"
#include "window_registry.h"

namespace kp_posix {
namespace {

// kp_timer_set raises shorter periods to this, so a request of 0 ms fires about every 10 ms.
constexpr uint32_t kMinimumTimerPeriodMs = 10;  // the platform's USER_TIMER_MINIMUM
// Supplies ids for thread timers (no window), starting at 1.
std::atomic<uintptr_t> g_next_thread_timer_id{1};

// Ends the thread's queue when the thread ends: its windows go, pending
// senders get 0, later posts fail.
struct QueueOwner {
  std::shared_ptr<Queue> queue;
  ~QueueOwner() { End(); }
  // Under the registry lock, the thread's windows and queue entry are removed and the queue is
  // marked closed, so Post and kp_send_message refuse it from then on. Pending sent messages are
  // taken out and their senders woken afterwards, each under its sender's lock, with done set.
  void End() {
    if (!queue) return;
    Registry& r = TheRegistry();
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      for (auto it = r.windows.begin(); it != r.windows.end();)
        it = it->second->owner == queue->thread_id ? r.windows.erase(it) : std::next(it);
      r.queues.erase(queue->thread_id);
      std::lock_guard<std::mutex> qlock(queue->mutex);
      queue->closed = true;
      orphans.swap(queue->sent);
    }
    for (auto& s : orphans) {
      std::lock_guard<std::mutex> lock(s->sender_queue->mutex);
      s->done = true;
      s->sender_queue->wake.notify_all();
    }
    queue.reset();
  }
};

// thread_local, so each thread's destructor ends that thread's own queue when it exits.
thread_local QueueOwner t_queue;

std::shared_ptr<Queue> QueueOfThread(uint32_t tid) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.queues.find(tid);
  return it == r.queues.end() ? nullptr : it->second;
}

// The owner's queue of a live window, or null.
std::shared_ptr<Queue> QueueOfWindow(kp_window_t window, uint32_t* owner) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto w = r.windows.find(WindowId(window));
  if (w == r.windows.end()) return nullptr;
  if (owner) *owner = w->second->owner;
  auto q = r.queues.find(w->second->owner);
  return q == r.queues.end() ? nullptr : q->second;
}

bool Post(Queue& q, const kp_msg_t& msg) {
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.closed) return false;
  q.posted.push_back(msg);
  WakeLocked(q);
  return true;
}

// Returns 0 when the window is no longer valid or has no procedure.
intptr_t CallWindowProc(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  kp_window_proc proc = kp_window_get_proc(window);
  if (!kp_window_is_valid(window)) return 0;
  return proc ? proc(window, message, wparam, lparam) : 0;
}

// Answers every message other threads sent to this one.
void HandleSentMessages(Queue& q) {
  // Each message is taken off under the queue lock but run without it, so the procedure may post
  // or send to this thread. The result is stored under the sender's queue lock, the lock the
  // sender waits on.
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    intptr_t result = CallWindowProc(s->msg.window, s->msg.message, s->msg.wparam, s->msg.lparam);
    std::lock_guard<std::mutex> lock(s->sender_queue->mutex);
    s->result = result;
    s->done = true;
    s->sender_queue->wake.notify_all();
  }
}

// Scans every timer for the smallest due time; null when the thread has none.
Timer* EarliestTimer(Queue& q) {
  Timer* earliest = nullptr;
  for (Timer& t : q.timers)
    if (!earliest || t.due < earliest->due) earliest = &t;
  return earliest;
}

// One step of retrieval; false when nothing is there now.
bool TakeMessage(Queue& q, kp_msg_t* msg, bool remove) {
  // Sent messages are answered first on every call, even a peek that then finds nothing.
  HandleSentMessages(q);
  for (;;) {
    kp_msg_t m;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.posted.empty()) break;
      m = q.posted.front();
      if (remove) q.posted.pop_front();
    }
    // A posted message whose window is gone is discarded even when peeking without removal, so a
    // peek never returns it.
    if (m.window && !kp_window_is_valid(m.window)) {  // its window is gone: dropped
      if (!remove) {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.posted.empty()) q.posted.pop_front();
      }
      continue;
    }
    *msg = m;
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // The quit message comes only after all posted messages. A peek without removal leaves the
    // flag set, so a later get still sees it.
    if (q.quit) {
      *msg = kp_msg_t{nullptr, KP_WM_QUIT, static_cast<uintptr_t>(q.quit_code), 0, kp_tick_count()};
      if (remove) q.quit = false;
      return true;
    }
  }
  Timer* t = EarliestTimer(q);
  Clock::time_point now = Clock::now();
  // A timer message is built only when the earliest timer is due. wparam carries the timer id and
  // lparam its procedure, which kp_dispatch_message calls when present.
  if (!t || t->due > now) return false;
  *msg = kp_msg_t{WindowHandle(t->window_id), KP_WM_TIMER, t->id, reinterpret_cast<intptr_t>(t->proc),
                  kp_tick_count()};
  if (remove) {
    // No burst after a late loop: at most one message per timer is due.
    t->due += std::chrono::milliseconds(t->period_ms);
    // With a 100 ms period and a loop 350 ms late, due moves 100 ms ahead and is still past. It is
    // then reset to now + 100 ms instead of yielding three more messages.
    if (t->due <= now) t->due = now + std::chrono::milliseconds(t->period_ms);
  }
  return true;
}

// Waits until something may be there, at most until the deadline; false
// when the deadline passed.
bool WaitForWork(Queue& q, const Clock::time_point* deadline) {
  // The wait ends at the earliest timer's due time or the caller's deadline, whichever comes
  // first, or sooner when woken with a post, a sent message or quit pending.
  Timer* t = EarliestTimer(q);
  Clock::time_point until = Clock::time_point::max();
  if (t) until = t->due;
  if (deadline && *deadline < until) until = *deadline;
  std::unique_lock<std::mutex> lock(q.mutex);
  auto ready = [&q] { return !q.posted.empty() || !q.sent.empty() || q.quit; };
  q.waiting = true;
  if (until == Clock::time_point::max())
    q.wake.wait(lock, ready);
  else
    q.wake.wait_until(lock, until, ready);
  q.waiting = false;
  // Returns false only when the deadline has passed with nothing posted, sent or quitting.
  return !(deadline && Clock::now() >= *deadline && !ready());
}

int GetMessage(kp_msg_t* msg, const Clock::time_point* deadline) {
  std::shared_ptr<Queue> q = CurrentQueue();
  for (;;) {
    // Returns 0 for the quit message, 1 for any other, and -1 once the deadline passes. Without a
    // deadline it keeps waiting until something arrives.
    if (TakeMessage(*q, msg, true)) return msg->message == KP_WM_QUIT ? 0 : 1;
    if (!WaitForWork(*q, deadline)) return -1;
  }
}

}  // namespace

// The queue is made on a thread's first call and entered in the registry by thread id, so posts
// and sends can find the thread from then on.
std::shared_ptr<Queue> CurrentQueue() {
  if (t_queue.queue) return t_queue.queue;
  auto q = std::make_shared<Queue>(kp_thread_id());
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.queues[q->thread_id] = q;
  }
  t_queue.queue = q;
  return q;
}

void EndCurrentThreadQueue() { t_queue.End(); }

// Touches only the calling thread's timers.
void KillWindowTimers(uintptr_t window_id) {
  std::shared_ptr<Queue> q = CurrentQueue();
  auto& timers = q->timers;
  for (auto it = timers.begin(); it != timers.end();)
    it = it->window_id == window_id ? timers.erase(it) : std::next(it);
}

}  // namespace kp_posix

using namespace kp_posix;

extern "C" {

// A post to a window goes to its owner thread's queue. It returns 0 when the window is unknown,
// its owner has no queue, or that queue is closed.
int kp_post_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::shared_ptr<Queue> q = QueueOfWindow(window, nullptr);
  return q && Post(*q, kp_msg_t{window, message, wparam, lparam, kp_tick_count()}) ? 1 : 0;
}

int kp_post_thread_message(uint32_t thread_id, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::shared_ptr<Queue> q = QueueOfThread(thread_id);
  return q && Post(*q, kp_msg_t{nullptr, message, wparam, lparam, kp_tick_count()}) ? 1 : 0;
}

intptr_t kp_send_message(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  uint32_t owner = 0;
  std::shared_ptr<Queue> target = QueueOfWindow(window, &owner);
  if (!target) return 0;
  // A send to a window of the calling thread calls the procedure directly, without queueing.
  if (owner == kp_thread_id()) return CallWindowProc(window, message, wparam, lparam);

  std::shared_ptr<Queue> self = CurrentQueue();
  auto s = std::make_shared<SentMessage>();
  s->msg = kp_msg_t{window, message, wparam, lparam, kp_tick_count()};
  s->sender_queue = self;
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    // The closed check and the push share the target's lock. A queue being ended therefore either
    // takes the message and wakes this sender in End, or refuses it here.
    if (target->closed) return 0;
    target->sent.push_back(s);
    WakeLocked(*target);
  }
  // Wait for the answer, answering what others send to us meanwhile.
  for (;;) {
    // While waiting, the sender answers what others send to it, so two threads sending to each
    // other do not both block forever. The wait wakes for the answer or for a new incoming send.
    HandleSentMessages(*self);
    std::unique_lock<std::mutex> lock(self->mutex);
    if (s->done) return s->result;
    self->waiting = true;
    self->wake.wait(lock, [&] { return s->done || !self->sent.empty(); });
    self->waiting = false;
    if (s->done) return s->result;
  }
}

// Sets a flag on the calling thread's queue only. A second call before retrieval overwrites the
// code.
void kp_post_quit_message(int exit_code) {
  std::shared_ptr<Queue> q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->quit = true;
  q->quit_code = exit_code;
}

int kp_peek_message(kp_msg_t* msg, int remove) {
  if (!msg) return 0;
  return TakeMessage(*CurrentQueue(), msg, remove != 0) ? 1 : 0;
}

int kp_get_message(kp_msg_t* msg) {
  if (!msg) return 0;
  return GetMessage(msg, nullptr);
}

// The deadline is fixed at entry, so repeated empty wakeups do not extend the total wait. A null
// msg returns -1, as a timeout does.
int kp_get_message_timeout(kp_msg_t* msg, uint32_t milliseconds) {
  if (!msg) return -1;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  return GetMessage(msg, &deadline);
}

intptr_t kp_dispatch_message(const kp_msg_t* msg) {
  if (!msg) return 0;
  // A timer message with a procedure in lparam goes to that procedure, not the window procedure;
  // its last argument is the current tick count.
  if (msg->message == KP_WM_TIMER && msg->lparam) {
    auto proc = reinterpret_cast<kp_timer_proc>(msg->lparam);
    proc(msg->window, KP_WM_TIMER, msg->wparam, kp_tick_count());
    return 0;
  }
  if (!msg->window) return 0;  // thread messages have no procedure
  return CallWindowProc(msg->window, msg->message, msg->wparam, msg->lparam);
}

// Dispatches until kp_get_message returns 0 for quit, then returns the quit code carried in
// wparam.
int kp_run_message_loop(void) {
  kp_msg_t msg;
  int rc;
  while ((rc = kp_get_message(&msg)) > 0) kp_dispatch_message(&msg);
  return static_cast<int>(msg.wparam);
}

// A window timer needs a window owned by the calling thread, and a thread timer needs a procedure.
// Periods below 10 ms become 10.
uintptr_t kp_timer_set(kp_window_t window, uintptr_t timer_id, uint32_t milliseconds, kp_timer_proc proc) {
  uintptr_t window_id = 0;
  if (window) {
    std::shared_ptr<Window> w = FindWindow(window);
    if (!w || w->owner != kp_thread_id()) return 0;
    window_id = w->id;
  } else if (!proc) {
    return 0;  // a thread timer without a procedure would reach nobody
  }
  uint32_t period = milliseconds < kMinimumTimerPeriodMs ? kMinimumTimerPeriodMs : milliseconds;
  std::shared_ptr<Queue> q = CurrentQueue();
  Clock::time_point due = Clock::now() + std::chrono::milliseconds(period);
  for (Timer& t : q->timers) {
    // A timer with the same window and id is reset in place with a new period, procedure and due
    // time. A thread timer with id 0 never matches, so each such call makes a new timer.
    if (t.window_id == window_id && t.id == timer_id && (window_id || timer_id)) {
      t.period_ms = period;
      t.proc = proc;
      t.due = due;
      return t.id ? t.id : 1;
    }
  }
  // Window timers keep the caller's id; a new thread timer takes the next counter value whatever
  // timer_id was passed.
  uintptr_t id = window ? timer_id : g_next_thread_timer_id.fetch_add(1);
  q->timers.push_back(Timer{window_id, id, period, proc, due});
  // A stored id of 0, from a window timer set with id 0, is reported as 1.
  return id ? id : 1;
}

// Removes the first of this thread's timers with that window and id; returns 1 if one was found.
int kp_timer_kill(kp_window_t window, uintptr_t timer_id) {
  std::shared_ptr<Queue> q = CurrentQueue();
  uintptr_t window_id = WindowId(window);
  for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
    if (it->window_id == window_id && it->id == timer_id) {
      q->timers.erase(it);
      return 1;
    }
  }
  return 0;
}

}
