// builder.h -- adding macros, macro groups and metas to an image laid out by kdr_init_metalib.
#ifndef KORVO_KDR_BUILDER_H
#define KORVO_KDR_BUILDER_H

#include <stdint.h>

#include "korvo/kdr/metalib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Values given as text are parsed with kdr_parse_value: a number, or the name
// of a macro already in the image (its index is then recorded). Null means
// "not given". All metas are packed (alignment 1). Descriptions, Chinese
// names and custom attributes are stored byte for byte: images hold GBK text.

typedef struct kdr_entry_def {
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
} kdr_entry_def;

typedef struct kdr_meta_def {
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
} kdr_meta_def;

// Adds a macro. KDR_OK, or KDR_ERR_TOO_MANY_MACROS (table full),
// KDR_ERR_MACRO_NO_NAME, KDR_ERR_META_NAME_CONFLICT (name taken),
// KDR_ERR_NO_STRING_SPACE (no room for the description), KDR_ERR_BAD_ARG.
int kdr_add_macro(kdr_metalib* lib, const char* name, int32_t value, const char* desc);

// Adds a group of existing macros named in order. KDR_OK, or KDR_ERR_NO_MACRO
// (unknown macro), KDR_ERR_MACROSGROUP_FAILED (no room or too many groups),
// KDR_ERR_BAD_ARG.
int kdr_add_macrosgroup(kdr_metalib* lib, const char* name, const char* desc,
                        const char* const* macro_names, int32_t n);

// Adds a meta with its entries, computing offsets, sizes, flags and the
// indexes. On failure the image is unchanged apart from unused space.
// Errors: KDR_ERR_NO_META_SPACE, KDR_ERR_NO_STRING_SPACE,
// KDR_ERR_META_NAME_CONFLICT, KDR_ERR_ENTRY_ID_CONFLICT (duplicate member
// ID), KDR_ERR_ENTRY_BAD_TYPE (unknown type, or a pointer
// entry whose type is no number), KDR_ERR_ENTRY_BAD_SELECT,
// KDR_ERR_ENTRY_BAD_COUNT, KDR_ERR_ENTRY_BAD_ID, KDR_ERR_ENTRY_BAD_DEFAULT,
// KDR_ERR_META_BAD_VERSION_INDICATOR, KDR_ERR_BAD_SIZEINFO /
// KDR_ERR_ENTRY_BAD_SIZEINFO / KDR_ERR_SIZEINFO_NOT_FIXED (size info),
// KDR_ERR_ENTRY_BAD_REFER, KDR_ERR_META_NO_MEMBER (no entries),
// KDR_ERR_BAD_ARG.
int kdr_add_meta(kdr_metalib* lib, const kdr_meta_def* def);

#ifdef __cplusplus
}
#endif

#endif
