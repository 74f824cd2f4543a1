// window_test.cpp -- message queues, hidden windows, sent and posted messages,
// thread timers and window lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "korvo/platform/process.h"
#include "korvo/platform/thread.h"
#include "korvo/platform/time.h"
#include "korvo/platform/window.h"

namespace korvo_test {
namespace {

// One record per watched message: the id of the thread whose procedure ran, the message number and
// its wparam. Tests compare the thread against the creating thread or the loop thread.
struct Seen {
  uint32_t thread;
  uint32_t message;
  uintptr_t wparam;
};
// What the procedures saw, from whichever thread owns the window under test.
std::mutex g_seen_mutex;
// Shared between the test thread and any LoopThread, so every read and write takes g_seen_mutex.
std::vector<Seen> g_seen_list;

// Returns a copy taken under the lock, so callers can index it while another thread keeps
// appending. Each call makes a fresh copy, so two calls in one test can see different lengths
// while a loop thread is still running.
std::vector<Seen> SeenSoFar() {
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  return g_seen_list;
}

// Records the messages the tests watch; the others (Windows sends a window
// more than these, e.g. WM_NCDESTROY after WM_DESTROY) get the default answer.
intptr_t KP_STDCALL Record(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The watched messages are KP_WM_DESTROY, KP_WM_TIMER and anything from KP_WM_USER up.
  // Everything else goes to the default procedure and leaves no record.
  if (message != KP_WM_DESTROY && message != KP_WM_TIMER && message < KP_WM_USER)
    return kp_window_default_proc(window, message, wparam, lparam);
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  g_seen_list.push_back(Seen{kp_thread_id(), message, wparam});
  // The answer is wparam plus lparam, so a send of 40 and 2 returns 42. Tests use this to tell
  // which procedure answered.
  return static_cast<intptr_t>(wparam) + lparam;
}

// Runs the calling thread's loop until nothing is left to dispatch.
void Pump() {
  // Passing 1 removes each message as it is peeked. With 0 the same message stays queued and would
  // be found again on every pass.
  kp_msg_t msg;
  while (kp_peek_message(&msg, 1)) kp_dispatch_message(&msg);
}

// Empties the shared record before each test. After each test it drains this thread's queue before
// clearing again, so leftovers from one test are not counted in the next.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override {
    // Pump comes before Clear because dispatching leftovers can still append records, which the
    // following Clear then drops.
    Pump();
    Clear();
  }
  static void Clear() {
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    g_seen_list.clear();
  }
};

// Posting only queues the message; the procedure runs when this thread's loop dispatches, in the
// order posted. A successful post returns 1.
TEST_F(WindowTest, PostedMessagesAreDispatchedInOrderByTheOwner) {
  kp_window_t w = kp_window_create("static", "posted", Record);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(kp_window_thread_id(w), kp_thread_id());
  EXPECT_EQ(kp_post_message(w, KP_WM_USER, 1, 0), 1);
  EXPECT_EQ(kp_post_message(w, KP_WM_USER + 1, 2, 0), 1);
  EXPECT_TRUE(SeenSoFar().empty()) << "nothing runs before the loop";
  Pump();
  ASSERT_EQ(SeenSoFar().size(), 2u);
  EXPECT_EQ(SeenSoFar()[0].message, KP_WM_USER);
  EXPECT_EQ(SeenSoFar()[1].wparam, 2u);
  // Destroying a live window owned by the calling thread returns 1.
  EXPECT_EQ(kp_window_destroy(w), 1);
}

// A peek with 0 reports the message but keeps it queued. The next peek with 1 receives that same
// message, and the one after finds the queue empty.
TEST_F(WindowTest, PeekWithoutRemoveLeavesTheMessage) {
  kp_window_t w = kp_window_create("static", "peek", Record);
  kp_post_message(w, KP_WM_USER, 5, 0);
  kp_msg_t msg;
  ASSERT_EQ(kp_peek_message(&msg, 0), 1);
  ASSERT_EQ(kp_peek_message(&msg, 1), 1);
  EXPECT_EQ(msg.wparam, 5u);
  EXPECT_EQ(kp_peek_message(&msg, 1), 0);
  kp_window_destroy(w);
}

