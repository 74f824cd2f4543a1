// int_field.h -- integer fields as KDR reads them: refers, selectors and
// version indicators in host data, version indicators in network data. The
// conversion, its compiled plans and code generated from them share these.
#ifndef KORVO_KDR_INT_FIELD_H
#define KORVO_KDR_INT_FIELD_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

// The field of `width` bytes at p in host order: 2 bytes unsigned, 4 signed,
// 8 the low 32 bits, any other width one unsigned byte. The caller has
// checked that the bytes lie in the buffer.
static inline int32_t kdr_read_host_int(const uint8_t* p, int32_t width) {
  switch (width) {
    case 2: {
      uint16_t v;
      memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      int32_t v;
      memcpy(&v, p, 4);
      return v;
    }
    case 8: {
      uint64_t v;
      memcpy(&v, p, 8);
      return (int32_t)(uint32_t)v;
    }
    default:
      return p[0];
  }
}

// The meaning of a version indicator of `width` bytes read from network data
// as the big-endian value v: the same widths and rules as in host data.
static inline int32_t kdr_net_int(uint64_t v, int32_t width) {
  switch (width) {
    case 2:
      return (int32_t)(v & 0xFFFF);
    case 4:
    case 8:
      return (int32_t)(uint32_t)v;
    default:
      return (int32_t)(v & 0xFF);
  }
}

#ifdef __cplusplus
}
#endif

#endif
