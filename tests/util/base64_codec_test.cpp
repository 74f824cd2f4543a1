// base64_codec_test.cpp -- Base64 encode, lenient decode, capacity rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "korvo/util/base64_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The string's characters as bytes, without the terminator.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A source is never null, even when empty (a null source is refused).
const uint8_t* source(const Bytes& src) {
  // An empty vector may give null from data(), which the codec refuses, so empty input points at
  // this static byte instead.
  static const uint8_t kNothing = 0;
  return src.empty() ? &kNothing : src.data();
}

std::string encode(const Bytes& src) {
  // The buffer is sized by base64_encoded_size, which includes the terminator (3 bytes give 5).
  // c_str() ends the returned copy at the terminator, so the spare 'X' filler is dropped.
  std::string dst(size_t(base64_encoded_size(int32_t(src.size()))), 'X');
  EXPECT_EQ(base64_encode(source(src), int32_t(src.size()), &dst[0], uint32_t(dst.size())), BASE64_OK);
  return dst.c_str();
}

// Decodes into a buffer of exactly `capacity` bytes (ASan sees writes past
// it) and checks that the room past the decoded bytes stays untouched.
struct Decoded {
  base64_result result;
  Bytes bytes;
};
Decoded decode(const std::string& text, int32_t capacity) {
  // The 0xCC fill marks untouched room. n starts at -1, so an out-count that is never set fails
  // the check below.
  std::vector<uint8_t> dst(static_cast<size_t>(capacity), 0xCC);
  int32_t n = -1;
  const base64_result r = base64_decode(text.c_str(), dst.data(), capacity, &n);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, capacity);
  // Every byte from n to the end must still hold the 0xCC marker.
  for (size_t i = size_t(std::max(n, 0)); i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xCC) << "touched byte " << i;
  return {r, Bytes(dst.begin(), dst.begin() + std::max(n, 0))};
}

// RFC 4648 section 10.
const struct {
  const char *plain, *text;
} kRfc4648[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};

// Capacity 16 is more than the longest vector needs (6 bytes).
TEST(Base64, Rfc4648Vectors) {
  for (const auto& v : kRfc4648) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(encode(bytes_of(v.plain)), v.text);
    const Decoded d = decode(v.text, 16);
    EXPECT_EQ(d.result, BASE64_OK);
    EXPECT_EQ(d.bytes, bytes_of(v.plain));
  }
}

