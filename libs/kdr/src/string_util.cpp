// Small string helpers: trimming, bounded copies, file macro names, quicksort, hash33.
#include <cstring>

#include "korvo/base/ascii.h"
#include "korvo/kdr/text.h"

namespace {

// Only space, tab, carriage return and newline count as blank; vertical tab and form feed are
// kept.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void swap_bytes(unsigned char* a, unsigned char* b, size_t n) {
  if (a == b) return;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace

// Returns the bytes written including the terminator, or 0 when the trimmed text is empty or an
// argument is null or zero-sized. Example: "  ab \n" with size 8 skips two spaces, trims to "ab"
// and returns 3; with size 2 it keeps "a" and returns 2.
size_t kdr_trim_copy(char* dst, size_t size, const char* src) {
  if (!dst || !src || size == 0) return 0;
  while (is_blank(*src)) ++src;
  size_t len = std::strlen(src);
  while (len > 0 && is_blank(src[len - 1])) --len;
  if (len > size - 1) len = size - 1;
  // memmove, because kdr_trim passes the same buffer as dst and src and the text moves left over
  // itself.
  std::memmove(dst, src, len);
  dst[len] = '\0';
  return len == 0 ? 0 : len + 1;
}

// Trims in place; the size given covers the whole string, so nothing is cut.
char* kdr_trim(char* text) {
  if (!text) return text;
  kdr_trim_copy(text, std::strlen(text) + 1, text);
  return text;
}

// Copies up to n characters and returns the address of the copied NUL; if none of the first n is a
// NUL, no terminator is written and dst + n comes back.
char* kdr_copy_end(char* dst, const char* src, size_t n) {
  if (!dst || !src) return dst;
  for (size_t i = 0; i < n; ++i) {
    dst[i] = src[i];
    if (src[i] == '\0') return dst + i;
  }
  return dst + n;
}

// Takes the part after the last slash or backslash, upper-cases it in ASCII and turns dots into
// underscores, cut to n - 1 characters and always terminated: "inc/tvx.h" gives "TVX_H".
char* kdr_file_macro_name(char* dst, size_t n, const char* path) {
  if (!dst || !path || n == 0) return dst;
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  size_t i = 0;
  for (; name[i] && i + 1 < n; ++i) {
    const char c = korvo::AsciiUpper(name[i]);
    dst[i] = c == '.' ? '_' : c;
  }
  dst[i] = '\0';
  return dst;
}

// Sorts in place with an explicit range stack instead of recursion: a median-of-three pivot, a
// two-way partition, and selection sort for ranges of at most eight elements.
void kdr_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (!base || !compare || count < 2 || size == 0) return;
  auto* b = static_cast<unsigned char*>(base);
  auto el = [b, size](size_t i) { return b + i * size; };
  // Each partition pushes its larger half, so 64 levels cover any count.
  size_t lo_stack[64], hi_stack[64];
  int top = 0;
  lo_stack[0] = 0;
  hi_stack[0] = count - 1;
  top = 1;
  while (top > 0) {
    --top;
    size_t lo = lo_stack[top], hi = hi_stack[top];
    while (hi > lo) {
      if (hi - lo + 1 <= 8) {
        for (size_t i = lo; i < hi; ++i) {  // selection sort
          size_t min = i;
          for (size_t j = i + 1; j <= hi; ++j)
            if (compare(el(j), el(min)) < 0) min = j;
          swap_bytes(el(i), el(min), size);
        }
        break;
      }
      const size_t mid = lo + (hi - lo) / 2;
      // These three compares order lo, mid and hi so that the median lands at mid: 5, 1, 3 becomes
      // 1, 5, 3 and then 1, 3, 5.
      if (compare(el(mid), el(lo)) < 0) swap_bytes(el(mid), el(lo), size);
      if (compare(el(hi), el(lo)) < 0) swap_bytes(el(hi), el(lo), size);
      if (compare(el(hi), el(mid)) < 0) swap_bytes(el(hi), el(mid), size);
      swap_bytes(el(mid), el(lo), size);  // pivot at lo
      size_t i = lo + 1, j = hi;
      for (;;) {
        while (i <= j && compare(el(i), el(lo)) < 0) ++i;
        while (j > lo && compare(el(j), el(lo)) > 0) --j;
        if (i >= j) break;
        // Elements equal to the pivot stop both scans and are exchanged, so runs of equal keys
        // still split near the middle.
        swap_bytes(el(i), el(j), size);
        ++i;
        --j;
      }
      // The pivot goes to j, its final place: nothing left of it compares greater and nothing
      // right of it compares smaller.
      swap_bytes(el(lo), el(j), size);
      // Recurse into the smaller part by looping; push the larger.
      if (j - lo < hi - j) {
        if (j + 1 < hi) {
          lo_stack[top] = j + 1;
          hi_stack[top] = hi;
          ++top;
        }
        // When j equals lo, hi becomes lo instead of j - 1, so the unsigned value cannot wrap and
        // the inner loop ends.
        hi = j > lo ? j - 1 : lo;
      } else {
        if (j > lo + 1) {
          lo_stack[top] = lo;
          hi_stack[top] = j - 1;
          ++top;
        }
        lo = j + 1;
      }
    }
  }
}

// Multiplies by 33 and adds each byte, wrapping modulo 2^32: "ab" gives 97, then 97 * 33 + 98 =
// 3299. A null pointer or zero length gives 0.
uint32_t kdr_hash33(const void* bytes, size_t len) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint32_t h = 0;
  for (size_t i = 0; p && i < len; ++i) h = h * 33 + p[i];
  return h;
}
