// Path resolution: dot-separated entry names to entries, offsets and length fields.
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/base/ascii.h"
#include "korvo/kdr/types.h"

using namespace kdr_internal;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits off the next component into comp (trimmed); false when it is too
// long to be a name. *rest points past the dot, or at the end.
bool next_component(const char** rest, char comp[KDR_NAME_LEN]) {
  const char* s = *rest;
  const char* dot = std::strchr(s, '.');
  const size_t len = dot ? static_cast<size_t>(dot - s) : std::strlen(s);
  if (len >= KDR_NAME_LEN) return false;
  size_t b = 0, e = len;
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  std::memcpy(comp, s + b, e - b);
  comp[e - b] = '\0';
  *rest = dot ? dot + 1 : s + len;
  return true;
}

struct Walk {
  const kdr_entry* entry = nullptr;
  const kdr_meta* owner = nullptr;  // meta holding the entry
  int32_t entry_idx = -1;
  int32_t host_off = 0;
  int32_t net_off = 0;
  bool passed_barrier = false;     // a skipped or pointer entry was passed
  bool all_fixed = true;           // every entry before each matched one has a fixed size
};

// Follows path from meta. start_idx >= 0 makes "this" the entry at that index.
bool walk_path(const kdr_meta* meta, const char* path, int32_t start_idx, Walk* w) {
  const char* rest = path;
  const kdr_meta* cur = meta;
  char comp[KDR_NAME_LEN];
  bool first = true;
  while (*rest != '\0' || first) {
    if (!next_component(&rest, comp)) return false;
    const bool is_this = korvo::EqualNoCase(comp, "this");
    if (first && is_this && start_idx < 0) {
      first = false;
      if (*rest == '\0') break;
      continue;
    }
    first = false;
    if (!cur) return false;  // components remain after an entry without a meta
    int32_t i;
    if (is_this && start_idx >= 0 && cur == meta) {
      i = start_idx < meta->entry_count ? start_idx : -1;
    } else {
      i = kdr_get_entry_index_by_name(entries_of(cur), cur->entry_count, comp);
    }
    if (i < 0) return false;
    const kdr_entry* e = &entries_of(cur)[i];
    for (int32_t k = 0; k < i; ++k) {
      if (!(entries_of(cur)[k].flags & KDR_ENTRY_FIXED_SIZE)) w->all_fixed = false;
    }
    if (w->entry && (w->entry->flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER))) w->passed_barrier = true;
    w->entry = e;
    w->owner = cur;
    w->entry_idx = i;
    w->host_off += e->host_off;
    w->net_off += e->net_off;
    cur = is_composite(e) ? nested_meta(cur, e) : nullptr;
  }
  return w->entry != nullptr;
}

}  // namespace

const kdr_entry* kdr_get_entry_by_path(const kdr_meta* meta, const char* path) {
  if (!meta || !path) return nullptr;
  Walk w;
  return walk_path(meta, path, -1, &w) ? w.entry : nullptr;
}

int kdr_entry_path_to_off(const kdr_meta* meta, const kdr_entry** out_entry, int32_t* out_host_off,
                          const char* path) {
  KDR_FAIL_IF(!meta || !out_entry || !out_host_off || !path, KDR_ERR_BAD_ARG);
  Walk w;
  KDR_FAIL_IF(!walk_path(meta, path, -1, &w) || w.passed_barrier, KDR_ERR_BAD_PATH);
  *out_entry = w.entry;
  *out_host_off = w.host_off;
  return KDR_OK;
}

int kdr_resolve_sizeinfo_path(kdr_sizeinfo* out, const kdr_meta* meta, int32_t start_idx, const char* path) {
  KDR_FAIL_IF(!out || !meta || !path, KDR_ERR_BAD_ARG);
  const int32_t row = kdr_get_type_by_name(path);
  if (row >= 0) {
    const kdr_type_row* t = kdr_get_type_row(row);
    KDR_FAIL_IF(!kdr_type_is_integer_scalar(t->id), KDR_ERR_BAD_SIZEINFO);
    out->type_row = row;
    out->width = t->size;
    return KDR_OK;
  }
  Walk w;
  KDR_FAIL_IF(!walk_path(meta, path, start_idx, &w) || w.passed_barrier, KDR_ERR_BAD_SIZEINFO);
  const kdr_entry* e = w.entry;
  KDR_FAIL_IF(!w.all_fixed || e->count != 1 || e->refer_width > 0 || !kdr_type_is_integer_scalar(e->type_id),
              KDR_ERR_SIZEINFO_NOT_FIXED);
  out->net_off = w.net_off;
  out->host_off = w.host_off;
  out->width = e->host_unit;
  out->type_row = -1;
  return KDR_OK;
}

int kdr_resolve_sortkey_path(kdr_sortkey* out, const kdr_meta* meta, const char* path) {
  KDR_FAIL_IF(!out || !meta || !path, KDR_ERR_BAD_ARG);
  Walk w;
  KDR_FAIL_IF(!walk_path(meta, path, -1, &w) || w.passed_barrier, KDR_ERR_ENTRY_BAD_SORTKEY);
  out->entry_idx = w.entry_idx;
  out->host_off = w.host_off;
  out->meta_ptr = w.owner->self_ptr;
  return KDR_OK;
}
