// string_end.h -- where a string of host or network data ends: the one rule
// the conversion walk and the compiled plans follow.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdint>
#include <cstring>

namespace kdr_internal {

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

}  // namespace kdr_internal
