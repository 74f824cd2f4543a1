// metalib.h -- metalib images: record layouts, creation, loading, saving, hashing and lookups.
#ifndef KORVO_KDR_METALIB_H
#define KORVO_KDR_METALIB_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "korvo/kdr/error.h"
#include "korvo/kdr/type_class.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Every record below has the same byte layout on every host: fixed-width
// fields only, references are u32 offsets from the start of the data area
// (image offset 164), KDR_PTR_NONE meaning none. Records are reached by
// pointer into a 4-byte aligned image; macro-group records may lie at any
// byte offset and are read through the accessors only.

#define KDR_MAGIC 0x02D6
#define KDR_BUILD 8
#define KDR_PTR_NONE 0xFFFFFFFFu
#define KDR_NAME_LEN 32
#define KDR_MACRO_NAME_LEN 64
#define KDR_HEADER_SIZE 164
#define KDR_META_HEAD_SIZE 188
#define KDR_ENTRY_SIZE 192
#define KDR_MACRO_SIZE 72
#define KDR_GROUP_HEAD_SIZE 52
#define KDR_MAX_DEPTH 32

// Meta flags.
#define KDR_META_FIXED_SIZE 0x01u
#define KDR_META_DEFAULT 0x04u
#define KDR_META_OPEN_ARRAY 0x08u
#define KDR_META_NAMES_NOT_UNIQUE 0x40u
// Entry flags.
#define KDR_ENTRY_SKIPPED 0x02u
#define KDR_ENTRY_POINTER 0x04u
#define KDR_ENTRY_HAS_ID 0x08u
#define KDR_ENTRY_FIXED_SIZE 0x20u
#define KDR_ENTRY_IS_COUNT 0x40u

typedef struct kdr_metalib {  // the 164-byte header; the data area follows
  uint16_t magic;
  uint16_t build;
  int32_t id;
  int32_t param;
  int32_t size;
  uint8_t reserved1[20];
  int32_t max_metas;
  int32_t cur_metas;
  int32_t max_macros;
  int32_t cur_macros;
  int32_t max_groups;
  int32_t cur_groups;
  uint8_t reserved2[8];
  int32_t version;
  uint32_t macro_ptr;
  uint32_t id_index_ptr;
  uint32_t name_index_ptr;
  uint32_t meta_index_ptr;
  uint32_t meta_area_ptr;
  uint32_t meta_free_ptr;
  int32_t str_free_bytes;
  uint32_t str_ptr;
  uint32_t str_free_ptr;
  uint32_t group_index_ptr;
  uint32_t group_area_ptr;
  int32_t group_area_size;
  int32_t reserved3;
  int32_t reserved4;
  int32_t reserved5;
  char name[KDR_NAME_LEN];
} kdr_metalib;

typedef struct kdr_macro {
  char name[KDR_MACRO_NAME_LEN];
  int32_t value;
  uint32_t desc_ptr;
} kdr_macro;

typedef struct kdr_id_index { int32_t id; int32_t meta_idx; } kdr_id_index;
typedef struct kdr_name_index { char name[KDR_NAME_LEN]; int32_t meta_idx; } kdr_name_index;
typedef struct kdr_meta_index { uint32_t ptr; int32_t size; } kdr_meta_index;
typedef struct kdr_group_index { uint32_t ptr; int32_t size; } kdr_group_index;

// Fixed head of a macro-group record; the two index arrays follow it.
typedef struct kdr_macrosgroup {
  int32_t count;
  int32_t capacity;
  uint32_t desc_ptr;
  uint32_t by_name_off;
  uint32_t by_value_off;
  char name[KDR_NAME_LEN];
} kdr_macrosgroup;

typedef struct kdr_entry {
  int32_t id;
  int32_t version;
  int32_t type_id;
  int32_t host_size;
  int32_t net_size;
  int32_t host_unit;
  int32_t net_unit;
  int32_t custom_unit;
  int32_t count;
  int32_t net_off;
  int32_t host_off;
  int32_t id_macro;
  int32_t version_macro;
  int32_t count_macro;
  int32_t type_row;
  int32_t custom_unit_macro;
  uint16_t flags;
  uint8_t db_flags;
  uint8_t order;
  int32_t si_net_off;
  int32_t si_host_off;
  int32_t si_width;
  int32_t si_type_row;
  int32_t refer_width;
  int32_t refer_host_off;
  uint32_t refer_ptr;
  int32_t select_width;
  int32_t select_host_off;
  uint32_t select_ptr;
  int32_t io;
  int32_t io_macro;
  uint32_t meta_ptr;
  int32_t max_id;
  int32_t min_id;
  int32_t max_id_macro;
  int32_t min_id_macro;
  char name[KDR_NAME_LEN];
  int32_t default_len;
  uint32_t desc_ptr;
  uint32_t cname_ptr;
  uint32_t default_ptr;
  uint32_t group_ptr;
  uint32_t custom_ptr;
} kdr_entry;

