// file_system_manager_threads_test.cpp -- the file system manager opened, read and closed by several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "korvo/vfs/file_system_manager.h"
#include "manager_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

// Each thread makes kRounds × kFiles = 40 × 24 = 960 opens, so all six threads make 5760 together.
constexpr int kFiles = 24;
constexpr int kThreads = 6;
constexpr int kRounds = 40;

// The text names both the source and the index, for example Content("pack", 3) gives "pack file
// 3", so a buffer from the wrong file or the wrong source is caught.
std::string Content(const char* where, int i) { return std::string(where) + " file " + std::to_string(i); }

class ManagerThreadsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Local files are named localN and pack entries packedN, so no name exists in both sources and
    // the pack-first order cannot change which one answers.
    std::vector<std::pair<std::string, std::string>> packed;
    for (int i = 0; i < kFiles; ++i) {
      dir_.Write("d/local" + std::to_string(i) + ".txt", Content("local", i));
      packed.emplace_back("packed" + std::to_string(i) + ".txt", Content("pack", i));
    }
    const std::string pack = MakePack("p.vfs", packed);
    ASSERT_NE(manager_->Mount((dir_ / "d").c_str(), ""), kInvalidHandle);
    ASSERT_NE(manager_->Mount(pack.c_str(), ""), kInvalidHandle);
  }

  // Every thread opens every file in its own order, checks the content
  // while holding it and closes it; some files are held by several threads
  // at once, so cache hits, last closes and reloads interleave.
  void Hammer(int limit) {
    // Both limits get the same value, so a limit of 0 keeps nothing cached once the last close is
    // done.
    manager_->SetCacheLimits(limit, limit);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t, &failures] {
        for (int round = 0; round < kRounds; ++round) {
          for (int k = 0; k < kFiles; ++k) {
            // Since 7 and 24 share no factor, each thread visits every index once per round,
            // starting at a different place; for t = 1 and round 0, k = 0 gives 5 and k = 1 gives
            // 12.
            const int i = (k * 7 + t * 5 + round) % kFiles;
            // The parity of i + t + round picks the source, so the same index is local for one
            // thread and packed for another; for i = 5, t = 1 and round 0 it is local5.txt.
            const bool local = (i + t + round) % 2 == 0;
            const std::string name = (local ? "local" : "packed") + std::to_string(i) + ".txt";
            const VfsHandle file = manager_->OpenFile(name.c_str(), 0);
            // A failed open is counted and skipped, and there is no handle to close.
            if (file == kInvalidHandle) {
              ++failures;
              continue;
            }
            if (Text(manager_->GetFileBuffer(file)) != Content(local ? "local" : "pack", i)) ++failures;
            manager_->CloseFile(file);
          }
        }
      });
    }
    // The threads capture failures by reference, so all of them must be joined before it is read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
  }
};

TEST_F(ManagerThreadsTest, OpenReadCloseWithoutCache) { Hammer(0); }

TEST_F(ManagerThreadsTest, OpenReadCloseWithCache) { Hammer(1 << 20); }

TEST_F(ManagerThreadsTest, SearchesAndRootsBesideOpens) {
  std::atomic<bool> stop{false};
  std::thread opener([this, &stop] {
    while (!stop.load()) {
      const VfsHandle file = manager_->OpenFile("packed3.txt", 0);
      if (file != kInvalidHandle) manager_->CloseFile(file);
    }
  });
  for (int round = 0; round < 30; ++round) {
    const VfsHandle root = manager_->OpenRoot(dir_.path().c_str(), kOpenReadOnly);
    ASSERT_NE(root, kInvalidHandle);
    const VfsHandle find = manager_->FindFirst(root, "d", 0);
    ASSERT_NE(find, kInvalidHandle);
    // FindFirst already stands on the first entry, so the count starts at 1.
    int found = 1;
    while (manager_->FindNext(find)) ++found;
    // A search that is not recursive in d sees exactly the kFiles local files.
    EXPECT_EQ(found, kFiles);
    EXPECT_EQ(manager_->FindClose(find), 1);
    EXPECT_EQ(manager_->CloseRoot(root), 1);
  }
  // The opener thread captures stop by reference and checks it on every loop, so it must be joined
  // before stop goes out of scope.
  stop.store(true);
  opener.join();
}

}  // namespace
}  // namespace korvo_test