// Encoding needs 4 * ceil(n / 3) + 1 bytes: 1 byte needs 5, so 4 fails, and 4 bytes need 9, so 8
// fails. An empty source needs 1, for the terminator alone. The buffer has 4 spare '#' bytes past
// the stated size to catch an overrun.
TEST(Base64Encode, NeedsRoomForTextAndTerminator) {
  const struct {
    Bytes src;
    uint32_t size;
    base64_result result;
    const char* text;
  } cases[] = {
      {bytes_of("abc"), 5, BASE64_OK, "YWJj"},
      {{0x00}, 5, BASE64_OK, "AA=="},
      {{0x00}, 4, BASE64_NO_ROOM, nullptr},
      {{1, 2, 3, 4}, 8, BASE64_NO_ROOM, nullptr},
      {{1, 2, 3, 4}, 9, BASE64_OK, "AQIDBA=="},
      {{0xFF, 0xFE}, 5, BASE64_OK, "//4="},
      {{}, 1, BASE64_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> dst(c.size + 4, '#');
    EXPECT_EQ(base64_encode(source(c.src), int32_t(c.src.size()), dst.data(), c.size), c.result);
    if (c.text)
      EXPECT_STREQ(dst.data(), c.text);
    else
      EXPECT_EQ(std::string(dst.begin(), dst.end()), std::string(dst.size(), '#')) << "wrote on failure";
    // dst[c.size] is the first byte past the stated room.
    EXPECT_EQ(dst[c.size], '#') << "wrote past the destination";
  }
}

TEST(Base64Encode, RejectsBadArguments) {
  const uint8_t src[3] = {1, 2, 3};
  char dst[16];
  EXPECT_EQ(base64_encode(nullptr, 3, dst, 16), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_encode(src, 3, nullptr, 16), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_encode(src, 3, dst, 0), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_encode(src, -1, dst, 16), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_encoded_size(-1), 0u);
  // Computed in 64 bits, this is 4 * ((2147483647 + 2) / 3) + 1 = 2863311533, which still fits in
  // a uint32_t.
  EXPECT_EQ(base64_encoded_size(INT32_MAX), 4 * ((uint64_t(INT32_MAX) + 2) / 3) + 1);
}

// Characters outside the alphabet, padding included, are skipped wherever they stand. Leftover
// characters at the end decode as follows: one gives nothing, two give one byte and three give two
// bytes.
TEST(Base64Decode, SkipsEverythingOutsideTheAlphabet) {
  const struct {
    const char* text;
    std::string plain;
  } cases[] = {
      {"YW Jj\n", "abc"},
      {"Y\r\nW\tJ-j*", "abc"},
      {"YW=Jj", "abc"},          // padding anywhere is skipped
      {"=Zg", "f"},              // padding missing altogether
      {"Zm9vY", "foo"},          // one character left over: nothing
      {"Zm9vYmE", "fooba"},      // three left over: two bytes
      {"Zh==", "f"},             // unused low bits are dropped
      {"!!!", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded d = decode(c.text, 16);
    EXPECT_EQ(d.result, BASE64_OK);
    EXPECT_EQ(d.bytes, bytes_of(c.plain));
  }
}

// Decoding writes as many whole bytes as fit and then reports BASE64_NO_ROOM. For example, "YWJj"
// into 2 keeps "ab", and four bytes into 3 keep the first three.
TEST(Base64Decode, StopsAtCapacityKeepingWhatFits) {
  const struct {
    const char* text;
    int32_t capacity;
    base64_result result;
    std::string plain;
  } cases[] = {
      {"YWJj", 2, BASE64_NO_ROOM, "ab"},
      {"YWJj", 3, BASE64_OK, "abc"},
      {"YW Jj\n", 1, BASE64_NO_ROOM, "a"},
      {"Zm9vYmE=", 4, BASE64_NO_ROOM, "foob"},
      {"Zm9vYmE=", 5, BASE64_OK, "fooba"},
      {"Zm9vYmFy", 5, BASE64_NO_ROOM, "fooba"},
      {"Zm9vYg==", 3, BASE64_NO_ROOM, "foo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.capacity));
    const Decoded d = decode(c.text, c.capacity);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.bytes, bytes_of(c.plain));
  }
}

// A null text, a null destination, or a zero or negative capacity is refused before anything is
// written.
TEST(Base64Decode, RejectsBadArguments) {
  uint8_t dst[4];
  EXPECT_EQ(base64_decode(nullptr, dst, 4, nullptr), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_decode("YWJj", nullptr, 4, nullptr), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_decode("YWJj", dst, 0, nullptr), BASE64_BAD_ARGUMENT);
  EXPECT_EQ(base64_decode("YWJj", dst, -1, nullptr), BASE64_BAD_ARGUMENT);
}

TEST(Base64, RoundTripsBinaryWithExactCapacity) {
  // The fixed seed makes runs repeatable. Lengths 0 to 100 cover every remainder modulo 3.
  std::mt19937 gen(4648);
  for (int n = 0; n <= 100; ++n) {
    Bytes src(static_cast<size_t>(n));
    for (auto& b : src) b = uint8_t(gen());
    const std::string text = encode(src);
    ASSERT_EQ(text.size(), size_t(4 * ((n + 2) / 3)));
    // Line breaks and blanks, as a wrapped text would carry them.
    std::string wrapped;
    // After every seventh character "\r\n " is inserted; for example, an 8-character text becomes
    // 7 characters, CR, LF, a blank, then the last character.
    for (size_t i = 0; i < text.size(); ++i) wrapped += (i % 7 == 6) ? std::string(1, text[i]) + "\r\n " : std::string(1, text[i]);
    for (const std::string& t : {text, wrapped}) {
      // The capacity is exactly n. For n = 0 it is 1, because a capacity of 0 is refused.
      const Decoded d = decode(t, n > 0 ? n : 1);
      EXPECT_EQ(d.result, BASE64_OK) << n;
      EXPECT_EQ(d.bytes, src) << n;
    }
  }
}

TEST(Base64, RecognisesEncodedText) {
  const struct {
    const char* text;
    bool encoded;
  } cases[] = {{"YWJj", true}, {"Zm9vYg==", true}, {"YW Jj", true}, {"", true},
               {"YW!Jj", false}, {"YWJj\n", false}, {"a-b", false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(base64_is_encoded_text(c.text), c.encoded) << (c.text ? c.text : "(null)");
}

}  // namespace
