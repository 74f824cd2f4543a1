// zlib_filter_test.cpp -- the zlib filter (262): round trips, the stored form, bounds and hostile input.
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "buffer.h"
#include "zlib_filter.h"
#include "korvo/vfs/filter.h"
#include "vfs_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IRWFilter;
using korvo::vfs::IVfsBuffer;

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class ZlibFilterTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    filter_.reset(korvo::vfs::CreateZlibFilter(&sink_));
    ASSERT_NE(filter_, nullptr);
  }
  void TearDown() override {
    buffers_.clear();
    filter_.reset();
    // Everything, the filter included, was a recorded live component.
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    EXPECT_EQ(debug_.joined().find("not exist"), std::string::npos);
    VfsTest::TearDown();
  }

  // A buffer of capacity bytes holding content (size = content's length).
  IVfsBuffer* Buffer(const std::string& content, int32_t capacity) {
    buffers_.emplace_back(korvo::vfs::CreateBuffer(capacity, nullptr));
    IVfsBuffer* b = buffers_.back().get();
    EXPECT_NE(b, nullptr);
    std::memcpy(b->GetData(), content.data(), content.size());
    b->SetSize(static_cast<int32_t>(content.size()));
    return b;
  }
  static std::string Content(IVfsBuffer* b) {
    return std::string(reinterpret_cast<const char*>(b->GetData()), static_cast<size_t>(b->GetSize()));
  }
  // Saves content as the pack file system does: output sized by the bound.
  std::string Save(const std::string& content) {
    IVfsBuffer* in = Buffer(content, static_cast<int32_t>(content.size()));
    IVfsBuffer* out = Buffer("", filter_->GetSaveBound(in));
    int32_t n = filter_->PreSave(in, out);
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, out->GetSize());
    return Content(out);
  }

  korvo::vfs::Owned<IRWFilter> filter_;
  std::vector<korvo::vfs::Owned<IVfsBuffer>> buffers_;
};

TEST_F(ZlibFilterTest, RoundTripsThroughTheStoredZlibStream) {
  EXPECT_EQ(filter_->GetComponentID(), 262u);
  const std::string cases[] = {
      "x", "hello hello hello hello", std::string(100000, 'a'), RandomBytes(70000, 1), RandomBytes(1, 2),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content.size());
    std::string stored = Save(content);
    // The stored form is exactly zlib's single-call compression.
    std::vector<Bytef> expected(compressBound(content.size()));
    uLongf n = expected.size();
    ASSERT_EQ(compress(expected.data(), &n, reinterpret_cast<const Bytef*>(content.data()), content.size()), Z_OK);
    EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(expected.data()), n));

    IVfsBuffer* in = Buffer(stored, static_cast<int32_t>(stored.size()));
    IVfsBuffer* out = Buffer("", static_cast<int32_t>(content.size()));  // the decoded size from the FDT
    EXPECT_EQ(filter_->PostLoad(in, out), static_cast<int32_t>(content.size()));
    EXPECT_EQ(Content(out), content);
  }
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(ZlibFilterTest, EmptyInputIsTheEightByteStreamOfNothing) {
  IVfsBuffer* empty = Buffer("", 0);
  // Debian's zlib states 13 where the format's first zlib stated 11; the
  // bound only sizes a scratch buffer.
  EXPECT_EQ(filter_->GetSaveBound(empty), static_cast<int32_t>(compressBound(0)));
  EXPECT_GE(filter_->GetSaveBound(empty), 11);
  EXPECT_EQ(Save(""), std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  EXPECT_EQ(filter_->GetSaveBound(nullptr), 0);
}

TEST_F(ZlibFilterTest, SaveBoundHoldsTheWorstCaseOfTheLinkedZlib) {
  // Incompressible content just past two deflate blocks needs more room
  // than the first zlib's formula, size + size/4096 + size/16384 + 11.
  for (size_t n : {32767u, 65535u, 200000u}) {
    SCOPED_TRACE(n);
    std::string content = RandomBytes(n, static_cast<uint32_t>(n));
    IVfsBuffer* in = Buffer(content, static_cast<int32_t>(n));
    int32_t bound = filter_->GetSaveBound(in);
    EXPECT_GE(bound, static_cast<int32_t>(n + (n >> 12) + (n >> 14) + 11));
    IVfsBuffer* out = Buffer("", bound);
    EXPECT_GT(filter_->PreSave(in, out), 0);
  }
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(ZlibFilterTest, FailuresReportAndLeaveTheOutputSizeAlone) {
  const std::string content = RandomBytes(5000, 3);
  const std::string stored = Save(content);
  std::string corrupt = stored;
  corrupt[stored.size() / 2] ^= 0x55;
  std::string bad_check = stored;
  bad_check.back() ^= 1;  // Adler-32 of the content
  const struct {
    const char* what;
    std::string in;
    int32_t capacity;
  } cases[] = {
      {"output one byte too small", stored, static_cast<int32_t>(content.size()) - 1},
      {"corrupt data", corrupt, 8000},
      {"wrong checksum", bad_check, 8000},
      {"stream cut short", stored.substr(0, stored.size() - 10), 8000},
      {"not a zlib stream", "plain text, not compressed", 8000},
      {"nothing at all", "", 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sink_.lines.clear();
    IVfsBuffer* in = Buffer(c.in, static_cast<int32_t>(c.in.size()));
    IVfsBuffer* out = Buffer("keep", c.capacity);
    EXPECT_EQ(filter_->PostLoad(in, out), 0);
    EXPECT_EQ(out->GetSize(), 4);  // its bytes are scratch now, its size is not
    EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("zlibfilter", "RWFilter PostLoad error!")});
  }

  sink_.lines.clear();
  IVfsBuffer* in = Buffer(content, static_cast<int32_t>(content.size()));
  IVfsBuffer* small = Buffer("keep", 100);  // random bytes do not shrink
  EXPECT_EQ(filter_->PreSave(in, small), 0);
  EXPECT_EQ(small->GetSize(), 4);
  EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("zlibfilter", "RWFilter PreSave error!")});
}

