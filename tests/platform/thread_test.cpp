// thread_test.cpp -- threads (suspend, resume, termination) and events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "korvo/platform/thread.h"
#include "korvo/platform/process.h"

namespace korvo_test {
namespace {

// Shared between the test and a CountUntilStopped thread. Both fields are atomic because the two
// threads touch them without a lock.
struct Counter {
  std::atomic<int> ticks{0};
  std::atomic<bool> stop{false};
};

// Counts roughly once per millisecond until stop is set, so a test can tell whether the thread is
// running by watching ticks.
uint32_t KP_STDCALL CountUntilStopped(void* arg) {
  auto* c = static_cast<Counter*>(arg);
  while (!c->stop.load()) {
    ++c->ticks;
    kp_sleep(1);
  }
  return 7;
}

uint32_t KP_STDCALL ReturnFortyTwo(void*) { return 42; }

// Waits until the predicate holds, at most a few seconds.
template <class F>
bool Eventually(F f) {
  // 5000 rounds of a one-millisecond sleep give the few seconds. The predicate is checked before
  // each sleep, so one that is already true returns at once.
  for (int i = 0; i < 5000; ++i) {
    if (f()) return true;
    kp_sleep(1);
  }
  return false;
}

TEST(Thread, RunsAndReportsItsExitCode) {
  uint32_t id = 0;
  kp_thread_t t = kp_thread_create(ReturnFortyTwo, nullptr, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, kp_thread_id());
  EXPECT_EQ(kp_thread_get_id(t), id);
  EXPECT_EQ(kp_thread_wait(t, KP_INFINITE), KP_WAIT_OBJECT_0);
  uint32_t code = 0;
  EXPECT_EQ(kp_thread_exit_code(t, &code), 1);
  EXPECT_EQ(code, 42u);
  // Once the thread has ended, suspending it fails with KP_SUSPEND_FAILED.
  EXPECT_EQ(kp_thread_suspend(t), KP_SUSPEND_FAILED) << "an ended thread";
  kp_thread_close(t);
}

TEST(Thread, CreatedSuspendedWaitsForResume) {
  Counter c;
  // The argument 1 creates the thread suspended, so no tick appears within 30 ms and a zero wait
  // times out. Resume returns the previous suspend count, 1.
  kp_thread_t t = kp_thread_create(CountUntilStopped, &c, 1, nullptr);
  ASSERT_NE(t, nullptr);
  kp_sleep(30);
  EXPECT_EQ(c.ticks.load(), 0);
  EXPECT_EQ(kp_thread_wait(t, 0), KP_WAIT_TIMEOUT);
  EXPECT_EQ(kp_thread_resume(t), 1u);
  EXPECT_TRUE(Eventually([&] { return c.ticks.load() > 0; }));
  c.stop = true;
  EXPECT_EQ(kp_thread_wait(t, 5000), KP_WAIT_OBJECT_0);
  kp_thread_close(t);
}

TEST(Thread, SuspendStopsARunningThreadUntilResumed) {
  Counter c;
  kp_thread_t t = kp_thread_create(CountUntilStopped, &c, 0, nullptr);
  ASSERT_TRUE(Eventually([&] { return c.ticks.load() > 0; }));
  // Suspend and resume return the count from before the call. The two suspends give 0 then 1, and
  // the resumes give 2, then 1, then 0 once the thread runs again.
  EXPECT_EQ(kp_thread_suspend(t), 0u);
  EXPECT_EQ(kp_thread_suspend(t), 1u) << "suspend counts";
  // The thread stands still once the suspend call has returned.
  int frozen = c.ticks.load();
  kp_sleep(50);
  EXPECT_EQ(c.ticks.load(), frozen);
  EXPECT_EQ(kp_thread_resume(t), 2u);
  kp_sleep(20);
  EXPECT_EQ(c.ticks.load(), frozen) << "still suspended once";
  EXPECT_EQ(kp_thread_resume(t), 1u);
  EXPECT_TRUE(Eventually([&] { return c.ticks.load() > frozen; }));
  EXPECT_EQ(kp_thread_resume(t), 0u) << "not suspended";
  c.stop = true;
  EXPECT_EQ(kp_thread_wait(t, 5000), KP_WAIT_OBJECT_0);
  kp_thread_close(t);
}

TEST(Thread, TerminateEndsAThreadThatNeverReturns) {
  Counter c;  // never told to stop
  kp_thread_t t = kp_thread_create(CountUntilStopped, &c, 0, nullptr);
  ASSERT_TRUE(Eventually([&] { return c.ticks.load() > 0; }));
  // The thread keeps running, so a 20 ms wait times out. The code 1 given to terminate becomes its
  // exit code, and ticks stop.
  EXPECT_EQ(kp_thread_wait(t, 20), KP_WAIT_TIMEOUT);
  EXPECT_EQ(kp_thread_terminate(t, 1), 1);
  EXPECT_EQ(kp_thread_wait(t, 0), KP_WAIT_OBJECT_0);
  uint32_t code = 0;
  EXPECT_EQ(kp_thread_exit_code(t, &code), 1);
  EXPECT_EQ(code, 1u);
  int after = c.ticks.load();
  kp_sleep(30);
  EXPECT_EQ(c.ticks.load(), after) << "it runs no more";
  kp_thread_close(t);
}

TEST(Thread, TerminateBeforeStartRunsNothing) {
  Counter c;
  // Terminated while still suspended, the thread never runs its function: ticks stays 0, and the
  // exit code is the 3 given to terminate.
  kp_thread_t t = kp_thread_create(CountUntilStopped, &c, 1, nullptr);
  EXPECT_EQ(kp_thread_terminate(t, 3), 1);
  EXPECT_EQ(kp_thread_wait(t, 5000), KP_WAIT_OBJECT_0);
  uint32_t code = 0;
  EXPECT_EQ(kp_thread_exit_code(t, &code), 1);
  EXPECT_EQ(code, 3u);
  kp_sleep(10);
  EXPECT_EQ(c.ticks.load(), 0);
  kp_thread_close(t);
}

TEST(Thread, TerminateRacingTheStartEndsTheThreadWithItsCode) {
  // Whether the thread got to run or not, it is gone with the code.
  for (uint32_t round = 0; round < 5; ++round) {
    // Created running, each thread may or may not have started before terminate. Either way its
    // exit code is 10 plus the round, so 10 to 14 across the five rounds.
    Counter c;
    kp_thread_t t = kp_thread_create(CountUntilStopped, &c, 0, nullptr);
    ASSERT_EQ(kp_thread_terminate(t, 10 + round), 1);
    ASSERT_EQ(kp_thread_wait(t, 5000), KP_WAIT_OBJECT_0);
    uint32_t code = 0;
    EXPECT_EQ(kp_thread_exit_code(t, &code), 1);
    EXPECT_EQ(code, 10 + round);
    kp_thread_close(t);
  }
}

TEST(Thread, PrioritiesAreCheckedAndKept) {
  // Created suspended, the thread cannot end before its priority is read and set, and 99 is
  // refused with 0. The thread is then resumed and waited on before it is closed.
  kp_thread_t t = kp_thread_create(ReturnFortyTwo, nullptr, 1, nullptr);
  EXPECT_EQ(kp_thread_get_priority(t), KP_THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(kp_thread_set_priority(t, KP_THREAD_PRIORITY_HIGHEST), 1);
  EXPECT_EQ(kp_thread_get_priority(t), KP_THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(kp_thread_set_priority(t, 99), 0);
  kp_thread_resume(t);
  kp_thread_wait(t, KP_INFINITE);
  kp_thread_close(t);
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
  // The arguments are manual reset, then initially set; here the event is manual and unset. A wait
  // times out until the event is set, then keeps passing until it is reset.
  kp_event_t e = kp_event_create(1, 0);
  EXPECT_EQ(kp_event_wait(e, 10), KP_WAIT_TIMEOUT);
  kp_event_set(e);
  EXPECT_EQ(kp_event_wait(e, 0), KP_WAIT_OBJECT_0);
  EXPECT_EQ(kp_event_wait(e, 0), KP_WAIT_OBJECT_0) << "stays set";
  kp_event_reset(e);
  EXPECT_EQ(kp_event_wait(e, 0), KP_WAIT_TIMEOUT);
  kp_event_close(e);
}

TEST(Event, AutoResetReleasesOneWaiter) {
  // Auto reset and initially set: the first wait passes and clears the event. A null event makes
  // the wait fail.
  kp_event_t e = kp_event_create(0, 1);
  EXPECT_EQ(kp_event_wait(e, 0), KP_WAIT_OBJECT_0);
  EXPECT_EQ(kp_event_wait(e, 0), KP_WAIT_TIMEOUT) << "reset by the wait";
  EXPECT_EQ(kp_event_wait(nullptr, 0), KP_WAIT_FAILED);
  kp_event_close(e);
}

TEST(Event, WakesAWaiterOnAnotherThread) {
  kp_event_t e = kp_event_create(0, 0);
  struct Ctx {
    kp_event_t e;
    std::atomic<uint32_t> result{99};
  } ctx{e};
  kp_thread_t t = kp_thread_create(
      [](void* p) KP_STDCALL -> uint32_t {
        auto* c = static_cast<Ctx*>(p);
        c->result = kp_event_wait(c->e, KP_INFINITE);
        return 0;
      },
      &ctx, 0, nullptr);
  // Whether or not the thread is already waiting when the event is set, its wait passes, because
  // an auto-reset event stays set until a wait takes it.
  kp_sleep(10);
  kp_event_set(e);
  // ctx lives in this stack frame, so the thread is waited on before the test returns and ctx goes
  // away.
  EXPECT_EQ(kp_thread_wait(t, 5000), KP_WAIT_OBJECT_0);
  EXPECT_EQ(ctx.result.load(), KP_WAIT_OBJECT_0);
  kp_thread_close(t);
  kp_event_close(e);
}

}  // namespace
}  // namespace korvo_test
