// The platform's charset conversion as KDR uses it: GBK texts to and from
// UTF-8 and wide text, measuring first, and what is not valid text.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "korvo/platform/text.h"

namespace {

// "错误" (error) in each form.
const std::string kUtf8 = "\xE9\x94\x99\xE8\xAF\xAF";
const std::string kGbk = "\xB4\xED\xCE\xF3";
const std::wstring kWide = L"\x9519\x8BEF";

// Runs the two-step protocol: first with a null output and zero room, so the call only measures
// the bytes needed, then again into a buffer of exactly that size. Each call must return 0, and
// the second must report writing exactly the measured count, so a measuring pass that disagrees
// with the real conversion shows up here.
std::string convert(kp_charset from, kp_charset to, const void* in, size_t size) {
  size_t need = 0;
  EXPECT_EQ(0, kp_text_convert(from, to, in, size, nullptr, 0, &need));
  std::string out(need, '\0');
  size_t done = 0;
  EXPECT_EQ(0, kp_text_convert(from, to, in, size, &out[0], out.size(), &done));
  EXPECT_EQ(need, done);
  return out;
}

TEST(TextCharsets, ConvertsBetweenTheThreeForms) {
  EXPECT_EQ(kGbk, convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, kUtf8.data(), kUtf8.size()));
  EXPECT_EQ(kUtf8, convert(KP_CHARSET_GBK, KP_CHARSET_UTF8, kGbk.data(), kGbk.size()));
  const std::string wide = convert(KP_CHARSET_GBK, KP_CHARSET_WIDE, kGbk.data(), kGbk.size());
  // Wide output comes back as raw bytes, so its length is the character count times
  // sizeof(wchar_t), which varies by platform; this assertion keeps the reinterpretation below
  // within the data.
  ASSERT_EQ(kWide.size() * sizeof(wchar_t), wide.size());
  EXPECT_EQ(kWide, std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), kWide.size()));
  // For wide input the size is also given in bytes, not characters.
  EXPECT_EQ(kGbk, convert(KP_CHARSET_WIDE, KP_CHARSET_GBK, kWide.data(), kWide.size() * sizeof(wchar_t)));
  // Empty input must succeed and measure zero bytes.
  EXPECT_EQ("", convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, "", 0));
  // Longer than the layer's own scratch space, to be measured in pieces.
  std::string long_utf8;
  // 300 copies of the 6-byte UTF-8 text give 1800 input bytes, which must become 300 × 4 = 1200
  // GBK bytes.
  for (int i = 0; i < 300; ++i) long_utf8 += kUtf8;
  EXPECT_EQ(300 * kGbk.size(), convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, long_utf8.data(), long_utf8.size()).size());
}

TEST(TextCharsets, RoomTooSmallTellsTheLengthNeeded) {
  char out[3];
  size_t len = 0;
  // errno is cleared first, so the E2BIG checked below can only come from this call.
  errno = 0;
  EXPECT_EQ(-1, kp_text_convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, kUtf8.data(), kUtf8.size(), out, sizeof out, &len));
  EXPECT_EQ(E2BIG, errno);
  // Even on failure the needed length, 4 bytes, is reported, so a caller can size a buffer and
  // retry.
  EXPECT_EQ(kGbk.size(), len);
}

TEST(TextCharsets, InvalidTextAndArguments) {
  struct Case {
    const char* what;
    kp_charset from, to;
    std::string in;
  };
  const Case cases[] = {
      {"bad UTF-8", KP_CHARSET_UTF8, KP_CHARSET_GBK, "\xFF\xFE"},
      {"incomplete last character", KP_CHARSET_GBK, KP_CHARSET_UTF8, "\xB4\xED\xCE"},
      {"no GBK form", KP_CHARSET_UTF8, KP_CHARSET_GBK, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    // len starts at 99, so the check below proves the call sets it to 0 on failure rather than
    // leaving it alone.
    size_t len = 99;
    errno = 0;
    EXPECT_EQ(-1, kp_text_convert(c.from, c.to, c.in.data(), c.in.size(), nullptr, 0, &len)) << c.what;
    EXPECT_EQ(EILSEQ, errno) << c.what;
    EXPECT_EQ(0u, len) << c.what;
  }
  // errno still holds EILSEQ from the loop, so each EINVAL check below shows the call set it
  // itself.
  size_t len = 0;
  EXPECT_EQ(-1, kp_text_convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, kUtf8.data(), kUtf8.size(), nullptr, 0, nullptr));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, kp_text_convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, nullptr, 4, nullptr, 0, &len));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, kp_text_convert(static_cast<kp_charset>(7), KP_CHARSET_GBK, "a", 1, nullptr, 0, &len));
  EXPECT_EQ(EINVAL, errno);
}

}  // namespace
