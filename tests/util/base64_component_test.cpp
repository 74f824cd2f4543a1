// base64_component_test.cpp -- the Base64 component (7) through IBase64.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korvo/base64.h"
#include "korvo/memory_allocator.h"
#include "component_fixture.h"

namespace korvo_test {
namespace {

using Base64Test = ComponentTest<korvo::IBase64>;

// The expected debug text when the destination is too small; it is compared after passing through
// ErrorLine.
const char kTooSmall[] = "BASE64CRYPT ERROR: Dst lenght is not enough\n";

TEST_F(Base64Test, IsRegisteredWithTheOtherUtilitiesInTableOrder) {
  EXPECT_EQ(component_->GetComponentID(), 7u);
  EXPECT_EQ(component_->GetVersion(), 1u);
  // The first call with no buffer returns the count, and the second fills the vector of that size.
  std::vector<uint32_t> ids(static_cast<size_t>(korvo::GetComponentIDs(nullptr, 0)));
  korvo::GetComponentIDs(ids.data(), static_cast<uint32_t>(ids.size()));
  auto at = std::find(ids.begin(), ids.end(), 7u);
  // At least three IDs from 7 onward, so reading up to at + 3 stays in range. The test expects 65
  // and 64 to follow 7 in that order.
  ASSERT_GE(ids.end() - at, 3);
  EXPECT_EQ(std::vector<uint32_t>(at, at + 3), (std::vector<uint32_t>{7, 65, 64}));
}

TEST_F(Base64Test, EncodesGroupsWithPadding) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},           {"abc", "YWJj"},        {std::string(1, '\0'), "AA=="},
      {"ab", "YWI="},     {"abcd", "YWJjZA=="},   {"\xff\xfe\xfd", "//79"},
      {"Many hands make light work.", "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Exactly the room needed: the sanitizer sees any write past it.
    std::vector<char> dst(c.text.size() + 1, 'X');
    EXPECT_EQ(component_->Encode(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), dst.data(),
                                 static_cast<uint32_t>(dst.size())),
              1);
    EXPECT_EQ(std::string(dst.data()), c.text);
  }
  // Successful encodes write no debug output at all.
  EXPECT_TRUE(debug_.texts().empty());
}

TEST_F(Base64Test, DestinationOneTooSmallFailsWithTheErrorLineAndWritesNothing) {
  const struct {
    std::string bytes;
    uint32_t room;
  } cases[] = {{std::string(1, '\0'), 4}, {"abcd", 8}, {"abc", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    debug_.clear();
    std::vector<char> dst(c.room, 'X');
    // Encode returns 0, leaves the buffer as it was and writes exactly one error line.
    EXPECT_EQ(component_->Encode(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), dst.data(), c.room), 0);
    EXPECT_EQ(std::string(dst.begin(), dst.end()), std::string(c.room, 'X'));
    EXPECT_EQ(debug_.texts(), std::vector<std::string>{ErrorLine(kTooSmall)});
  }
}

