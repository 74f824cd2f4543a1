// Private helpers to reach records inside an image by their u32 references.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdint>
#include <cstring>

#include "korvo/kdr/metalib.h"

namespace kdr_internal {

inline const uint8_t* data_area(const kdr_metalib* lib) {
  return reinterpret_cast<const uint8_t*>(lib) + KDR_HEADER_SIZE;
}
inline uint8_t* data_area(kdr_metalib* lib) {
  return reinterpret_cast<uint8_t*>(lib) + KDR_HEADER_SIZE;
}

template <typename T>
inline const T* at(const kdr_metalib* lib, uint32_t ptr) {
  return reinterpret_cast<const T*>(data_area(lib) + ptr);
}
template <typename T>
inline T* at(kdr_metalib* lib, uint32_t ptr) {
  return reinterpret_cast<T*>(data_area(lib) + ptr);
}

inline const kdr_macro* macros(const kdr_metalib* lib) { return at<kdr_macro>(lib, lib->macro_ptr); }
inline const kdr_id_index* id_index(const kdr_metalib* lib) { return at<kdr_id_index>(lib, lib->id_index_ptr); }
inline const kdr_name_index* name_index(const kdr_metalib* lib) {
  return at<kdr_name_index>(lib, lib->name_index_ptr);
}
inline const kdr_meta_index* meta_index(const kdr_metalib* lib) {
  return at<kdr_meta_index>(lib, lib->meta_index_ptr);
}

inline const kdr_entry* entries_of(const kdr_meta* m) { return reinterpret_cast<const kdr_entry*>(m + 1); }
inline kdr_entry* entries_of(kdr_meta* m) { return reinterpret_cast<kdr_entry*>(m + 1); }

// The next entry a walk frame visits: a union frame (member >= 0) its one
// selected member, a struct frame its entries in order; null when done.
template <class Frame>
const kdr_entry* next_frame_entry(Frame& f) {
  const kdr_entry* es = entries_of(f.meta);
  if (f.member >= 0) {
    if (f.member_done) return nullptr;
    f.member_done = true;
    return &es[f.member];
  }
  return f.next < f.meta->entry_count ? &es[f.next++] : nullptr;
}

// The type classes of an entry (korvo/kdr/type_class.h).
inline bool is_composite(const kdr_entry* e) { return kdr_type_is_composite(e->type_id); }
inline bool is_string(const kdr_entry* e) { return kdr_type_is_string(e->type_id); }

inline const kdr_metalib* lib_of(const kdr_meta* m) {
  return reinterpret_cast<const kdr_metalib*>(reinterpret_cast<const uint8_t*>(m) - m->self_ptr -
                                              KDR_HEADER_SIZE);
}

// Meta of a struct/union entry; a validated image guarantees the reference.
inline const kdr_meta* nested_meta(const kdr_meta* owner, const kdr_entry* e) {
  if (e->meta_ptr == KDR_PTR_NONE) return nullptr;
  return at<kdr_meta>(lib_of(owner), e->meta_ptr);
}

// Macro-group records may lie at any byte offset: copy them out.
inline kdr_macrosgroup read_group(const kdr_metalib* lib, uint32_t ptr) {
  kdr_macrosgroup g;
  std::memcpy(&g, data_area(lib) + ptr, sizeof g);
  return g;
}
inline kdr_group_index read_group_index(const kdr_metalib* lib, int32_t i) {
  kdr_group_index gi;
  std::memcpy(&gi, data_area(lib) + lib->group_index_ptr + 8u * static_cast<uint32_t>(i), sizeof gi);
  return gi;
}
inline int32_t read_i32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Byte-wise comparison of two NUL-terminated names in fields of n bytes.
inline int name_cmp(const char* a, const char* b, size_t n) {
  return std::strncmp(a, b, n) < 0 ? -1 : (std::strncmp(a, b, n) > 0 ? 1 : 0);
}

// Union-member selection shared by lookups and conversions.
int32_t select_member_index(const kdr_meta* meta, int32_t value);

// The same selection with the common case inline: the member whose ID range
// starts at the value, found by its position.
inline int32_t select_union_member(const kdr_meta* u, int32_t v) {
  const kdr_entry* es = entries_of(u);
  if (u->type_id == KDR_TYPE_UNION && u->entry_count > 0) {
    const int64_t probe = int64_t{v} - es[0].min_id;
    if (probe >= 0 && probe < u->entry_count && es[probe].min_id == v && es[probe].min_id <= es[probe].max_id) {
      return static_cast<int32_t>(probe);
    }
  }
  return select_member_index(u, v);
}

}  // namespace kdr_internal
