// host_int.h -- reading the integer fields (refers, selectors, version
// indicators) of host data by their width.
#ifndef KORVO_KDR_INTERNAL_HOST_INT_H
#define KORVO_KDR_INTERNAL_HOST_INT_H

#include <cstdint>
#include <cstring>

namespace kdr_internal {

// 2 bytes unsigned, 4 signed, 8 the low 32 bits, any other width one
// unsigned byte. The caller has checked that the bytes lie in the buffer.
inline int32_t read_host_int(const uint8_t* p, int32_t w) {
  switch (w) {
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case 8: {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return static_cast<int32_t>(static_cast<uint32_t>(v));
    }
    default:
      return p[0];
  }
}

}  // namespace kdr_internal

#endif
