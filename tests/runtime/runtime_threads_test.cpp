// runtime_threads_test.cpp -- the library lock and the allocator's lock under
// several threads at once.
#include <thread>
#include <vector>

#include "korvo/memory_allocator.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

// Runs the library lock and the allocator lock from four threads at once. Here, each thread
// creates and releases 200 components, and the final counters show nothing was lost. In the second
// test, four threads allocate and free 500 blocks each through one shared allocator (ID 3), and
// its final release must not report a leak.
TEST_F(RuntimeTest, ThreadsCreateAndReleaseComponentsConcurrently) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i) {
        korvo::IComponent* c = Create(kTestThingId, static_cast<uint32_t>(i));
        ASSERT_NE(c, nullptr);
        c->Release(0);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Four threads times 200 components gives 800 destroyed objects.
  EXPECT_EQ(Counters().destroyed, 800);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(RuntimeTest, ThreadsShareTheAllocator) {
  auto* allocator = static_cast<korvo::IMemoryAllocator*>(Create(3));
  ASSERT_NE(allocator, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([allocator, t] {
      std::vector<void*> blocks;
      // Block sizes cycle from 16 to 22 bytes, and each block is tagged with the thread's index.
      for (int i = 0; i < 500; ++i) blocks.push_back(allocator->Alloc(static_cast<uint32_t>(t), 16 + i % 7));
      for (void* b : blocks) EXPECT_EQ(allocator->Free(b), 1);
    });
  }
  for (auto& t : threads) t.join();
  // Error logging is switched on so that a leak report from the allocator's release would be
  // captured.
  control_->debug_mask = korvo::kLogError;
  allocator->Release(1);
  EXPECT_EQ(debug_.joined().find("Detect memory leak"), std::string::npos) << "every block was freed";
}

}  // namespace
}  // namespace korvo_test
