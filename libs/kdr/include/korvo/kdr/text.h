// text.h -- text helpers: the time-text parser and small string functions.
#ifndef KORVO_KDR_TEXT_H
#define KORVO_KDR_TEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Broken-down calendar time filled by kdr_strptime (the C library's field meanings).
typedef struct kdr_tm {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;   // 0..11
  int tm_year;  // years since 1900
  int tm_wday;  // 0 = Sunday
  int tm_yday;  // 0..365
} kdr_tm;

// Parses text against a strptime-style format; returns the position after
// the last character parsed, or null on a mismatch.
const char* kdr_strptime(const char* text, const char* format, kdr_tm* tm);

// Copies src without leading and trailing blanks, tabs, CR and LF, truncated
// to size - 1 characters; returns the stored length including the NUL, or 0
// for an empty result.
size_t kdr_trim_copy(char* dst, size_t size, const char* src);
// The same in place; returns text.
char* kdr_trim(char* text);
// Copies at most n characters including the NUL; returns the position of the
// copied NUL, or dst + n when n characters were copied without one.
char* kdr_copy_end(char* dst, const char* src, size_t n);
// The file-name part after the last backslash (or slash), upper-cased, "."
// turned into "_", at most n characters including the NUL.
char* kdr_file_macro_name(char* dst, size_t n, const char* path);
// In-place quicksort with an explicit stack, median-of-three pivots and a
// selection sort for ranges of 8 elements or fewer.
void kdr_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
// h = h * 33 + byte over the bytes, from 0.
uint32_t kdr_hash33(const void* bytes, size_t len);

#ifdef __cplusplus
}
#endif

#endif
