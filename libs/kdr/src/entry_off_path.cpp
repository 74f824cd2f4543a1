// kdr_entry_off_to_path: the dotted path of the entry at a host offset.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image.h"
#include "korvo/kdr/print.h"

using namespace kdr_internal;

// Returns a static buffer that the next call overwrites. A null meta or a negative offset yields a
// fixed text instead.
const char* kdr_entry_off_to_path(const kdr_meta* meta, int32_t host_off) {
  static char path[1056];
  if (!meta || host_off < 0) return "Unknow";
  path[0] = '\0';
  size_t len = 0;
  const kdr_meta* cur = meta;
  int64_t off = host_off;
  for (int depth = 0; cur && depth < KDR_MAX_DEPTH; ++depth) {
    const kdr_entry* es = entries_of(cur);
    const kdr_entry* hit = nullptr;
    for (int32_t i = 0; i < cur->entry_count && !hit; ++i) {
      // An entry spans host_unit times count bytes, with a count of 0 or less treated as one
      // element; int64 keeps the product from overflowing.
      const int64_t size = int64_t{es[i].host_unit} * (es[i].count > 0 ? es[i].count : 1);
      if (off >= es[i].host_off && off < es[i].host_off + size) hit = &es[i];
    }
    // When a nested level has no match, the names found so far are returned.
    if (!hit) return depth == 0 ? "UnKnow" : path;
    const int n = std::snprintf(path + len, sizeof path - len, depth == 0 ? "%s" : ".%s", hit->name);
    // snprintf reports the full length it wanted to write, so len is capped at the last byte when
    // a name was cut short.
    if (n > 0) len = std::min(sizeof path - 1, len + static_cast<size_t>(n));
    if (!is_composite(hit)) break;
    const kdr_meta* next = nested_meta(cur, hit);
    // Within an array of structs, the offset inside the element.
    off = next->host_unit > 0 ? (off - hit->host_off) % next->host_unit : 0;
    cur = next;
  }
  return path;
}
