// timer_test.cpp -- CInterval and CTimeout on the test thread's message loop.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "interval.h"
#include "timeout.h"
#include <algorithm>

#include "korvo/platform/process.h"
#include "korvo/platform/thread.h"
#include "korvo/platform/time.h"
#include "korvo/platform/window.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

using korvo::CInterval;
using korvo::CTimeout;

// A sink that counts calls and runs an optional action on each.
struct Sink : korvo::IIntervalEvent, korvo::ITimeoutEvent {
  // The parameter of each call and the thread it ran on, in the order the calls arrived.
  std::vector<uintptr_t> params;
  std::vector<uint32_t> threads;
  std::function<void()> action;
  // The reserved slot must not be reached; a call to it fails the running test.
  void KORVO_CALL IntervalEventReserved() override { ADD_FAILURE() << "slot 0 is never called"; }
  void KORVO_CALL TimeoutEventReserved() override { ADD_FAILURE() << "slot 0 is never called"; }
  void KORVO_CALL OnInterval(uintptr_t p) override { Hit(p); }
  void KORVO_CALL OnTimeout(uintptr_t p) override { Hit(p); }
  void Hit(uintptr_t p) {
    params.push_back(p);
    threads.push_back(kp_thread_id());
    if (action) action();
  }
};

// Runs the message loop until the predicate holds or the time is up.
template <class F>
bool LoopUntil(F done, uint32_t ms = 3000) {
  // Elapsed time uses unsigned subtraction, so a wrap of the tick counter still gives the right
  // difference. Each wait lasts at most 20 ms, so the predicate is checked at least that often,
  // and a timeout can overrun by about one wait. The function returns false when time runs out.
  uint32_t start = kp_tick_count();
  kp_msg_t msg;
  while (!done()) {
    if (kp_tick_count() - start > ms) return false;
    if (kp_get_message_timeout(&msg, 20) == 1) kp_dispatch_message(&msg);
  }
  return true;
}

// Runs the loop for a while, dispatching whatever comes.
void LoopFor(uint32_t ms) {
  // The predicate never holds, so this always runs for the full ms and dispatches whatever
  // arrives; the false result is dropped.
  LoopUntil([] { return false; }, ms);
}

class TimerTest : public RuntimeTest {
 protected:
  // Create returns the IComponent base; the two static_casts step down through IInterval (or
  // ITimeout) to the concrete class, so the pointer follows the class hierarchy.
  CInterval* NewInterval() { return static_cast<CInterval*>(static_cast<korvo::IInterval*>(Create(50))); }
  CTimeout* NewTimeout() { return static_cast<CTimeout*>(static_cast<korvo::ITimeout*>(Create(51))); }
};

TEST_F(TimerTest, IntervalCallsItsSinkEveryPeriodOnTheStartingThread) {
  CInterval* interval = NewInterval();
  Sink sink;
  // A return of 0 is expected here, and the parameter 0x1234 must come back unchanged on every
  // tick.
  EXPECT_EQ(interval->SetInterval(10, &sink, 0x1234, 9, nullptr), 0u);
  ASSERT_TRUE(LoopUntil([&] { return sink.params.size() >= 3; }));
  for (uintptr_t p : sink.params) EXPECT_EQ(p, 0x1234u);
  for (uint32_t t : sink.threads) EXPECT_EQ(t, kp_thread_id());
  interval->ClearInterval();
  // After the clear, a 40 ms loop spans four 10 ms periods, and the count must not grow.
  size_t seen = sink.params.size();
  LoopFor(40);
  EXPECT_EQ(sink.params.size(), seen) << "no tick after the clear";
  interval->Release(0);
}

TEST_F(TimerTest, ASecondStartReplacesTheFirstTimer) {
  CInterval* interval = NewInterval();
  Sink first, second;
  interval->SetInterval(10, &first, 1, 0, nullptr);
  // A second SetInterval stops the first timer and takes the next ID from the class counter, hence
  // first_id + 1.
  uint32_t first_id = interval->timer_id();
  interval->SetInterval(10, &second, 2, 0, nullptr);
  EXPECT_EQ(interval->timer_id(), first_id + 1) << "a new ID for the new timer";
  ASSERT_TRUE(LoopUntil([&] { return second.params.size() >= 2; }));
  EXPECT_TRUE(first.params.empty()) << "the first timer was stopped";
  interval->Release(0);
}

