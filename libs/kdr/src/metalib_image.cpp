// Image layout: record size checks, kdr_init_metalib and the header accessors.
#include <cstddef>
#include <cstring>

#include "fail_if.h"
#include "image.h"

using namespace kdr_internal;

// The image is used by casting bytes to these structs, so these assertions pin each record's size
// and key offsets to the stored layout. A field change that moves them fails to compile.
static_assert(sizeof(kdr_metalib) == KDR_HEADER_SIZE, "header layout");
static_assert(offsetof(kdr_metalib, max_metas) == 36 && offsetof(kdr_metalib, version) == 68 &&
                  offsetof(kdr_metalib, group_area_size) == 116 && offsetof(kdr_metalib, name) == 132,
              "header offsets");
static_assert(sizeof(kdr_macro) == KDR_MACRO_SIZE, "macro layout");
static_assert(sizeof(kdr_name_index) == 36 && sizeof(kdr_id_index) == 8, "index layout");
static_assert(sizeof(kdr_macrosgroup) == KDR_GROUP_HEAD_SIZE, "group layout");
static_assert(sizeof(kdr_meta) == KDR_META_HEAD_SIZE, "meta layout");
static_assert(offsetof(kdr_meta, name) == 120 && offsetof(kdr_meta, split_rule) == 164 &&
                  offsetof(kdr_meta, depend_ptr) == 184,
              "meta offsets");
static_assert(sizeof(kdr_entry) == KDR_ENTRY_SIZE, "entry layout");
static_assert(offsetof(kdr_entry, flags) == 64 && offsetof(kdr_entry, meta_ptr) == 116 &&
                  offsetof(kdr_entry, name) == 136 && offsetof(kdr_entry, custom_ptr) == 188,
              "entry offsets");

// Adds up the header, 52 bytes per meta slot (8 ID index, 36 name index, 8 meta index), 72 per
// macro, 8 per group index slot, and the three areas. For 10 metas, 20 macros, 2 groups and areas
// of 1000, 500 and 200 bytes: header + 520 + 1440 + 16 + 1700. The sum is done in int64, so
// anything over INT32_MAX gives -1.
int32_t kdr_metalib_size_needed(const kdr_metalib_params* p) {
  if (!p || p->max_macros < 0 || p->max_metas < 0 || p->max_groups < 0 || p->meta_area_size < 0 ||
      p->string_size < 0 || p->group_area_size < 0)
    return -1;
  const int64_t need = int64_t{KDR_HEADER_SIZE} + 52 * int64_t{p->max_metas} + 72 * int64_t{p->max_macros} +
                       8 * int64_t{p->max_groups} + p->meta_area_size + p->string_size + p->group_area_size;
  return need > INT32_MAX ? -1 : static_cast<int32_t>(need);
}

// Lays out an empty image in the caller's buffer. The buffer must be 4-byte aligned and at least
// total_size bytes long, since all of total_size is cleared.
int kdr_init_metalib(void* buf, const kdr_metalib_params* p) {
  KDR_FAIL_IF(!buf || !p, KDR_ERR_BAD_ARG);
  KDR_FAIL_IF(reinterpret_cast<uintptr_t>(buf) % 4 != 0, KDR_ERR_BAD_ARG);
  // At least one macro slot or one meta slot is required.
  KDR_FAIL_IF(p->max_macros < 1 && p->max_metas < 1, KDR_ERR_BAD_LIB_PARAMS);
  KDR_FAIL_IF(p->max_macros < 0 || p->max_metas < 0 || p->max_groups < 0, KDR_ERR_BAD_LIB_PARAMS);
  KDR_FAIL_IF(p->meta_area_size < 0 || p->string_size < 0 || p->group_area_size < 0,
              KDR_ERR_BAD_LIB_PARAMS);
  const int32_t need = kdr_metalib_size_needed(p);
  KDR_FAIL_IF(need < 0 || need > p->total_size, KDR_ERR_BAD_LIB_PARAMS);

  // Clearing starts every current count at zero and supplies the terminator for the name copy.
  std::memset(buf, 0, static_cast<size_t>(p->total_size));
  auto* lib = static_cast<kdr_metalib*>(buf);
  lib->magic = KDR_MAGIC;
  lib->build = KDR_BUILD;
  lib->id = p->id;
  lib->param = p->param;
  lib->size = p->total_size;
  lib->max_metas = p->max_metas;
  lib->max_macros = p->max_macros;
  lib->max_groups = p->max_groups;
  lib->version = p->version;
  if (p->name) {
    // At most KDR_NAME_LEN - 1 characters are copied, so a NUL from the cleared buffer always
    // remains.
    std::strncpy(lib->name, p->name, KDR_NAME_LEN - 1);
  }
  const uint32_t metas = static_cast<uint32_t>(p->max_metas);
  // Offsets are relative to the data area after the header. Regions follow in the same order and
  // sizes that kdr_metalib_size_needed counts: macros, ID index, name index, meta index, meta
  // area, string buffer, group index, group area.
  lib->macro_ptr = 0;
  lib->id_index_ptr = 72u * static_cast<uint32_t>(p->max_macros);
  lib->name_index_ptr = lib->id_index_ptr + 8u * metas;
  lib->meta_index_ptr = lib->name_index_ptr + 36u * metas;
  lib->meta_area_ptr = lib->meta_index_ptr + 8u * metas;
  // The meta area and string buffer start empty, with their free offsets at their own starts.
  lib->meta_free_ptr = lib->meta_area_ptr;
  lib->str_ptr = lib->meta_area_ptr + static_cast<uint32_t>(p->meta_area_size);
  lib->str_free_ptr = lib->str_ptr;
  lib->str_free_bytes = p->string_size;
  lib->group_index_ptr = lib->str_ptr + static_cast<uint32_t>(p->string_size);
  lib->group_area_ptr = lib->group_index_ptr + 8u * static_cast<uint32_t>(p->max_groups);
  lib->group_area_size = p->group_area_size;
  lib->reserved3 = -1;
  lib->reserved4 = -1;
  return KDR_OK;
}

int32_t kdr_metalib_size(const kdr_metalib* lib) { return lib ? lib->size : -1; }

const char* kdr_metalib_name(const kdr_metalib* lib) { return lib ? lib->name : ""; }

int32_t kdr_metalib_version(const kdr_metalib* lib) { return lib ? lib->version : -1; }

const kdr_metalib* kdr_get_metalib_of_meta(const kdr_meta* meta) { return meta ? lib_of(meta) : nullptr; }

// Goes through the meta index slot to the record's offset in the data area.
const kdr_meta* kdr_get_meta_by_index(const kdr_metalib* lib, int32_t idx) {
  if (!lib || idx < 0 || idx >= lib->cur_metas) return nullptr;
  return at<kdr_meta>(lib, meta_index(lib)[idx].ptr);
}

const kdr_entry* kdr_meta_entries(const kdr_meta* meta) { return meta ? entries_of(meta) : nullptr; }

const kdr_macro* kdr_get_macro_by_index(const kdr_metalib* lib, int32_t idx) {
  if (!lib || idx < 0 || idx >= lib->cur_macros) return nullptr;
  return &macros(lib)[idx];
}

// ptr is taken as a data-area offset with no bounds check here; KDR_PTR_NONE gives null.
const char* kdr_get_string(const kdr_metalib* lib, uint32_t ptr) {
  if (!lib || ptr == KDR_PTR_NONE) return nullptr;
  return reinterpret_cast<const char*>(data_area(lib) + ptr);
}
