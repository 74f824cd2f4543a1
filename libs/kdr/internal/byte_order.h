// Byte-order helpers shared by the conversion walk and compiled plans: big-endian
// fields of any width, element-wise byte reversal of runs, string ends.
#pragma once

#include <cstdint>
#include <cstring>

namespace kdr_internal {

inline uint64_t read_be(const uint8_t* p, int32_t w) {
  uint64_t v = 0;
  for (int32_t i = 0; i < w; ++i) v = v << 8 | p[i];
  return v;
}

inline void write_be(uint8_t* p, int32_t w, uint64_t v) {
  for (int32_t i = w - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// Bytes of a string (with its terminator) found within `limit` bytes at p,
// or -1: narrow strings end at a zero byte, wide ones at a zero 16-bit unit.
inline int64_t terminated_length(const uint8_t* p, int64_t limit, bool wide) {
  if (!wide) {
    const void* z = std::memchr(p, 0, static_cast<size_t>(limit));
    return z ? static_cast<const uint8_t*>(z) - p + 1 : -1;
  }
  for (int64_t i = 0; i + 1 < limit; i += 2) {
    if (p[i] == 0 && p[i + 1] == 0) return i + 2;
  }
  return -1;
}

// Width of a length field as written: 2, 4 or 8 bytes, anything else one byte.
inline int32_t length_width(int32_t w) { return (w == 2 || w == 4 || w == 8) ? w : 1; }

// The meaning of a version indicator read from network data.
inline int32_t net_int(uint64_t v, int32_t w) {
  switch (w) {
    case 2:
      return static_cast<int32_t>(v & 0xFFFF);
    case 4:
    case 8:
      return static_cast<int32_t>(static_cast<uint32_t>(v));
    default:
      return static_cast<int32_t>(v & 0xFF);
  }
}

inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

// Copies n words, reversing each one's bytes; the compiler turns the loop
// into vector shuffles.
template <typename Word, Word (*kSwap)(Word)>
inline void swap_words(uint8_t* dst, const uint8_t* src, int64_t n) {
  for (int64_t k = 0; k < n; ++k) {
    Word w;
    std::memcpy(&w, src + k * sizeof(Word), sizeof(Word));
    w = kSwap(w);
    std::memcpy(dst + k * sizeof(Word), &w, sizeof(Word));
  }
}

// One element: the same as swap_copy with n = 1.
inline void swap_one(uint8_t* dst, const uint8_t* src, int32_t unit) {
  switch (unit) {
    case 1:
      *dst = *src;
      return;
    case 2:
      dst[0] = src[1];
      dst[1] = src[0];
      return;
    case 4: {
      uint32_t w;
      std::memcpy(&w, src, 4);
      w = swap32(w);
      std::memcpy(dst, &w, 4);
      return;
    }
    case 8: {
      uint64_t w;
      std::memcpy(&w, src, 8);
      w = swap64(w);
      std::memcpy(dst, &w, 8);
      return;
    }
    default:
      for (int32_t b = 0; b < unit; ++b) dst[b] = src[unit - 1 - b];
  }
}

// n elements of `unit` bytes, each one's bytes reversed (a unit of 1 is a
// plain copy).
inline void swap_copy(uint8_t* dst, const uint8_t* src, int64_t n, int32_t unit) {
  switch (unit) {
    case 1:
      if (n <= 16) {
        for (int64_t k = 0; k < n; ++k) dst[k] = src[k];  // short runs: no call
      } else {
        std::memcpy(dst, src, static_cast<size_t>(n));
      }
      return;
    case 2:
      return swap_words<uint16_t, swap16>(dst, src, n);
    case 4:
      return swap_words<uint32_t, swap32>(dst, src, n);
    case 8:
      return swap_words<uint64_t, swap64>(dst, src, n);
    default:
      for (int64_t k = 0; k < n; ++k, dst += unit, src += unit) {
        for (int32_t b = 0; b < unit; ++b) dst[b] = src[unit - 1 - b];
      }
  }
}

// One entry of n equal elements laid out with strides ds and ss: one
// dispatch on the unit for the whole column instead of one per element.
inline void swap_column(uint8_t* dst, int64_t ds, const uint8_t* src, int64_t ss, int64_t n, int32_t unit, int32_t count) {
  switch (count == 1 ? unit : 0) {
    case 1:
      for (int64_t k = 0; k < n; ++k) dst[k * ds] = src[k * ss];
      return;
    case 2:
      for (int64_t k = 0; k < n; ++k) swap_words<uint16_t, swap16>(dst + k * ds, src + k * ss, 1);
      return;
    case 4:
      for (int64_t k = 0; k < n; ++k) swap_words<uint32_t, swap32>(dst + k * ds, src + k * ss, 1);
      return;
    case 8:
      for (int64_t k = 0; k < n; ++k) swap_words<uint64_t, swap64>(dst + k * ds, src + k * ss, 1);
      return;
    default:
      for (int64_t k = 0; k < n; ++k) swap_copy(dst + k * ds, src + k * ss, count, unit);
  }
}

}  // namespace kdr_internal
