// Conversions between UTF-8, GBK and wide text through the platform layer,
// so no locale needs to be installed.
#include "gbk_codec.h"

#include <cstring>

#include "korvo/platform/text.h"

namespace kdr_internal {
namespace {

// Measures, then converts: the bytes of the result in out.
bool convert(kp_charset from, kp_charset to, const void* in, size_t in_size, std::string* out) {
  size_t need = 0;
  if (kp_text_convert(from, to, in, in_size, nullptr, 0, &need) != 0) return false;
  out->assign(need, '\0');
  if (need == 0) return true;
  size_t done = 0;
  return kp_text_convert(from, to, in, in_size, &(*out)[0], need, &done) == 0 && done == need;
}

}  // namespace

bool utf8_to_gbk(const std::string& in, std::string* out) {
  return convert(KP_CHARSET_UTF8, KP_CHARSET_GBK, in.data(), in.size(), out);
}

bool gbk_to_wide(const std::string& in, std::wstring* out) {
  std::string raw;
  if (!convert(KP_CHARSET_GBK, KP_CHARSET_WIDE, in.data(), in.size(), &raw)) return false;
  out->assign(raw.size() / sizeof(wchar_t), L'\0');
  if (!out->empty()) std::memcpy(&(*out)[0], raw.data(), out->size() * sizeof(wchar_t));
  return true;
}

bool wide_to_gbk(const std::wstring& in, std::string* out) {
  return convert(KP_CHARSET_WIDE, KP_CHARSET_GBK, in.data(), in.size() * sizeof(wchar_t), out);
}

}  // namespace kdr_internal
