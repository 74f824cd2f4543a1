// Where an element's length field lies on the network side: the one rule
// that the generic walk and the compiled plans both follow.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdint>

#include "korvo/kdr/metalib.h"

namespace kdr_internal {

enum LengthKind : uint8_t { kLenNone, kLenPrefix, kLenInside, kLenInParent };

// Width of a length field as written: 2, 4 or 8 bytes, anything else one byte.
inline int32_t length_width(int32_t w) { return (w == 2 || w == 4 || w == 8) ? w : 1; }

// kLenPrefix: a field of its own before the element's data; kLenInside: in
// the data, `off` bytes from its start; kLenInParent: in the parent element,
// `off` bytes from the parent's data start (the field precedes the entry).
struct LengthField {
  LengthKind kind;
  int32_t width;
  int64_t off;
};

// The length field of the elements of meta m, reached through entry via
// (null for the root): the meta's own size type, else the entry's size info.
inline LengthField length_field_of(const kdr_meta* m, const kdr_entry* via) {
  if (m->st_width > 0) return {m->st_type_row != -1 ? kLenPrefix : kLenInside, m->st_width, m->st_net_off};
  if (!via || via->si_width <= 0) return {kLenNone, 0, 0};
  if (via->si_type_row != -1) return {kLenPrefix, via->si_width, 0};
  if (via->si_net_off >= via->net_off) return {kLenInside, via->si_width, int64_t{via->si_net_off} - via->net_off};
  return {kLenInParent, via->si_width, via->si_net_off};
}

}  // namespace kdr_internal
