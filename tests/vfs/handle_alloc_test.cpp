// handle_alloc_test.cpp -- the handle allocator (261): order of handles, reuse, refused frees, threads.
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "handle_allocator.h"
#include "korvo/vfs/handle_allocator.h"
#include "vfs_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsHandleAllocator;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::VfsHandle;

// Gives each test a new allocator from the VfsTest factory helper. Teardown releases it before
// checking that the module can unload, since a live component would keep that check from returning
// 1.
class HandleAllocTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    alloc_ = Make<IVfsHandleAllocator>();
    ASSERT_NE(alloc_, nullptr);
  }
  void TearDown() override {
    alloc_.reset();
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    VfsTest::TearDown();
  }
  // Allocates n handles one after another and returns them in the order given, so tests can
  // compare exact sequences.
  std::vector<VfsHandle> Take(int n) {
    std::vector<VfsHandle> out;
    for (int i = 0; i < n; ++i) out.push_back(alloc_->AllocHandle());
    return out;
  }

  korvo::vfs::Owned<IVfsHandleAllocator> alloc_;
};

TEST_F(HandleAllocTest, NewAllocatorCountsUpFromZero) {
  EXPECT_EQ(alloc_->GetComponentID(), 261u);
  EXPECT_EQ(Take(4), (std::vector<VfsHandle>{0, 1, 2, 3}));
}

// Each case starts from 0, 1, 2 in use, applies its frees in order, then expects exactly the
// listed handles. For example, "last freed first" frees 0 then 1, gets back 1, then 0, then the
// fresh 3.
TEST_F(HandleAllocTest, ReuseFollowsTheFreeRules) {
  const struct {
    const char* what;
    std::vector<VfsHandle> frees;
    std::vector<VfsHandle> next;
  } cases[] = {
      {"highest freed lowers the mark", {2}, {2, 3}},
      {"lower freed comes from the free list", {1}, {1, 3}},
      {"last freed first", {0, 1}, {1, 0, 3}},
      {"mark lowered past a freed handle", {1, 2}, {1, 2, 3}},
      {"all freed, highest first", {2, 1, 0}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset clears the previous case's frees so every case starts from the same state.
    alloc_->Reset();
    ASSERT_EQ(Take(3), (std::vector<VfsHandle>{0, 1, 2}));
    for (VfsHandle h : c.frees) alloc_->FreeHandle(h);
    EXPECT_EQ(Take(static_cast<int>(c.next.size())), c.next);
  }
  // Every free here names a handle in use, so nothing may be reported.
  EXPECT_TRUE(sink_.lines.empty());
}

// Five refused frees each report one parameter error, including the second free of 0. Afterwards 0
// is handed out once only, then counting resumes at 3.
TEST_F(HandleAllocTest, FreesOfHandlesNotInUseAreRefusedAndNeverHandedOutTwice) {
  ASSERT_EQ(Take(3), (std::vector<VfsHandle>{0, 1, 2}));
  alloc_->FreeHandle(0);
  // Not in use: invalid, negative, never handed out, already free.
  for (VfsHandle h : {kInvalidHandle, -7, 3, 100, 0}) alloc_->FreeHandle(h);
  EXPECT_EQ(Reported(), std::vector<std::string>(5, ErrorShape("handlealloc", "param error!")));
  // Only the one real free counts: 0 once, then fresh handles.
  EXPECT_EQ(Take(3), (std::vector<VfsHandle>{0, 3, 4}));
}

TEST_F(HandleAllocTest, ResetForgetsEverything) {
  // Handle 1 is freed before the reset, yet the reset makes counting restart at 0 rather than
  // reusing 1 first.
  Take(5);
  alloc_->FreeHandle(1);
  alloc_->Reset();
  EXPECT_EQ(Take(2), (std::vector<VfsHandle>{0, 1}));
  alloc_->FreeHandle(3);  // handed out before the reset only
  EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("handlealloc", "param error!")});
}

// Each round frees a and keeps b, so freed handles circulate between threads. The 8000 kept
// handles are never freed, so any duplicate among them would mean one handle was given out twice.
TEST_F(HandleAllocTest, ThreadsGetDistinctHandles) {
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::vector<VfsHandle>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &kept] {
      for (int i = 0; i < kRounds; ++i) {
        VfsHandle a = alloc_->AllocHandle();
        VfsHandle b = alloc_->AllocHandle();
        alloc_->FreeHandle(a);  // churn through the free list
        kept[t].push_back(b);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<VfsHandle> all;
  for (const auto& k : kept) all.insert(k.begin(), k.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
  EXPECT_EQ(all.count(kInvalidHandle), 0u);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(HandleAllocTest, CreationGoesThroughTheFactory) {
  CaptureSink own;
  korvo::vfs::Owned<IVfsHandleAllocator> made(korvo::vfs::CreateHandleAllocator(&own));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(control_->requests.back().first, 261u);
  EXPECT_EQ(made->AllocHandle(), 0);
  made.reset();
  EXPECT_TRUE(own.lines.empty());

  // The create hook now yields null, so the factory must return null and report exactly one
  // creation error to the sink it was given.
  control_->create = [](uint32_t, const char*) { return static_cast<korvo::IComponent*>(nullptr); };
  EXPECT_EQ(korvo::vfs::CreateHandleAllocator(&own), nullptr);
  EXPECT_EQ(Shapes(own.lines),
            std::vector<std::string>{ErrorShape("handlealloc", "handle alloc interface create error!")});
}

}  // namespace
}  // namespace korvo_test