// Argument errors also return 0, but unlike a short destination they write no debug line.
TEST_F(Base64Test, EncodeRefusesMissingBuffersAndBadLengthsSilently) {
  char dst[16] = "untouched";
  EXPECT_EQ(component_->Encode(nullptr, 3, dst, sizeof dst), 0);
  EXPECT_EQ(component_->Encode("abc", 3, nullptr, sizeof dst), 0);
  EXPECT_EQ(component_->Encode("abc", 3, dst, 0), 0);
  EXPECT_EQ(component_->Encode("abc", -1, dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "untouched");
  EXPECT_TRUE(debug_.texts().empty());
}

TEST_F(Base64Test, DecodeSkipsWhatIsOutsideTheAlphabet) {
  const struct {
    std::string text, bytes;
  } cases[] = {
      {"YW Jj\n", "abc"}, {"YWJj", "abc"},  {"YWI=", "ab"},  {"YWI", "ab"},
      {"YQ==", "a"},      {"Y", ""},        {"", ""},        {"=\r\n\t !", ""},
      {"AA==", std::string(1, '\0')},       {"TWFu\r\nTWFu", "ManMan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char> dst(c.bytes.size() + 4, '#');
    // Decode returns 1 and writes only the decoded bytes, with no terminator, so the four '#'
    // bytes that follow must survive.
    EXPECT_EQ(component_->Decode(c.text.c_str(), dst.data(), static_cast<int32_t>(dst.size())), 1);
    EXPECT_EQ(std::string(dst.data(), c.bytes.size()), c.bytes);
    EXPECT_EQ(std::string(dst.data() + c.bytes.size(), 4), "####") << "no terminator, nothing more";
  }
}

TEST_F(Base64Test, DecodeStopsAtTheCapacityKeepingWhatFitted) {
  char dst[2] = {'#', '#'};
  // Three decoded bytes into room for 2 give 0, with the first two bytes kept.
  EXPECT_EQ(component_->Decode("YW Jj\n", dst, 2), 0);
  EXPECT_EQ(std::string(dst, 2), "ab");

  char one[3] = {'#', '#', '#'};
  EXPECT_EQ(component_->Decode("YWJj", one, 3), 1);
  EXPECT_EQ(component_->Decode(nullptr, one, 3), 0);
  EXPECT_EQ(component_->Decode("YWJj", nullptr, 3), 0);
  EXPECT_EQ(component_->Decode("YWJj", one, 0), 0);
  EXPECT_EQ(component_->Decode("YWJj", one, -1), 0);
}

// One DecodeString case: the source, the room, the C string expected in dst and the expected
// result.
struct DecodeStringCase {
  const char* src;
  int32_t size;
  std::string dst;
  int32_t result;
};

// The decoded text needs room for a terminator (3 bytes need 4) and ends at the first zero byte.
// Text that is not Base64 is copied as it stands with result 0 when it fits with its terminator,
// and is left empty otherwise. An empty source gives 0.
TEST_F(Base64Test, DecodeStringDecodesBase64AndPassesOtherTextThrough) {
  const DecodeStringCase cases[] = {
      {"YWJj", 64, "abc", 1},
      {"YW Jj", 64, "abc", 1},
      {"YWJj", 4, "abc", 1},           // just fits
      {"YWJj", 3, "", 0},              // decoded text does not fit
      {"YQBi", 64, "a", 1},            // "a", zero byte, "b": the text before the zero
      {"AAAA", 64, "", 1},             // zero bytes only
      {"YQ", 64, "", 1},               // two characters: no room allowed
      {"hello!", 64, "hello!", 0},     // not Base64: as it stands
      {"YWJj==", 64, "abc", 1},        // "=" counts as Base64 too
      {"hi!", 3, "", 0},               // not Base64 and too long for the room
      {"hi!", 4, "hi!", 0},
      {"", 64, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " size " + std::to_string(c.size));
    std::vector<char> dst(static_cast<size_t>(c.size), '#');
    EXPECT_EQ(component_->DecodeString(c.src, dst.data(), c.size), c.result);
    // dst is read as a C string, so every case, failing ones included, must leave a terminator
    // within the room.
    EXPECT_EQ(std::string(dst.data()), c.dst);
  }
}

// A null destination or zero size gives 0 and leaves dst alone; a null source gives 0 and empties
// dst.
TEST_F(Base64Test, DecodeStringWithoutADestinationReportsNothingDecoded) {
  EXPECT_EQ(component_->DecodeString("YWJj", nullptr, 64), 0);
  char dst[8] = "old";
  EXPECT_EQ(component_->DecodeString("YWJj", dst, 0), 0);
  EXPECT_STREQ(dst, "old");
  EXPECT_EQ(component_->DecodeString(nullptr, dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "");
}

TEST_F(Base64Test, DecodeStringGivesItsWorkingBlockBack) {
  char dst[64];
  ASSERT_EQ(component_->DecodeString("TWFueSBoYW5kcw==", dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "Many hands");
  // The allocator's leak report on finalization names any block still out.
  auto* allocator = static_cast<korvo::IMemoryAllocator*>(Create(3));
  ASSERT_NE(allocator, nullptr);
  component_->Release(0);
  component_ = nullptr;
  allocator->Release(1);
  EXPECT_EQ(debug_.joined().find("Detect memory leak"), std::string::npos) << debug_.joined();
}

TEST_F(Base64Test, DecodeStringWithoutAnAllocatorFailsWithAnEmptyDestination) {
  // The create hook now refuses ID 3 only, so no allocator reaches the component; DecodeString
  // then returns 0 and empties dst.
  control_->create = [](uint32_t id, const char*) -> korvo::IComponent* {
    return id == 3 ? nullptr : korvo::CreateComponent(static_cast<int32_t>(id), 0);
  };
  char dst[16] = "old";
  EXPECT_EQ(component_->DecodeString("YWJj", dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "");
}

}  // namespace
}  // namespace korvo_test
