// text.cpp -- kp_text_convert over MultiByteToWideChar and WideCharToMultiByte,
// through the host's UTF-16 text (code page 936 for GBK).
#include <windows.h>

#include <errno.h>
#include <limits.h>

#include <cstring>
#include <string>

#include "korvo/platform/text.h"

namespace {

int Refuse(int code) {
  errno = code;
  return -1;
}

// Whether every surrogate stands in a pair: the multi-byte calls check their
// own input, wide input handed through as it is is checked here.
bool WellFormed(const std::wstring& wide) {
  for (size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

UINT CodePage(kp_charset c) { return c == KP_CHARSET_GBK ? 936 : CP_UTF8; }

// The input as UTF-16; false when it is not valid text of `from`.
bool ToWide(kp_charset from, const void* in, size_t in_size, std::wstring* wide) {
  if (from == KP_CHARSET_WIDE) {
    if (in_size % sizeof(wchar_t) != 0) return false;  // half a unit at the end
    wide->resize(in_size / sizeof(wchar_t));
    std::memcpy(&(*wide)[0], in, in_size);
    return WellFormed(*wide);
  }
  const char* bytes = static_cast<const char*>(in);
  const int size = static_cast<int>(in_size);
  const int n = MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, bytes, size, &(*wide)[0], n) == n;
}

// UTF-16 as `to` writes it; false when a character has no form there (no
// best-fit look-alikes, no default character put in its place).
bool FromWide(kp_charset to, const std::wstring& wide, std::string* bytes) {
  if (to == KP_CHARSET_WIDE) {
    bytes->assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    return true;
  }
  const UINT page = CodePage(to);
  const DWORD flags = page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* const defaulted_at = page == CP_UTF8 ? nullptr : &defaulted;  // UTF-8 takes none
  const int units = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(page, flags, wide.data(), units, nullptr, 0, nullptr, defaulted_at);
  if (n <= 0 || defaulted) return false;
  bytes->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(page, flags, wide.data(), units, &(*bytes)[0], n, nullptr, defaulted_at) == n &&
         !defaulted;
}

bool Known(kp_charset c) { return c == KP_CHARSET_UTF8 || c == KP_CHARSET_GBK || c == KP_CHARSET_WIDE; }

}  // namespace

extern "C" {

int kp_text_convert(kp_charset from, kp_charset to, const void* in, size_t in_size, void* out, size_t out_size,
                    size_t* out_len) {
  if (!out_len || (!in && in_size > 0) || !Known(from) || !Known(to) || in_size > INT_MAX) return Refuse(EINVAL);
  *out_len = 0;
  if (in_size == 0) return 0;
  std::wstring wide;
  std::string result;
  if (!ToWide(from, in, in_size, &wide) || !FromWide(to, wide, &result)) return Refuse(EILSEQ);
  *out_len = result.size();
  if (!out) return 0;
  // Too small: what fits, in whole code units, and the length needed.
  const size_t unit = to == KP_CHARSET_WIDE ? sizeof(wchar_t) : 1;
  const size_t fits = result.size() <= out_size ? result.size() : out_size / unit * unit;
  std::memcpy(out, result.data(), fits);
  return fits == result.size() ? 0 : Refuse(E2BIG);
}

}
