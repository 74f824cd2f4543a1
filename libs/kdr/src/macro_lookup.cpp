// Macros: lookups by name and value, macro groups, value parsing, short names.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fail_if.h"
#include "korvo/base/ascii.h"
#include "image.h"

using namespace kdr_internal;

// Scans the macro table in storage order, comparing at most KDR_MACRO_NAME_LEN characters, so when
// two macros share a name the lower index is returned. Returns -1 for a null library, a null name
// or no match.
int32_t kdr_get_macro_index(const kdr_metalib* lib, const char* name) {
  if (!lib || !name) return -1;
  const kdr_macro* m = macros(lib);
  for (int32_t i = 0; i < lib->cur_macros; ++i) {
    if (std::strncmp(m[i].name, name, KDR_MACRO_NAME_LEN) == 0) return i;
  }
  return -1;
}

// On any failure *out is left untouched; the value comes from the same index that
// kdr_get_macro_index finds.
int kdr_get_macro_value(int32_t* out, const kdr_metalib* lib, const char* name) {
  KDR_FAIL_IF(!out || !lib || !name, KDR_ERR_BAD_ARG);
  const int32_t i = kdr_get_macro_index(lib, name);
  KDR_FAIL_IF(i < 0, KDR_ERR_NO_MACRO);
  *out = macros(lib)[i].value;
  return KDR_OK;
}

// Text is either a number or a macro name. A numeric value gives *out_macro_idx -1; a name gives
// the macro's index, so callers can tell the two apart.
int kdr_parse_value(int32_t* out_value, int32_t* out_macro_idx, const kdr_metalib* lib, const char* text) {
  KDR_FAIL_IF(!out_value || !out_macro_idx || !text, KDR_ERR_BAD_ARG);
  const char c = text[0];
  // A leading digit, '+' or '-' selects strtol with base 0: "0x1F" gives 31, "017" gives 15 and
  // "-8" gives -8. Characters after the number are ignored, so "12abc" gives 12, and the long
  // result is cast to int32_t.
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') {
    *out_value = static_cast<int32_t>(std::strtol(text, nullptr, 0));
    *out_macro_idx = -1;
    return KDR_OK;
  }
  // Only the name path needs the library, so a null lib is accepted for numeric text.
  KDR_FAIL_IF(!lib, KDR_ERR_BAD_ARG);
  const int32_t i = kdr_get_macro_index(lib, text);
  KDR_FAIL_IF(i < 0, KDR_ERR_NO_MACRO);
  *out_value = macros(lib)[i].value;
  *out_macro_idx = i;
  return KDR_OK;
}

int32_t kdr_get_macrosgroup_count(const kdr_metalib* lib) { return lib ? lib->cur_groups : 0; }

// Copies the group header by value. out_ptr receives the group's offset in the data area, which is
// the form kdr_macrosgroup_member and an entry's group_ptr use.
bool kdr_get_macrosgroup(const kdr_metalib* lib, int32_t idx, kdr_macrosgroup* out, uint32_t* out_ptr) {
  if (!lib || !out || idx < 0 || idx >= lib->cur_groups) return false;
  const kdr_group_index gi = read_group_index(lib, idx);
  *out = read_group(lib, gi.ptr);
  if (out_ptr) *out_ptr = gi.ptr;
  return true;
}

// A group holds two arrays of int32 macro indexes at by_name_off and by_value_off from its start.
// Member i is read 4*i bytes into the chosen array: with by_value_off 40 and i 3 it is read at
// group_ptr + 52. An i outside [0, count) gives -1.
int32_t kdr_macrosgroup_member(const kdr_metalib* lib, uint32_t group_ptr, bool by_value, int32_t i) {
  if (!lib || group_ptr == KDR_PTR_NONE) return -1;
  const kdr_macrosgroup g = read_group(lib, group_ptr);
  if (i < 0 || i >= g.count) return -1;
  const uint32_t off = by_value ? g.by_value_off : g.by_name_off;
  return read_i32(data_area(lib) + group_ptr + off + 4u * static_cast<uint32_t>(i));
}

// Binary search over the group's by-value array, which it takes to be in ascending macro value.
// With equal values, the one the probe reaches first is returned. Null entry or no group gives
// null.
const kdr_macro* kdr_get_macro_by_value(const kdr_metalib* lib, const kdr_entry* entry, int32_t value) {
  if (!lib || !entry || entry->group_ptr == KDR_PTR_NONE) return nullptr;
  const kdr_macrosgroup g = read_group(lib, entry->group_ptr);
  int32_t lo = 0, hi = g.count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const kdr_macro* m = &macros(lib)[kdr_macrosgroup_member(lib, entry->group_ptr, true, mid)];
    if (m->value == value) return m;
    if (m->value < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// The same search over the by-name array, ordered by strncmp on the macro names.
const kdr_macro* kdr_get_macro_by_name_in_group(const kdr_metalib* lib, const kdr_entry* entry,
                                                const char* name) {
  if (!lib || !entry || !name || entry->group_ptr == KDR_PTR_NONE) return nullptr;
  const kdr_macrosgroup g = read_group(lib, entry->group_ptr);
  int32_t lo = 0, hi = g.count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const kdr_macro* m = &macros(lib)[kdr_macrosgroup_member(lib, entry->group_ptr, false, mid)];
    const int c = std::strncmp(m->name, name, KDR_MACRO_NAME_LEN);
    if (c == 0) return m;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// Strips the group's name from the front of the macro's name, comparing each group-name character
// uppercased against the macro name. Group "color" and macro "COLOR_RED" give "RED". If the group
// name is not a full prefix, the whole macro name is returned.
const char* kdr_get_macro_short_name(const kdr_metalib* lib, const kdr_entry* entry, int32_t value) {
  const kdr_macro* m = kdr_get_macro_by_value(lib, entry, value);
  if (!m) return nullptr;
  const kdr_macrosgroup g = read_group(lib, entry->group_ptr);
  size_t i = 0;
  while (i < KDR_NAME_LEN && g.name[i] != '\0' && i < KDR_MACRO_NAME_LEN &&
         korvo::AsciiUpper(g.name[i]) == m->name[i]) {
    ++i;
  }
  // The group name did not end inside the compared span, so it is not a prefix of the macro name.
  if (i >= KDR_NAME_LEN || g.name[i] != '\0') return m->name;
  // Skip the separator after the prefix, but never past the name's end.
  return m->name[i] == '\0' ? m->name + i : m->name + i + 1;
}

const char* kdr_get_entry_name(const kdr_entry* entry) { return entry ? entry->name : ""; }

// id_macro is an index into the macro table; a negative or out-of-range index gives an empty
// string rather than null.
const char* kdr_get_entry_id_macro_name(const kdr_metalib* lib, const kdr_entry* entry) {
  if (!lib || !entry || entry->id_macro < 0 || entry->id_macro >= lib->cur_macros) return "";
  return macros(lib)[entry->id_macro].name;
}

// An entry with custom_ptr KDR_PTR_NONE gives null through kdr_get_string.
const char* kdr_get_entry_custom_attr(const kdr_metalib* lib, const kdr_entry* entry) {
  if (!lib || !entry) return nullptr;
  return kdr_get_string(lib, entry->custom_ptr);
}
