// byte_order.h -- the one set of byte-order helpers: 32-bit words in a fixed
// order (ciphers, digests), big-endian fields of any width, and runs of
// numbers copied with each one's bytes reversed (network conversion).
#ifndef KORVO_BASE_BYTE_ORDER_H
#define KORVO_BASE_BYTE_ORDER_H

#include <cstdint>
#include <cstring>

namespace korvo {

inline uint32_t LoadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A big-endian unsigned field of `width` bytes (0..8).
inline uint64_t ReadBe(const uint8_t* p, int32_t width) {
  uint64_t v = 0;
  for (int32_t i = 0; i < width; ++i) v = v << 8 | p[i];
  return v;
}

// The low `width` bytes of v as a big-endian field.
inline void WriteBe(uint8_t* p, int32_t width, uint64_t v) {
  for (int32_t i = width - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

inline uint16_t ByteSwap(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

// Copies n words, reversing each one's bytes; the compiler turns the loop
// into vector shuffles. dst and src may be the same.
template <typename Word>
inline void SwapWords(uint8_t* dst, const uint8_t* src, int64_t n) {
  for (int64_t k = 0; k < n; ++k) {
    Word w;
    std::memcpy(&w, src + k * sizeof(Word), sizeof(Word));
    w = ByteSwap(w);
    std::memcpy(dst + k * sizeof(Word), &w, sizeof(Word));
  }
}

// One element of `unit` bytes, its bytes reversed: SwapCopy with n = 1.
inline void SwapOne(uint8_t* dst, const uint8_t* src, int32_t unit) {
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
      w = ByteSwap(w);
      std::memcpy(dst, &w, 4);
      return;
    }
    case 8: {
      uint64_t w;
      std::memcpy(&w, src, 8);
      w = ByteSwap(w);
      std::memcpy(dst, &w, 8);
      return;
    }
    default:
      for (int32_t b = 0; b < unit; ++b) dst[b] = src[unit - 1 - b];
  }
}

// n elements of `unit` bytes, each one's bytes reversed (a unit of 1 is a
// plain copy).
inline void SwapCopy(uint8_t* dst, const uint8_t* src, int64_t n, int32_t unit) {
  switch (unit) {
    case 1:
      if (n <= 16) {
        for (int64_t k = 0; k < n; ++k) dst[k] = src[k];  // short runs: no call
      } else {
        std::memcpy(dst, src, static_cast<size_t>(n));
      }
      return;
    case 2:
      return SwapWords<uint16_t>(dst, src, n);
    case 4:
      return SwapWords<uint32_t>(dst, src, n);
    case 8:
      return SwapWords<uint64_t>(dst, src, n);
    default:
      for (int64_t k = 0; k < n; ++k, dst += unit, src += unit) {
        for (int32_t b = 0; b < unit; ++b) dst[b] = src[unit - 1 - b];
      }
  }
}

// One column of n equal elements laid out with strides ds and ss, each
// element `count` numbers of `unit` bytes: one dispatch on the unit for the
// whole column instead of one per element.
inline void SwapColumn(uint8_t* dst, int64_t ds, const uint8_t* src, int64_t ss, int64_t n, int32_t unit,
                       int32_t count) {
  switch (count == 1 ? unit : 0) {
    case 1:
      for (int64_t k = 0; k < n; ++k) dst[k * ds] = src[k * ss];
      return;
    case 2:
      for (int64_t k = 0; k < n; ++k) SwapWords<uint16_t>(dst + k * ds, src + k * ss, 1);
      return;
    case 4:
      for (int64_t k = 0; k < n; ++k) SwapWords<uint32_t>(dst + k * ds, src + k * ss, 1);
      return;
    case 8:
      for (int64_t k = 0; k < n; ++k) SwapWords<uint64_t>(dst + k * ds, src + k * ss, 1);
      return;
    default:
      for (int64_t k = 0; k < n; ++k) SwapCopy(dst + k * ds, src + k * ss, count, unit);
  }
}

}  // namespace korvo

#endif
