/* text.h -- conversion of text between the charsets the library stores and shows.
 *
 * Stored texts are GBK (code page 936); sources and messages are written in
 * UTF-8; the wide form is the host's wchar_t text, in host byte order
 * (UTF-16 where wchar_t has 16 bits, as on Windows, UTF-32 where it has 32).
 */
#ifndef KORVO_PLATFORM_TEXT_H
#define KORVO_PLATFORM_TEXT_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef enum kp_charset {
  KP_CHARSET_UTF8 = 0, /* "UTF-8" */
  KP_CHARSET_GBK = 1,  /* "GBK" */
  KP_CHARSET_WIDE = 2  /* wchar_t units; in_size and out sizes count bytes */
} kp_charset;

/* Converts in_size bytes of text at in from one charset to another. With
 * out NULL nothing is written and *out_len receives the bytes the whole
 * conversion needs; otherwise the result goes to out (out_size bytes of
 * room) and *out_len receives its length. No terminator is added or
 * expected. Returns 0, or -1 with errno set: EILSEQ when the input is not
 * valid text of `from` (an incomplete last character included) or holds a
 * character `to` cannot write (*out_len is then 0); E2BIG when out is too
 * small (*out_len is then the length needed, and out holds a partial
 * result); EINVAL for a bad argument or charset. */
KP_API int kp_text_convert(kp_charset from, kp_charset to, const void* in, size_t in_size, void* out,
                           size_t out_size, size_t* out_len);

KP_END_DECLS

#endif
