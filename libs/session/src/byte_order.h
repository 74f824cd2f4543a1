/* byte_order.h -- loads and stores of 32-bit words in a fixed byte order. */
#ifndef KORVO_SESSION_BYTE_ORDER_H
#define KORVO_SESSION_BYTE_ORDER_H

#include <stdint.h>

namespace tvxapi_detail {

// Big-endian: p[0] is the most significant byte, so bytes 01 02 03 04 load as 0x01020304.
inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// store_be32 is the exact inverse of load_be32.
inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Little-endian: p[0] is the least significant byte, so the same bytes load as 0x04030201.
inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace tvxapi_detail

#endif