// Destroying sends KP_WM_DESTROY at once, so it is recorded before any pump, and the still-queued
// KP_WM_USER is discarded. After that, post, send and destroy on the old handle all return 0.
TEST_F(WindowTest, MessagesForADestroyedWindowAreDropped) {
  kp_window_t w = kp_window_create("static", "gone", Record);
  kp_post_message(w, KP_WM_USER, 1, 0);
  EXPECT_EQ(kp_window_destroy(w), 1);
  ASSERT_EQ(SeenSoFar().size(), 1u);
  EXPECT_EQ(SeenSoFar()[0].message, KP_WM_DESTROY);
  Pump();
  EXPECT_EQ(SeenSoFar().size(), 1u) << "the posted message was dropped";
  EXPECT_EQ(kp_post_message(w, KP_WM_USER, 2, 0), 0);
  EXPECT_EQ(kp_send_message(w, KP_WM_USER, 2, 0), 0);
  EXPECT_FALSE(kp_window_is_valid(w));
  EXPECT_EQ(kp_window_destroy(w), 0);
}

// A null window is rejected by both post and send rather than being treated as a message to the
// calling thread, so the queue stays empty.
TEST_F(WindowTest, NoWindowTakesNoMessage) {
  EXPECT_EQ(kp_post_message(nullptr, KP_WM_USER, 1, 0), 0);
  EXPECT_EQ(kp_send_message(nullptr, KP_WM_USER, 1, 0), 0);
  kp_msg_t msg;
  EXPECT_EQ(kp_peek_message(&msg, 1), 0) << "nor is it posted to the calling thread instead";
}

// On the owning thread a send is not queued. Record runs immediately, and its result, 40 + 2,
// comes back as the return value.
TEST_F(WindowTest, SendOnTheOwningThreadCallsTheProcedureDirectly) {
  kp_window_t w = kp_window_create("static", "direct", Record);
  EXPECT_EQ(kp_send_message(w, KP_WM_USER, 40, 2), 42);
  EXPECT_EQ(SeenSoFar().size(), 1u);
  kp_window_destroy(w);
}

// With a null procedure the window answers through the default one, which returns 0. set_proc
// returns the previous procedure (null for the default), and set_user_data returns the previous
// value, which starts at 0.
TEST_F(WindowTest, ProcedureAndUserDataCanBeReplaced) {
  kp_window_t w = kp_window_create("static", "replace", nullptr);
  EXPECT_EQ(kp_send_message(w, KP_WM_USER, 1, 1), 0) << "the default procedure answers 0";
  EXPECT_EQ(kp_window_set_proc(w, Record), nullptr);
  EXPECT_EQ(kp_window_get_proc(w), Record);
  EXPECT_EQ(kp_send_message(w, KP_WM_USER, 1, 1), 2);
  EXPECT_EQ(kp_window_set_user_data(w, 1234), 0);
  EXPECT_EQ(kp_window_set_user_data(w, 5678), 1234);
  EXPECT_EQ(kp_window_get_user_data(w), 5678);
  EXPECT_EQ(kp_window_set_proc(w, nullptr), Record);
  EXPECT_EQ(kp_window_get_proc(w), nullptr) << "the default procedure reads back as NULL";
  EXPECT_EQ(kp_send_message(w, KP_WM_USER, 1, 1), 0);
  kp_window_destroy(w);
}

// A second thread that owns a window and runs its loop until told to quit.
struct LoopThread {
  // Written by the loop thread before it sets ready, and read by the test thread only after the
  // constructor's wait, so the event orders the two.
  kp_window_t window = nullptr;
  kp_event_t ready = kp_event_create(1, 0);
  kp_thread_t thread = nullptr;
  uint32_t id = 0;

  // Blocks until the new thread has created its window, so window can be used once construction
  // returns. The window belongs to the loop thread, not to the test thread.
  LoopThread() {
    thread = kp_thread_create(
        [](void* p) KP_STDCALL -> uint32_t {
          auto* self = static_cast<LoopThread*>(p);
          self->window = kp_window_create("KorvoTestLoop", "loop", Record);
          kp_event_set(self->ready);
          // The thread's exit code is the loop's result; the KP_WM_QUIT from the destructor ends
          // the loop.
          return static_cast<uint32_t>(kp_run_message_loop());
        },
        this, 0, &id);
    kp_event_wait(ready, KP_INFINITE);
  }
  // The quit is posted by thread id, so it reaches the loop without going through the window.
  // Waiting before closing the handle ensures the thread, and with it its window, is gone when the
  // destructor returns.
  ~LoopThread() {
    kp_post_thread_message(id, KP_WM_QUIT, 0, 0);
    kp_thread_wait(thread, KP_INFINITE);
    kp_thread_close(thread);
    kp_event_close(ready);
  }
};

