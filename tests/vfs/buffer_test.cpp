// buffer_test.cpp -- the buffer (256): Init, growth steps, size clamping, CreateBuffer.
#include "buffer.h"

#include <cstring>
#include <string>
#include <vector>

#include "korvo/vfs/buffer.h"
#include "vfs_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsBuffer;

class BufferTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    buffer_ = Make<IVfsBuffer>();
    ASSERT_NE(buffer_, nullptr);
  }
  void TearDown() override {
    buffer_.reset();
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    VfsTest::TearDown();
  }

  korvo::vfs::Owned<IVfsBuffer> buffer_;
};

TEST_F(BufferTest, InitTakesSizeAndCapacityWithinEachOther) {
  EXPECT_EQ(buffer_->GetComponentID(), 256u);
  EXPECT_EQ(buffer_->GetData(), nullptr);
  ASSERT_EQ(buffer_->Init(3, 10), 1);
  EXPECT_EQ(buffer_->GetSize(), 3);
  EXPECT_EQ(buffer_->GetCapacity(), 10);
  std::memset(buffer_->GetData(), 'a', 10);  // the whole capacity is ours

  // A size the block cannot hold, or negative numbers, keep what was there.
  uint8_t* before = buffer_->GetData();
  for (auto sc : std::vector<std::pair<int32_t, int32_t>>{{11, 10}, {-1, 10}, {0, -1}}) {
    SCOPED_TRACE(sc.first);
    EXPECT_EQ(buffer_->Init(sc.first, sc.second), 0);
    EXPECT_EQ(buffer_->GetData(), before);
    EXPECT_EQ(buffer_->GetSize(), 3);
    EXPECT_EQ(buffer_->GetCapacity(), 10);
  }

  // An empty buffer still has data to point at.
  ASSERT_EQ(buffer_->Init(0, 0), 1);
  EXPECT_NE(buffer_->GetData(), nullptr);
  EXPECT_EQ(buffer_->GetCapacity(), 0);
}

TEST_F(BufferTest, ReserveGrowsByDoublingThenByFourMebibytes) {
  const struct {
    int32_t capacity, n, expected;
  } cases[] = {
      {4, 3, 4},  // enough already
      {4, 4, 4},
      {4, 10, 20},  // doubled
      {2, 3, 6},
      {4, 0x400000, 0x800000},  // last doubling step
      {4, 0x400001, 0x800001},  // then 4 MiB more
      {4, 5000000, 9194304},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_EQ(buffer_->Init(2, c.capacity), 1);
    std::memcpy(buffer_->GetData(), "hi", 2);
    EXPECT_EQ(buffer_->Reserve(c.n), 1);
    EXPECT_EQ(buffer_->GetCapacity(), c.expected);
    EXPECT_EQ(buffer_->GetSize(), 2);
    EXPECT_EQ(std::memcmp(buffer_->GetData(), "hi", 2), 0);
    buffer_->GetData()[c.expected - 1] = 'z';  // the new room is usable
  }
}

TEST_F(BufferTest, ReserveNearTheTopStopsAtTheLargestStatableCapacity) {
  ASSERT_EQ(buffer_->Init(0, 4), 1);
  // n + 4 MiB would overflow: the block asked for is INT32_MAX bytes, which
  // the heap may or may not grant; either way the buffer stays coherent.
  int32_t ok = buffer_->Reserve(INT32_MAX - 1);
  if (ok) {
    EXPECT_EQ(buffer_->GetCapacity(), INT32_MAX);
  } else {
    EXPECT_EQ(buffer_->GetCapacity(), 4);
  }
  EXPECT_EQ(buffer_->Reserve(-5), 1);  // nothing to make room for
}

TEST_F(BufferTest, SetSizeClampsAndReportsFailure) {
  ASSERT_EQ(buffer_->Init(0, 8), 1);
  const struct {
    int32_t n, result, size;
  } cases[] = {{5, 1, 5}, {8, 1, 8}, {0, 1, 0}, {9, 0, 8}, {-1, 0, 0}, {INT32_MAX, 0, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(buffer_->SetSize(c.n), c.result);
    EXPECT_EQ(buffer_->GetSize(), c.size);
  }
}

TEST_F(BufferTest, CreateBufferGivesSizeEqualToCapacityOrReports) {
  CaptureSink own;
  korvo::vfs::Owned<IVfsBuffer> made(korvo::vfs::CreateBuffer(16, &own));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetSize(), 16);
  EXPECT_EQ(made->GetCapacity(), 16);
  made.reset();

  EXPECT_EQ(korvo::vfs::CreateBuffer(-1, &own), nullptr);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0);  // only the fixture's buffer is left
  control_->create = [](uint32_t, const char*) { return static_cast<korvo::IComponent*>(nullptr); };
  EXPECT_EQ(korvo::vfs::CreateBuffer(16, &own), nullptr);
  EXPECT_EQ(Shapes(own.lines), (std::vector<std::string>{ErrorShape("buffer", "buffer interface init failed"),
                                                         ErrorShape("buffer", "buffer interface create error")}));
}

TEST_F(BufferTest, ForeignComponentFromTheFactoryIsNotTakenForABuffer) {
  // A factory that answers with some other component: the caller would
  // treat it as a buffer, so it is given back instead.
  control_->create = [](uint32_t, const char*) { return korvo::CreateComponent(263, 0); };
  EXPECT_EQ(korvo::vfs::CreateBuffer(16, nullptr), nullptr);
}

}  // namespace
}  // namespace korvo_test
