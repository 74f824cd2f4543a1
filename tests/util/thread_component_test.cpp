// thread_component_test.cpp -- the thread component (132): hooks, stop with a
// time limit and forced termination, suspension, and releases from inside.
#include <atomic>
#include <functional>
#include <string>

#include "korvo/platform/thread.h"
#include "korvo/thread.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

using korvo::IThread;

// Hooks whose run behaviour each test chooses; counts what was called.
struct Hooks : korvo::IThreadEvent {
  // The hooks run on the worker thread while the test reads these counters, hence the atomics.
  std::atomic<int> entries{0}, runs{0}, exits{0};
  // By default the run hook returns 0, which ends the thread after one run.
  std::function<int32_t()> run = [] { return 0; };
  void KORVO_CALL ThreadEventReserved() override { ADD_FAILURE() << "slot 0 is never called"; }
  void KORVO_CALL OnEntry() override { ++entries; }
  int32_t KORVO_CALL OnRun() override {
    ++runs;
    return run();
  }
  void KORVO_CALL OnExit() override { ++exits; }
};

template <class F>
bool Eventually(F f, int ms = 5000) {
  // Polls f about once a millisecond, up to ms times, then tries one last time. It returns as soon
  // as f holds, so a passing test does not wait out the limit.
  for (int i = 0; i < ms; ++i) {
    if (f()) return true;
    kp_sleep(1);
  }
  return f();
}

class ThreadComponentTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // The mask is set before creation so the component's trace lines, such as the create, entry
    // and exit messages, reach debug_.
    control_->debug_mask = korvo::kLogTrace;
    thread_ = static_cast<IThread*>(Create(IThread::kComponentId));
    ASSERT_NE(thread_, nullptr);
  }
  // Searches all captured lines joined together, so a message counts no matter when it was logged.
  bool Logged(const std::string& text) { return debug_.joined().find(text) != std::string::npos; }
  IThread* thread_ = nullptr;
};

TEST_F(ThreadComponentTest, RunHookReturningZeroEndsTheThread) {
  Hooks hooks;
  EXPECT_EQ(thread_->GetThreadID(), 0u) << "before the first start";
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  EXPECT_NE(thread_->GetThreadID(), 0u);
  ASSERT_TRUE(Eventually([&] { return hooks.exits == 1; }));
  EXPECT_EQ(hooks.entries, 1);
  EXPECT_EQ(hooks.runs, 1);
  // A thread that ended by itself still counts as stopped once, because its handle remains to be
  // closed.
  EXPECT_EQ(thread_->Stop(1000), 1) << "the handle is still there to close";
  EXPECT_EQ(thread_->Stop(1000), 0) << "nothing left to stop";
  char created[64];
  // The expected text gives the id in uppercase hex and uses the spelling the component writes.
  std::snprintf(created, sizeof created, "Thread:0x%X Create Successs...\n", thread_->GetThreadID());
  EXPECT_TRUE(Logged(created)) << debug_.joined();
  EXPECT_TRUE(Logged("Entry....\n"));
  EXPECT_TRUE(Logged("Exit ...\n"));
  // The fixture has no TearDown, so each test releases thread_ itself.
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, WaitStopReturnsAtOnceWhenAStopIsAsked) {
  Hooks hooks;
  std::atomic<int32_t> waited{-1};
  hooks.run = [&] {
    // WaitStop returns 0 once a stop is requested, and the hook's 0 then ends the loop. A return
    // of 1, a timeout, would keep it running.
    waited = thread_->WaitStop(10000);
    return waited.load() ? 1 : 0;
  };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return hooks.runs >= 1; }));
  EXPECT_EQ(thread_->Stop(5000), 1);
  EXPECT_EQ(waited.load(), 0) << "the wait saw the stop request";
  EXPECT_EQ(hooks.exits, 1);
  EXPECT_FALSE(Logged("TIME OUT"));
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, WaitStopTimesOutWithoutAStopRequest) {
  Hooks hooks;
  std::atomic<int32_t> waited{-1};
  hooks.run = [&] {
    // With no stop requested, the 20 ms wait times out with 1. The hook returns 0 anyway, so the
    // thread exits.
    waited = thread_->WaitStop(20);
    return 0;
  };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return hooks.exits == 1; }));
  EXPECT_EQ(waited.load(), 1);
  EXPECT_EQ(thread_->WaitStop(0), 0) << "no body runs any more";
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, AHookThatNeverReturnsIsTerminatedAfterTheLimit) {
  Hooks hooks;
  std::atomic<bool> inside{false};
  hooks.run = [&] {
    inside = true;
    for (;;) kp_sleep(1);  // ignores every stop request
    return 1;
  };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return inside.load(); }));
  // The hook never checks for a stop, so Stop gives up after 100 ms, terminates the thread and
  // still returns 1. A terminated thread never reaches OnExit.
  EXPECT_EQ(thread_->Stop(100), 1);
  EXPECT_TRUE(Logged("ERROR: TIME OUT, TerminateThread 0x")) << debug_.joined();
  EXPECT_EQ(hooks.exits, 0) << "a terminated thread runs no hook";
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, SecondStartWithoutStopFails) {
  Hooks hooks;
  // The hook blocks until a stop is requested, and WaitStop's 0 then ends the thread.
  hooks.run = [&] { return thread_->WaitStop(KP_INFINITE); };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  EXPECT_EQ(thread_->Start(&hooks, 0), 0);
  EXPECT_TRUE(Logged("The Thread Start Already.....\n"));
  EXPECT_EQ(thread_->Stop(5000), 1);
  EXPECT_EQ(thread_->Start(&hooks, 0), 1) << "a stopped worker can start again";
  EXPECT_EQ(thread_->Stop(5000), 1);
  // OnEntry runs once per start.
  EXPECT_EQ(hooks.entries, 2);
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, StopFromInsideAHookIsRefused) {
  Hooks hooks;
  std::atomic<int32_t> result{-1};
  hooks.run = [&] {
    // The stop is attempted only once, from inside the hook. It is refused and logged, and the
    // thread goes on waiting until the test's own Stop.
    if (result.load() == -1) result = thread_->Stop(1000);
    return thread_->WaitStop(KP_INFINITE);
  };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return result.load() != -1; }));
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(Logged("*** ERROR  *** Termianl Thread By MySelf ****\n"));
  EXPECT_EQ(hooks.exits, 0) << "the thread keeps running";
  EXPECT_EQ(thread_->Stop(5000), 1);
  EXPECT_EQ(hooks.exits, 1);
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, StartSuspendedRunsOnlyAfterResume) {
  Hooks hooks;
  // A second argument of 1 starts the thread suspended. The 50 ms sleep gives an unsuspended
  // thread time to enter.
  ASSERT_EQ(thread_->Start(&hooks, 1), 1);
  kp_sleep(50);
  EXPECT_EQ(hooks.entries, 0) << "suspended right after it was started";
  EXPECT_EQ(thread_->Resume(), 1);
  ASSERT_TRUE(Eventually([&] { return hooks.exits == 1; }));
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, ReleasedFromItsOwnHookEndsWithoutWaitingForItself) {
  Hooks hooks;
  hooks.run = [&] {
    // Releasing from inside the hook does not wait for this thread. The exit hook still runs, and
    // the library can unload only after the worker has finished, hence the polling.
    thread_->Release(0);
    return 1;  // the stop request ends the loop anyway
  };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return hooks.exits == 1; }));
  EXPECT_TRUE(Logged("*** ERROR  *** Release Thread By MySelf ****\n"));
  EXPECT_EQ(hooks.runs, 1);
  EXPECT_TRUE(Eventually([] { return korvo::KorvoDllCanUnloadNow() == 1; }));
}

