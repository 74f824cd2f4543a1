// Conversions between UTF-8, GBK and wide text through the C library's iconv,
// so no locale needs to be installed.
#include "gbk_codec.h"

#include <iconv.h>

#include <cstdint>

namespace kdr_internal {
namespace {

bool convert(const char* to, const char* from, const char* in, size_t in_len, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char buf[256];
  char* src = const_cast<char*>(in);
  size_t left = in_len;
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, sizeof buf - room);
    if (r == static_cast<size_t>(-1) && dst == buf) {
      ok = false;  // invalid or incomplete input, not a full buffer
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

// wchar_t is 16 bits on the target and 32 bits here.
const char* wide_charset() { return sizeof(wchar_t) == 2 ? "UTF-16LE" : "UTF-32LE"; }

}  // namespace

bool utf8_to_gbk(const std::string& in, std::string* out) {
  return convert("GBK", "UTF-8", in.data(), in.size(), out);
}

bool gbk_to_wide(const std::string& in, std::wstring* out) {
  std::string raw;
  if (!convert(wide_charset(), "GBK", in.data(), in.size(), &raw)) return false;
  out->assign(raw.size() / sizeof(wchar_t), L'\0');
  for (size_t i = 0; i < out->size(); ++i) {
    uint32_t c = 0;
    for (size_t b = 0; b < sizeof(wchar_t); ++b)
      c |= uint32_t{static_cast<uint8_t>(raw[i * sizeof(wchar_t) + b])} << (8 * b);
    (*out)[i] = static_cast<wchar_t>(c);
  }
  return true;
}

bool wide_to_gbk(const std::wstring& in, std::string* out) {
  std::string raw;
  for (wchar_t w : in) {
    const auto c = static_cast<uint32_t>(w);
    for (size_t b = 0; b < sizeof(wchar_t); ++b) raw.push_back(static_cast<char>(c >> (8 * b)));
  }
  return convert("GBK", wide_charset(), raw.data(), raw.size(), out);
}

}  // namespace kdr_internal
