// memory_allocator_test.cpp -- the tracking allocator and its leak report.
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/memory_allocator.h"
#include "korvo/platform/process.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

using korvo::IMemoryAllocator;

// Each test gets the allocator singleton, component 3, with errors logged to the debug output.
// Creation messages are cleared so each test sees only its own.
class AllocatorTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    control_->debug_mask = korvo::kLogError;
    allocator_ = static_cast<IMemoryAllocator*>(Create(3));
    ASSERT_NE(allocator_, nullptr);
    debug_.clear();
  }
  void TearDown() override {
    // Release(1) finalizes the allocator. A test that finalizes it itself sets allocator_ to null
    // or to a new one, so it is not released twice.
    if (allocator_) allocator_->Release(1);
    RuntimeTest::TearDown();
  }
  // The expected debug line for an error from module 3 on this thread.
  std::string Line(const std::string& text) {
    return "[T" + std::to_string(kp_thread_id()) + "][M3][Error]" + text + "\n";
  }
  // Formats a pointer with the platform's pointer format, as the allocator's error text does.
  static std::string Hex(const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, KP_PRIPTR, KP_PTRARG(p));
    return buf;
  }
  IMemoryAllocator* allocator_ = nullptr;
};

TEST_F(AllocatorTest, IsASingletonRegisteredWithTheFactory) {
  EXPECT_EQ(Create(3), allocator_);
  EXPECT_EQ(allocator_->GetComponentID(), 3u);
  bool registered = false;
  for (auto& s : control_->singletons) registered |= s.first == 3 && s.second == allocator_;
  EXPECT_TRUE(registered);
}

// A size of zero gets null and no error.
TEST_F(AllocatorTest, ZeroBytesGiveNullSilently) {
  EXPECT_EQ(allocator_->Alloc(1, 0), nullptr);
  EXPECT_TRUE(debug_.texts().empty());
}

TEST_F(AllocatorTest, BlocksAreUsableAndFreedOnce) {
  auto* block = static_cast<unsigned char*>(allocator_->Alloc(7, 100));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i);  // exactly 100 bytes, no header
  EXPECT_EQ(allocator_->Free(block), 1);
  // The second free returns 0 and logs the pointer as not allocated here. Free(nullptr) returns 1
  // without logging.
  EXPECT_EQ(allocator_->Free(block), 0);
  EXPECT_EQ(debug_.texts(),
            std::vector<std::string>{Line("Try to free memory not alloced by me. pMemory=0x" + Hex(block))});
  EXPECT_EQ(allocator_->Free(nullptr), 1);
}

// A pointer the allocator never gave out is refused and its memory left as it was.
TEST_F(AllocatorTest, ForeignPointerIsLeftAlone) {
  int local = 5;
  EXPECT_EQ(allocator_->Free(&local), 0);
  EXPECT_EQ(local, 5);
}

// Release(0) leaves the singleton working, and no message is written.
TEST_F(AllocatorTest, ReleaseWithForceZeroLeavesItWorking) {
  void* block = allocator_->Alloc(1, 8);
  allocator_->Release(0);
  EXPECT_EQ(allocator_->Free(block), 1);
  EXPECT_TRUE(debug_.texts().empty());
}

// Release(1) lists the blocks still outstanding, sorted by address, between separator lines; the
// freed block is left out. Creators print as eight hex digits (0x32 becomes 00000032), and
// locations as %08zx.
TEST_F(AllocatorTest, FinalizationReportsOutstandingBlocksInAddressOrder) {
  void* a = allocator_->Alloc(0x1425, 64);
  void* b = allocator_->Alloc(0x32, 16);
  void* freed = allocator_->Alloc(0x32, 8);
  allocator_->Free(freed);
  allocator_->Release(1);
  allocator_ = nullptr;

  const char* sep = "=====================================================================";
  void* low = a < b ? a : b;
  void* high = a < b ? b : a;
  auto record = [&](void* p) {
    return Line(std::string("Creator:0x") + (p == a ? "00001425 Size:64" : "00000032 Size:16") + " Location:0x" +
                [&] {
                  char buf[64];
                  std::snprintf(buf, sizeof buf, "%08zx", reinterpret_cast<size_t>(p));
                  return std::string(buf);
                }());
  };
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{Line(sep), Line("Detect memory leak, block count = 2"),
                                                      record(low), record(high), Line(sep)}));
  std::free(a);  // left outstanding by the allocator on purpose
  std::free(b);
}

// After finalization, Create(3) makes a fresh, working allocator, which TearDown then releases.
TEST_F(AllocatorTest, AfterFinalizationANewAllocatorIsMade) {
  allocator_->Release(1);
  allocator_ = static_cast<IMemoryAllocator*>(Create(3));
  ASSERT_NE(allocator_, nullptr);
  void* block = allocator_->Alloc(1, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(allocator_->Free(block), 1);
}

}  // namespace
}  // namespace korvo_test