TEST_F(ThreadComponentTest, ReleaseStopsARunningThread) {
  Hooks hooks;
  hooks.run = [&] { return thread_->WaitStop(KP_INFINITE); };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  ASSERT_TRUE(Eventually([&] { return hooks.runs >= 1; }));
  // Release from the test thread stops the waiting hook and waits for the thread, so the exit
  // count is already 1 once it returns.
  thread_->Release(0);
  EXPECT_EQ(hooks.exits, 1) << "finalization waited for the thread";
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(ThreadComponentTest, PrioritiesAndSuspensionNeedARunningThread) {
  // Before any start, Suspend, Resume, SetPriority and Stop return 0, and Stop logs id 0x0.
  EXPECT_EQ(thread_->Suspend(), 0);
  EXPECT_EQ(thread_->Resume(), 0);
  EXPECT_EQ(thread_->SetPriority(KP_THREAD_PRIORITY_HIGHEST), 0);
  EXPECT_EQ(thread_->Stop(100), 0);
  EXPECT_TRUE(Logged("Try Stop Thread:0x0 ...\n"));
  Hooks hooks;
  hooks.run = [&] { return thread_->WaitStop(KP_INFINITE); };
  ASSERT_EQ(thread_->Start(&hooks, 0), 1);
  EXPECT_EQ(thread_->GetPriority(), KP_THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(thread_->SetPriority(KP_THREAD_PRIORITY_HIGHEST), 1);
  EXPECT_EQ(thread_->GetPriority(), KP_THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(thread_->Suspend(), 1);
  EXPECT_EQ(thread_->Resume(), 1);
  EXPECT_EQ(thread_->Stop(5000), 1);
  // After a stop, Start refuses a null callback.
  EXPECT_EQ(thread_->Start(nullptr, 0), 0) << "a null callback is refused";
  thread_->Release(0);
}

TEST_F(ThreadComponentTest, HookSlotsSitBehindGetRegistryPath) {
  // Slot 18 is OnThreadEntry, slot 19 OnThreadRun: called by index, as a
  // separately compiled caller would.
  using EntryFn = void(KORVO_CALL*)(void*);
  using RunFn = int32_t(KORVO_CALL*)(void*);
  // Reads the object's first word as its table of function pointers and calls the entries by
  // index, passing thread_ as the object. Before any start, the entry logs id 0x0 and the run slot
  // returns 0.
  void** table = *reinterpret_cast<void***>(thread_);
  reinterpret_cast<EntryFn>(table[18])(thread_);
  EXPECT_TRUE(Logged("Thread 0x0 Entry....\n")) << debug_.joined();
  EXPECT_EQ(reinterpret_cast<RunFn>(table[19])(thread_), 0) << "no callback yet";
  thread_->Release(0);
}

}  // namespace
}  // namespace korvo_test