typedef struct kdr_meta {  // followed directly by its entries
  uint32_t flags;
  int32_t id;
  int32_t base_version;
  int32_t cur_version;
  int32_t type_id;
  int32_t record_size;
  int32_t net_unit;
  int32_t host_unit;
  int32_t custom_size;
  int32_t custom_size_macro;
  int32_t max_member_id;
  int32_t entry_count;
  uint32_t self_ptr;
  int32_t meta_idx;
  int32_t id_macro;
  int32_t type_row;
  int32_t version_macro;
  int32_t custom_align;
  int32_t align;
  int32_t vi_min;
  int32_t st_net_off;
  int32_t st_host_off;
  int32_t st_width;
  int32_t st_type_row;
  int32_t vi_net_off;
  int32_t vi_host_off;
  int32_t vi_width;
  int32_t sort_entry_idx;
  int32_t sort_off;
  uint32_t sort_meta_ptr;
  char name[KDR_NAME_LEN];
  uint32_t desc_ptr;
  uint32_t cname_ptr;
  int32_t split_factor;
  uint16_t split_rule;
  int16_t pk_count;
  int32_t reserved;
  int32_t split_key_host_off;
  uint32_t split_key_ptr;
  uint32_t pk_off;
  uint32_t depend_ptr;
} kdr_meta;

// Creation parameters of kdr_init_metalib.
typedef struct kdr_metalib_params {
  int32_t id;
  int32_t param;          // carried unchanged into header offset 8
  int32_t total_size;
  int32_t group_area_size;
  int32_t meta_area_size;
  int32_t string_size;
  int32_t max_macros;
  int32_t max_metas;
  int32_t max_groups;
  int32_t version;
  const char* name;       // at most 31 characters are stored
} kdr_metalib_params;

// Resolved length or count field (kdr_resolve_sizeinfo_path).
typedef struct kdr_sizeinfo {
  int32_t net_off;
  int32_t host_off;
  int32_t width;
  int32_t type_row;       // -1 when the path named a field, else the type's row
} kdr_sizeinfo;

// Resolved sort key (kdr_resolve_sortkey_path).
typedef struct kdr_sortkey {
  int32_t entry_idx;
  int32_t host_off;
  uint32_t meta_ptr;
} kdr_sortkey;

// ---- creating, loading, saving ----

// The smallest total_size an image laid out with these parameters needs
// (header, index tables and the three areas); -1 for negative counts or
// sizes, or a size past INT32_MAX.
int32_t kdr_metalib_size_needed(const kdr_metalib_params* params);

// Lays out an empty image in buf (params->total_size bytes, 4-byte aligned).
// KDR_ERR_BAD_LIB_PARAMS for impossible parameters, KDR_ERR_BAD_ARG for null
// or misaligned arguments.
int kdr_init_metalib(void* buf, const kdr_metalib_params* params);

// Loads an image from a file; *out receives a block the caller frees with
// kdr_free_metalib. KDR_ERR_FILE_OPEN_READ if the file cannot be opened,
// KDR_ERR_BAD_METALIB_FILE for a file whose length or content is not a sound
// image, KDR_ERR_BUILD_MISMATCH for a magic or build mismatch,
// KDR_ERR_NO_MEMORY when memory runs out. On failure *out is unchanged.
int kdr_load_metalib(kdr_metalib** out, const char* path);
// The same from an open stream, read from its start.
int kdr_load_metalib_fp(kdr_metalib** out, FILE* fp);
// The same from bytes in memory (copied).
int kdr_load_metalib_mem(kdr_metalib** out, const void* data, size_t len);
// Loads as kdr_load_metalib; when expected_hash is not null its first 16
// characters must equal those of kdr_metalib_hash, else KDR_ERR_HASH_MISMATCH.
int kdr_load_verify_metalib(kdr_metalib** out, const char* path, const char* expected_hash);
// Checks that an image of len bytes is sound: KDR_OK, KDR_ERR_BAD_METALIB_FILE
// or KDR_ERR_BUILD_MISMATCH.
int kdr_verify_metalib_image(const void* data, size_t len);
// Writes the image (its total size) to a file: KDR_ERR_FILE_OPEN_WRITE if it
// cannot be opened, KDR_ERR_FILE_WRITE if not every byte is written.
int kdr_save_metalib(const kdr_metalib* lib, const char* path);
// Frees a loaded image and nulls the handle; null is a no-op.
void kdr_free_metalib(kdr_metalib** handle);
// MD5 of the whole image as 32 lowercase hex digits and a NUL (33 bytes).
int kdr_metalib_hash(const kdr_metalib* lib, char out[33]);

// ---- accessors ----

int32_t kdr_metalib_size(const kdr_metalib* lib);            // -1 for null
const char* kdr_metalib_name(const kdr_metalib* lib);        // "" for null
int32_t kdr_metalib_version(const kdr_metalib* lib);         // -1 for null
const kdr_metalib* kdr_get_metalib_of_meta(const kdr_meta* meta);
// The meta at a meta index, or null.
const kdr_meta* kdr_get_meta_by_index(const kdr_metalib* lib, int32_t idx);
// Entry i of a meta (no range check beyond null).
const kdr_entry* kdr_meta_entries(const kdr_meta* meta);
// A macro by its index, or null.
const kdr_macro* kdr_get_macro_by_index(const kdr_metalib* lib, int32_t idx);
// A string stored at ptr in the data area, or null for KDR_PTR_NONE.
const char* kdr_get_string(const kdr_metalib* lib, uint32_t ptr);

