// Finding metas by name and ID, entries by name, and union members by selector.
#include <cstring>

#include "image.h"

using namespace kdr_internal;

// Binary search over the name index, then through meta_idx to the record. In an image that passed
// validation, check_indexes has confirmed that this index is sorted by name.
const kdr_meta* kdr_get_meta_by_name(const kdr_metalib* lib, const char* name) {
  if (!lib || !name) return nullptr;
  const kdr_name_index* idx = name_index(lib);
  int32_t lo = 0, hi = lib->cur_metas - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = std::strncmp(idx[mid].name, name, KDR_NAME_LEN);
    if (c == 0) return kdr_get_meta_by_index(lib, idx[mid].meta_idx);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// Gives the same answer as kdr_get_meta_by_name by scanning metas in index order, so it does not
// depend on the order of the name index.
const kdr_meta* kdr_get_meta_by_name_linear(const kdr_metalib* lib, const char* name) {
  if (!lib || !name) return nullptr;
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    if (std::strncmp(m->name, name, KDR_NAME_LEN) == 0) return m;
  }
  return nullptr;
}

// An id of -1 is never searched for. The ID index is searched as sorted by ascending id; with
// duplicate ids, whichever the probe reaches first is returned.
const kdr_meta* kdr_get_meta_by_id(const kdr_metalib* lib, int32_t id) {
  if (!lib || id == -1) return nullptr;
  const kdr_id_index* idx = id_index(lib);
  int32_t lo = 0, hi = lib->cur_metas - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (idx[mid].id == id) return kdr_get_meta_by_index(lib, idx[mid].meta_idx);
    if (idx[mid].id < id) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// A positive custom_size takes precedence over the host unit size.
int32_t kdr_get_meta_size(const kdr_meta* meta) {
  if (!meta) return -1;
  return meta->custom_size > 0 ? meta->custom_size : meta->host_unit;
}

int32_t kdr_get_entry_unit_size(const kdr_entry* entry) {
  if (!entry) return -1;
  return entry->custom_unit > 0 ? entry->custom_unit : entry->host_unit;
}

// A count of zero or less finds nothing and returns -1.
int32_t kdr_get_entry_index_by_name(const kdr_entry* entries, int32_t count, const char* name) {
  if (!entries || !name) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (std::strncmp(entries[i].name, name, KDR_NAME_LEN) == 0) return i;
  }
  return -1;
}

const kdr_entry* kdr_get_entry_by_name(const kdr_meta* meta, const char* name) {
  if (!meta) return nullptr;
  const int32_t i = kdr_get_entry_index_by_name(entries_of(meta), meta->entry_count, name);
  return i < 0 ? nullptr : &entries_of(meta)[i];
}

// Non-composite entries give null even when their meta_ptr is set.
const kdr_meta* kdr_get_entry_meta(const kdr_metalib* lib, const kdr_entry* entry) {
  if (!lib || !entry || entry->meta_ptr == KDR_PTR_NONE) return nullptr;
  if (!is_composite(entry)) return nullptr;
  return at<kdr_meta>(lib, entry->meta_ptr);
}

namespace kdr_internal {

// Maps a selector value v to a member index. A non-union meta takes the first member with the ID
// flag whose id equals v. A union tries a direct probe, then a range search over [min_id, max_id],
// and otherwise uses the fallback.
int32_t select_member_index(const kdr_meta* meta, int32_t v) {
  const kdr_entry* e = entries_of(meta);
  const int32_t n = meta->entry_count;
  if (meta->type_id != KDR_TYPE_UNION) {
    for (int32_t i = 0; i < n; ++i) {
      if ((e[i].flags & KDR_ENTRY_HAS_ID) && e[i].id == v) return i;
    }
    return -1;
  }
  if (n < 1) return -1;
  // A first member without an ID range takes what no other member matches.
  const int32_t fallback = e[0].min_id > e[0].max_id ? 0 : -1;
  // This is the fast path when members are numbered densely from e[0].min_id: with min_ids 10, 11,
  // 12 and v 12, the probe is 2. The int64 arithmetic keeps v - min_id from overflowing.
  const int64_t probe = int64_t{v} - e[0].min_id;
  if (probe >= 0 && probe < n) {
    const kdr_entry& c = e[probe];
    if (c.min_id == v && c.min_id <= c.max_id) return static_cast<int32_t>(probe);
  }
  // Below 16 members a linear scan is used, and the first member whose range holds v wins.
  if (n < 16) {
    for (int32_t i = 0; i < n; ++i) {
      if (e[i].min_id <= v && v <= e[i].max_id) return i;
    }
    return fallback;
  }
  // The binary search treats the ranges as ascending. A member with an empty range (min > max)
  // counts as lying below v, so the search moves right past it.
  int32_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const kdr_entry& c = e[mid];
    if (c.min_id > c.max_id || v > c.max_id) {
      lo = mid + 1;
    } else if (v < c.min_id) {
      hi = mid - 1;
    } else {
      return mid;
    }
  }
  return fallback;
}

}  // namespace kdr_internal

// *out_idx is set to -1 before the argument check, so every failure leaves a defined value. The
// function returns 0 when a member is found and -1 otherwise.
int kdr_select_member(int32_t* out_idx, const kdr_meta* meta, int32_t value) {
  if (out_idx) *out_idx = -1;
  if (!out_idx || !meta) return -1;
  *out_idx = select_member_index(meta, value);
  return *out_idx >= 0 ? 0 : -1;
}
