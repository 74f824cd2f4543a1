// Adding macros, macro groups and metas to an image laid out by kdr_init_metalib.
#pragma once

#include <cstdint>

#include "korvo/kdr/metalib.h"

// Values given as text are parsed with kdr_parse_value: a number, or the name
// of a macro already in the image (its index is then recorded). Null means
// "not given". All metas are packed (alignment 1). Descriptions, Chinese
// names and custom attributes are stored byte for byte: images hold GBK text.

struct kdr_entry_def {
  const char* name;
  const char* type;        // a type-table name, or the name of a meta added before
  const char* id;          // union member or struct member ID
  const char* version;     // default: the meta's base version
  const char* count;       // default 1; "0" is an open array (needs a refer)
  const char* refer;       // path of the count field within the meta
  const char* select;      // path of the selector field (union entries)
  const char* size;        // custom unit size (bytes reserved per string)
  const char* sizeinfo;    // length field path, or a type name for a prefix
  const char* minid;       // union member selector range
  const char* maxid;
  const void* default_value;  // host-form bytes
  int32_t default_len;
  const char* macrosgroup; // name of a macro group the values belong to
  const char* desc;
  const char* cname;
  const char* custom;
  uint16_t extra_flags;    // KDR_ENTRY_SKIPPED or KDR_ENTRY_POINTER
};

struct kdr_meta_def {
  const char* name;
  int32_t type_id;            // KDR_TYPE_STRUCT or KDR_TYPE_UNION
  const char* id;
  const char* version;        // base version; default: the metalib's version
  const char* sizeinfo;       // size type: path of a field, or a prefix type name
  const char* versionindicator;  // path of the field holding the data version
  const char* desc;
  const char* cname;
  const kdr_entry_def* entries;
  int32_t entry_count;
};

// Adds a macro: 0, 19 (table full), 14 (no name), 26 (name taken), 24 (no
// room for the description) or 100.
int kdr_add_macro(kdr_metalib* lib, const char* name, int32_t value, const char* desc);

// Adds a group of existing macros named in order: 0, 27 (unknown macro), 90
// (no room or too many groups) or 100.
int kdr_add_macrosgroup(kdr_metalib* lib, const char* name, const char* desc,
                        const char* const* macro_names, int32_t n);

// Adds a meta with its entries, computing offsets, sizes, flags and the
// indexes. On failure the image is unchanged apart from unused space. Errors:
// 23 no room for the meta, 24 no room for strings, 26 name taken, 28
// duplicate member ID, 30 unknown type, 36 select, 40 count, 41 id, 42
// default, 51 version indicator, 52/64/71 size info, 63 refer, 62 no
// entries, 100 bad arguments.
int kdr_add_meta(kdr_metalib* lib, const kdr_meta_def* def);