TEST_F(TimerTest, NullSinkOnlyClears) {
  CInterval* interval = NewInterval();
  Sink sink;
  interval->SetInterval(10, &sink, 1, 0, nullptr);
  // A null sink still returns 0, leaves the ID at kNoTimer and stops the timer that was running.
  EXPECT_EQ(interval->SetInterval(10, nullptr, 5, 0, nullptr), 0u);
  EXPECT_EQ(interval->timer_id(), CInterval::kNoTimer);
  LoopFor(40);
  EXPECT_TRUE(sink.params.empty());
  interval->Release(0);
}

TEST_F(TimerTest, CreatorIdIsTheCreatorsComponentId) {
  CTimeout* timeout = NewTimeout();
  Sink sink;
  korvo::IComponent* creator = Create(kTestThingId);
  timeout->SetTimeout(1000, &sink, 0, creator);
  // creator_id is the creator's component ID, 9001 for CTestThing; a null creator gives 0.
  EXPECT_EQ(timeout->creator_id(), 9001u);
  timeout->SetTimeout(1000, &sink, 0, nullptr);
  EXPECT_EQ(timeout->creator_id(), 0u);
  timeout->Release(0);
  creator->Release(0);
}

// Interval and timeout IDs come from separate counters. Starting t between a and b does not move
// the interval count, and restarting t advances only the timeout count.
TEST_F(TimerTest, IdsCountPerClassAcrossObjects) {
  CInterval* a = NewInterval();
  CInterval* b = NewInterval();
  CTimeout* t = NewTimeout();
  Sink sink;
  a->SetInterval(1000, &sink, 0, 0, nullptr);
  t->SetTimeout(1000, &sink, 0, nullptr);
  uint32_t timeout_id = t->timer_id();
  b->SetInterval(1000, &sink, 0, 0, nullptr);
  EXPECT_EQ(b->timer_id(), a->timer_id() + 1) << "timeouts do not take interval IDs";
  t->SetTimeout(1000, &sink, 0, nullptr);
  EXPECT_EQ(t->timer_id(), timeout_id + 1);
  a->Release(0);
  b->Release(0);
  t->Release(0);
}

TEST_F(TimerTest, TimeoutFiresOnceAndIsOverBeforeItsSinkRuns) {
  CTimeout* timeout = NewTimeout();
  Sink sink;
  // The action runs inside OnTimeout, so this checks that the ID is already kNoTimer before the
  // sink is called.
  sink.action = [&] { EXPECT_EQ(timeout->timer_id(), CTimeout::kNoTimer); };
  timeout->SetTimeout(10, &sink, 77, nullptr);
  ASSERT_TRUE(LoopUntil([&] { return !sink.params.empty(); }));
  // Another 40 ms with no second call shows that the timeout fired once, with parameter 77.
  LoopFor(40);
  EXPECT_EQ(sink.params, std::vector<uintptr_t>{77});
  timeout->Release(0);
}

TEST_F(TimerTest, TimeoutRestartedFromItsOwnSinkRunsAgain) {
  CTimeout* timeout = NewTimeout();
  Sink sink;
  sink.action = [&] {
    // Hit records the parameter before running the action, so size is 1 during the first call
    // only; that gives exactly one restart and the calls 1 then 2.
    if (sink.params.size() == 1) timeout->SetTimeout(10, &sink, 2, nullptr);
  };
  timeout->SetTimeout(10, &sink, 1, nullptr);
  ASSERT_TRUE(LoopUntil([&] { return sink.params.size() == 2; }));
  EXPECT_EQ(sink.params, (std::vector<uintptr_t>{1, 2}));
  timeout->Release(0);
}