// The send from the test thread blocks until the loop thread has run Record. One record therefore
// exists as soon as it returns, tagged with the loop thread's id.
TEST_F(WindowTest, SendToAnotherThreadWaitsForTheOwnersAnswer) {
  LoopThread loop;
  EXPECT_EQ(kp_send_message(loop.window, KP_WM_USER, 20, 3), 23);
  ASSERT_EQ(SeenSoFar().size(), 1u);
  EXPECT_EQ(SeenSoFar()[0].thread, loop.id) << "handled on the owning thread";
}

TEST_F(WindowTest, PostFromAnotherThreadIsHandledByTheOwner) {
  LoopThread loop;
  EXPECT_EQ(kp_post_message(loop.window, KP_WM_USER, 9, 0), 1);
  // A post returns without waiting, so the test polls in 1 ms sleeps for up to about 5000 ms until
  // the loop thread has dispatched it.
  for (int i = 0; i < 5000 && SeenSoFar().empty(); ++i) kp_sleep(1);
  std::vector<Seen> seen = SeenSoFar();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wparam, 9u);
  EXPECT_EQ(seen[0].thread, loop.id);
}

// A destroy from a thread other than the owner returns 0 and leaves the window valid. LoopThread's
// destructor ends it instead.
TEST_F(WindowTest, OnlyTheOwnerMayDestroyAWindow) {
  LoopThread loop;
  EXPECT_EQ(kp_window_destroy(loop.window), 0);
  EXPECT_TRUE(kp_window_is_valid(loop.window));
}

// The window dies with its thread: once LoopThread's destructor has waited for the thread, the
// handle is invalid and posts to it return 0.
TEST_F(WindowTest, WindowsOfAnEndedThreadAreGone) {
  kp_window_t w;
  {
    LoopThread loop;
    w = loop.window;
  }
  EXPECT_FALSE(kp_window_is_valid(w));
  EXPECT_EQ(kp_post_message(w, KP_WM_USER, 0, 0), 0);
}

// Class names compare without case, so the lowercase search finds both windows. Passing the
// previous result continues after it, and null comes after the last one. Titles also match without
// case, so "SECOND" finds b.
TEST_F(WindowTest, FindsWindowsByClassAndTitleWithoutRegardToCase) {
  kp_window_t a = kp_window_create("KorvoFindClass", "first", nullptr);
  kp_window_t b = kp_window_create("KorvoFindClass", "second", nullptr);
  // Each once, in the window manager's order (on Windows the newest first).
  kp_window_t first = kp_window_find(nullptr, "korvofindclass", nullptr);
  kp_window_t second = kp_window_find(first, "KorvoFindClass", nullptr);
  EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
  EXPECT_EQ(kp_window_find(second, "KorvoFindClass", nullptr), nullptr);
  EXPECT_EQ(kp_window_find(nullptr, "KorvoFindClass", "SECOND"), b);
  EXPECT_EQ(kp_window_find(nullptr, "NoSuchClass", nullptr), nullptr);
  kp_window_destroy(a);
  // With a destroyed, b is the only window of the class left, so a fresh search finds it first.
  EXPECT_EQ(kp_window_find(nullptr, "KorvoFindClass", nullptr), b);
  kp_window_destroy(b);
}