TEST_F(ZlibFilterTest, MissingOrSharedBuffersAreParamErrors) {
  IVfsBuffer* b = Buffer("abc", 100);
  EXPECT_EQ(filter_->PreSave(nullptr, b), 0);
  EXPECT_EQ(filter_->PreSave(b, nullptr), 0);
  EXPECT_EQ(filter_->PostLoad(nullptr, b), 0);
  EXPECT_EQ(filter_->PostLoad(b, nullptr), 0);
  EXPECT_EQ(filter_->PreSave(b, b), 0);  // would overwrite its own input
  EXPECT_EQ(Reported(), std::vector<std::string>(5, ErrorShape("zlibfilter", "param error!")));
  EXPECT_EQ(Content(b), "abc");
}

TEST_F(ZlibFilterTest, RegistryRouteHasNoSink) {
  const korvo::vfs::Owned<IRWFilter> plain = Make<IRWFilter>();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->PreSave(nullptr, nullptr), 0);
  EXPECT_TRUE(sink_.lines.empty());
}

// Arbitrary bytes decoded into outputs of many sizes: the sanitizer build
// sees any access outside the buffers, and the output keeps its guard.
TEST_F(ZlibFilterTest, ArbitraryBytesNeverLeaveTheBuffers) {
  std::mt19937 gen(12345);
  const std::string valid = Save(RandomBytes(3000, 9) + std::string(3000, 'q'));
  for (int round = 0; round < 600; ++round) {
    std::string in;
    if (round % 3 == 0) {
      in = RandomBytes(gen() % 300, gen());
    } else {
      in = valid;  // a real stream with a few bytes changed or cut
      for (int k = 0; k < 1 + round % 4; ++k) in[gen() % in.size()] = static_cast<char>(gen());
      if (round % 3 == 2) in.resize(gen() % in.size());
    }
    int32_t capacity = static_cast<int32_t>(gen() % 7000);
    const korvo::vfs::Owned<IVfsBuffer> src(korvo::vfs::CreateBuffer(static_cast<int32_t>(in.size()), nullptr));
    const korvo::vfs::Owned<IVfsBuffer> dst(korvo::vfs::CreateBuffer(capacity, nullptr));
    ASSERT_TRUE(src && dst);
    if (!in.empty()) std::memcpy(src->GetData(), in.data(), in.size());
    int32_t n = filter_->PostLoad(src.get(), dst.get());
    EXPECT_LE(n, capacity);
    EXPECT_EQ(dst->GetSize(), n > 0 ? n : capacity);
  }
}

}  // namespace
}  // namespace korvo_test