// ---- finding metas and entries ----

// Binary search of the name index (byte-wise, case-sensitive); null if none.
const kdr_meta* kdr_get_meta_by_name(const kdr_metalib* lib, const char* name);
// The same as a linear scan over the meta index.
const kdr_meta* kdr_get_meta_by_name_linear(const kdr_metalib* lib, const char* name);
// Binary search of the ID index; null for id -1 or when absent.
const kdr_meta* kdr_get_meta_by_id(const kdr_metalib* lib, int32_t id);
// Custom size when above 0, else the host unit size; -1 for null.
int32_t kdr_get_meta_size(const kdr_meta* meta);
// Custom unit size when above 0, else the host unit size; -1 for null.
int32_t kdr_get_entry_unit_size(const kdr_entry* entry);
// Entry of a meta by exact name, or null.
const kdr_entry* kdr_get_entry_by_name(const kdr_meta* meta, const char* name);
// Index of an entry by exact name among count entries, or -1.
int32_t kdr_get_entry_index_by_name(const kdr_entry* entries, int32_t count, const char* name);
// Meta of a struct or union entry, or null.
const kdr_meta* kdr_get_entry_meta(const kdr_metalib* lib, const kdr_entry* entry);
// Union: the member a selector value picks; struct: the entry flagged with
// that ID. KDR_OK and the index, or -1 with *out_idx = -1.
int kdr_select_member(int32_t* out_idx, const kdr_meta* meta, int32_t value);

// ---- paths (dot-separated entry names) ----

// The entry a path names, or null.
const kdr_entry* kdr_get_entry_by_path(const kdr_meta* meta, const char* path);
// The entry and the summed host offset of a path: KDR_OK, KDR_ERR_BAD_PATH
// (no match or a skipped or pointer entry on the way) or KDR_ERR_BAD_ARG.
int kdr_entry_path_to_off(const kdr_meta* meta, const kdr_entry** out_entry,
                          int32_t* out_host_off, const char* path);
// A length or count field: a path (each entry before it fixed-size, the field
// an integer scalar without refer: else KDR_ERR_SIZEINFO_NOT_FIXED) or the
// name of an integer scalar type (kdr_type_is_integer_scalar; else
// KDR_ERR_BAD_SIZEINFO). start_idx >= 0 lets "this" stand for that entry; -1
// for none.
int kdr_resolve_sizeinfo_path(kdr_sizeinfo* out, const kdr_meta* meta, int32_t start_idx,
                              const char* path);
// Entry index, host offset and meta of a sort-key path, or KDR_ERR_ENTRY_BAD_SORTKEY.
int kdr_resolve_sortkey_path(kdr_sortkey* out, const kdr_meta* meta, const char* path);

// ---- macros ----

// KDR_OK, KDR_ERR_NO_MACRO or KDR_ERR_BAD_ARG.
int kdr_get_macro_value(int32_t* out, const kdr_metalib* lib, const char* name);
int32_t kdr_get_macro_index(const kdr_metalib* lib, const char* name);            // index or -1
// A number (decimal, 0x hex, leading-0 octal; macro index -1) when the text
// starts with a digit, "+" or "-"; else a macro name. KDR_OK, KDR_ERR_NO_MACRO
// or KDR_ERR_BAD_ARG.
int kdr_parse_value(int32_t* out_value, int32_t* out_macro_idx, const kdr_metalib* lib,
                    const char* text);
// Macro of a value in the entry's macro group, or null.
const kdr_macro* kdr_get_macro_by_value(const kdr_metalib* lib, const kdr_entry* entry,
                                        int32_t value);
// Macro of a name in the entry's macro group, or null.
const kdr_macro* kdr_get_macro_by_name_in_group(const kdr_metalib* lib, const kdr_entry* entry,
                                                const char* name);
// Name of the macro of that value without its group prefix, or null.
const char* kdr_get_macro_short_name(const kdr_metalib* lib, const kdr_entry* entry,
                                     int32_t value);
// Macro groups: by index (null if out of range), and their parts.
int32_t kdr_get_macrosgroup_count(const kdr_metalib* lib);
bool kdr_get_macrosgroup(const kdr_metalib* lib, int32_t idx, kdr_macrosgroup* out,
                         uint32_t* out_ptr);
// Macro index at position i of a group's name- or value-sorted array; -1 if out of range.
int32_t kdr_macrosgroup_member(const kdr_metalib* lib, uint32_t group_ptr, bool by_value,
                               int32_t i);

const char* kdr_get_entry_name(const kdr_entry* entry);                           // "" for null
const char* kdr_get_entry_id_macro_name(const kdr_metalib* lib, const kdr_entry* entry);  // "" if none
const char* kdr_get_entry_custom_attr(const kdr_metalib* lib, const kdr_entry* entry);    // null if none

#ifdef __cplusplus
}
#endif

#endif