TEST_F(WindowTest, TimedWaitWakesForAPostFromAnotherThread) {
  kp_msg_t msg;
  ASSERT_EQ(kp_peek_message(&msg, 1), 0);  // this thread's queue exists from here on
  uint32_t target = kp_thread_id();
  // The poster sleeps 20 ms so the post arrives while the test thread waits in
  // kp_get_message_timeout. Its exit code is the post's result, checked below as 1.
  kp_thread_t poster = kp_thread_create(
      [](void* p) KP_STDCALL -> uint32_t {
        kp_sleep(20);
        return static_cast<uint32_t>(kp_post_thread_message(*static_cast<uint32_t*>(p), KP_WM_USER + 5, 55, 0));
      },
      &target, 0, nullptr);
  uint32_t start = kp_tick_count();
  ASSERT_EQ(kp_get_message_timeout(&msg, 5000), 1);
  // Unsigned subtraction of tick counts stays correct even if the counter wraps between the two
  // reads.
  EXPECT_LT(kp_tick_count() - start, 2500u) << "woken by the post, not by the time-out";
  // A message posted to a thread carries no window.
  EXPECT_EQ(msg.window, nullptr);
  EXPECT_EQ(msg.message, KP_WM_USER + 5);
  EXPECT_EQ(msg.wparam, 55u);
  uint32_t posted = 0;
  EXPECT_EQ(kp_thread_wait(poster, KP_INFINITE), KP_WAIT_OBJECT_0);
  EXPECT_EQ(kp_thread_exit_code(poster, &posted), 1);
  EXPECT_EQ(posted, 1u);
  kp_thread_close(poster);
}

TEST_F(WindowTest, QuitEndsTheLoopWithItsCode) {
  // The quit is queued before the loop starts, so the loop returns at once with the code 5 given
  // here.
  kp_post_quit_message(5);
  EXPECT_EQ(kp_run_message_loop(), 5);
}

// Only touched on the test thread, since OnTick runs from that thread's own loop.
std::vector<std::pair<uintptr_t, uint32_t>> g_ticks;
void KP_STDCALL OnTick(kp_window_t window, uint32_t message, uintptr_t id, uint32_t tick) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(message, KP_WM_TIMER);
  g_ticks.emplace_back(id, tick);
  // The third tick posts a quit; that is what ends kp_run_message_loop in the timer test.
  if (g_ticks.size() == 3) kp_post_quit_message(0);
}

TEST_F(WindowTest, ThreadTimerFiresThroughTheLoopUntilKilled) {
  g_ticks.clear();
  uint32_t start = kp_tick_count();
  // With a null window and id 0, the timer is given a new id, returned here, and its ticks reach
  // OnTick.
  uintptr_t id = kp_timer_set(nullptr, 0, 10, OnTick);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(kp_run_message_loop(), 0);
  ASSERT_EQ(g_ticks.size(), 3u);
  for (auto& t : g_ticks) EXPECT_EQ(t.first, id);
  // Three 10 ms periods make a nominal 30 ms; the check asks only for 25.
  EXPECT_GE(g_ticks[2].second - start, 25u) << "three periods of 10 ms";
  EXPECT_EQ(kp_timer_kill(nullptr, id), 1);
  // A second kill of the same id finds nothing and returns 0.
  EXPECT_EQ(kp_timer_kill(nullptr, id), 0);
  kp_msg_t msg;
  // -1 is the timed wait's answer when nothing arrives within the 40 ms.
  EXPECT_EQ(kp_get_message_timeout(&msg, 40), -1) << "no tick after the kill";
}

TEST_F(WindowTest, TimerIdsAreDistinctAndWindowTimersReachTheProcedure) {
  uintptr_t a = kp_timer_set(nullptr, 0, 1000, OnTick);
  uintptr_t b = kp_timer_set(nullptr, 0, 1000, OnTick);
  EXPECT_NE(a, b);
  // A timer with no window and no callback is refused, and kp_timer_set returns 0.
  EXPECT_EQ(kp_timer_set(nullptr, 0, 1000, nullptr), 0u);
  kp_timer_kill(nullptr, a);
  kp_timer_kill(nullptr, b);

  kp_window_t w = kp_window_create("static", "timer", Record);
  // A window timer returns the caller's id 77 unchanged. With no callback, each tick arrives as
  // KP_WM_TIMER with the id in wparam, which Record stores.
  EXPECT_EQ(kp_timer_set(w, 77, 10, nullptr), 77u);
  kp_msg_t msg;
  ASSERT_EQ(kp_get_message_timeout(&msg, 1000), 1);
  EXPECT_EQ(msg.message, KP_WM_TIMER);
  kp_dispatch_message(&msg);
  ASSERT_EQ(SeenSoFar().size(), 1u);
  EXPECT_EQ(SeenSoFar()[0].wparam, 77u);
  kp_window_destroy(w);  // its timers go with it
  // After the destroy, the 30 ms wait sees no further tick from the 10 ms timer.
  EXPECT_EQ(kp_get_message_timeout(&msg, 30), -1);
}

}  // namespace
}  // namespace korvo_test
