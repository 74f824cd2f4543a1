// text.cpp -- kp_text_convert through the C library's iconv.
#include "korvo/platform/text.h"

#include <errno.h>
#include <iconv.h>

namespace {

const char* charset_name(kp_charset c) {
  switch (c) {
    case KP_CHARSET_UTF8:
      return "UTF-8";
    case KP_CHARSET_GBK:
      return "GBK";
    case KP_CHARSET_WIDE:
      return sizeof(wchar_t) == 2 ? "UTF-16LE" : "UTF-32LE";  // the hosts we build for are little-endian
  }
  return nullptr;
}

}  // namespace

int kp_text_convert(kp_charset from, kp_charset to, const void* in, size_t in_size, void* out,
                     size_t out_size, size_t* out_len) {
  const char* from_name = charset_name(from);
  const char* to_name = charset_name(to);
  if (!out_len || (!in && in_size > 0) || !from_name || !to_name) {
    errno = EINVAL;
    return -1;
  }
  *out_len = 0;
  iconv_t cd = iconv_open(to_name, from_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    errno = EINVAL;
    return -1;
  }
  // Once out is full (or when only measuring), the rest is converted into
  // scratch space just to count it.
  char scratch[256];
  char* src = static_cast<char*>(const_cast<void*>(in));
  size_t left = in_size;
  char* dst = out ? static_cast<char*>(out) : scratch;
  size_t room = out ? out_size : sizeof scratch;
  bool overflow = false;
  size_t produced = 0;
  while (left > 0) {
    char* const before = dst;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    produced += static_cast<size_t>(dst - before);
    if (r != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {  // EILSEQ or EINVAL: not valid text, or not writable in `to`
      iconv_close(cd);
      errno = EILSEQ;
      return -1;
    }
    overflow = overflow || out != nullptr;
    dst = scratch;
    room = sizeof scratch;
  }
  iconv_close(cd);
  *out_len = produced;
  if (overflow) {
    errno = E2BIG;
    return -1;
  }
  return 0;
}