// The sink itself releases the timeout, so the test does not call Release again. A 0 from
// KorvoDllCanUnloadNow inside the handler is taken to mean the object is still alive; a 1
// afterwards means it has been destroyed.
TEST_F(TimerTest, TimeoutReleasedInItsOwnSinkSurvivesUntilTheHandlerReturns) {
  CTimeout* timeout = NewTimeout();
  Sink sink;
  bool alive_inside = false;
  sink.action = [&] {
    timeout->Release(0);
    alive_inside = korvo::KorvoDllCanUnloadNow() == 0;
  };
  timeout->SetTimeout(10, &sink, 0, nullptr);
  ASSERT_TRUE(LoopUntil([&] { return !sink.params.empty(); }));
  EXPECT_TRUE(alive_inside);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1) << "destroyed once the handler returned";
}

TEST_F(TimerTest, IntervalReleasedInItsOwnSinkStopsCleanly) {
  CInterval* interval = NewInterval();
  Sink sink;
  sink.action = [&] { interval->Release(0); };
  interval->SetInterval(10, &sink, 0, 0, nullptr);
  ASSERT_TRUE(LoopUntil([&] { return !sink.params.empty(); }));
  LoopFor(40);
  // Released during its first tick, the interval gets no second tick within 40 ms and leaves
  // nothing alive.
  EXPECT_EQ(sink.params.size(), 1u);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(TimerTest, ReleaseStopsARunningTimer) {
  CInterval* interval = NewInterval();
  Sink sink;
  interval->SetInterval(10, &sink, 0, 0, nullptr);
  // Released before any tick was dispatched, the timer never reaches its sink.
  interval->Release(0);
  LoopFor(40);
  EXPECT_TRUE(sink.params.empty());
}

TEST(TimerDispatcher, RoutesOnlyRunningTimersToTheirCallbacks) {
  korvo::TimerDispatcher dispatcher;
  std::vector<uint32_t> keys;
  // The first Start has an empty callback and is ignored, so key 1 is first really started by the
  // next call.
  dispatcher.Start(1, 10, nullptr);  // an empty callback starts nothing
  dispatcher.Start(1, 10, [&](uint32_t key, uint32_t) { keys.push_back(key); });
  dispatcher.Start(2, 10, [&](uint32_t key, uint32_t) {
    keys.push_back(key);
    dispatcher.Stop(2);
  });
  dispatcher.Stop(3);  // unknown key: nothing to stop
  // Key 2 stops itself on its first call, so waiting for four entries means key 1 has ticked at
  // least three times. Stop(3) on an unknown key has no effect.
  ASSERT_TRUE(LoopUntil([&] { return keys.size() >= 4; }));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 2u), 1) << "stopped from inside its own callback";
  // Once key 1 is stopped, nothing arrives during the next 40 ms.
  dispatcher.Stop(1);
  size_t seen = keys.size();
  LoopFor(40);
  EXPECT_EQ(keys.size(), seen);
}

TEST(TimerDispatcher, TimersOfTwoThreadsReachTheirOwnCallbacks) {
  // Both threads' timers run at once; on Windows their platform IDs are alike.
  struct Side {
    uint32_t thread = 0;
    std::atomic<int> own{0};
    std::atomic<int> foreign{0};
  } sides[2];
  std::atomic<int> started{0};
  auto run = [&](Side& side) {
    side.thread = kp_thread_id();
    korvo::TimerDispatcher dispatcher;
    // Each side counts whether its callback ran on the thread that started the dispatcher.
    dispatcher.Start(1, 10, [&side](uint32_t, uint32_t) { ++(kp_thread_id() == side.thread ? side.own : side.foreign); });
    // Each thread waits until both have started their timers, so the two sets of timers are
    // running at the same time.
    ++started;
    while (started.load() < 2) kp_sleep(1);
    // The result is not checked here; after the joins, the test checks own for at least three
    // ticks and foreign for zero.
    LoopUntil([&] { return side.own.load() >= 3; });
    dispatcher.Stop(1);
  };
  std::thread first(run, std::ref(sides[0]));
  std::thread second(run, std::ref(sides[1]));
  first.join();
  second.join();
  for (const Side& side : sides) {
    EXPECT_GE(side.own.load(), 3);
    EXPECT_EQ(side.foreign.load(), 0) << "a callback ran on the other thread";
  }
}

}  // namespace
}  // namespace korvo_test
