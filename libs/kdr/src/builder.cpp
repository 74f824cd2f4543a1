// Building images: macros, macro groups and metas added to an initialised image.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/builder.h"
#include "korvo/kdr/types.h"

using namespace kdr_internal;

namespace {

// The reference of a record is its byte offset from the image's data area, the form stored in
// refer_ptr, select_ptr and self_ptr; rec must lie inside that area.
uint32_t ptr_of(const kdr_metalib* lib, const void* rec) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(rec) - data_area(lib));
}

// Copies bytes into the string buffer; *ptr receives their reference.
int add_bytes(kdr_metalib* lib, const void* data, int32_t len, uint32_t* ptr) {
  // The free pointer and the free byte count move together, so the string area shrinks by exactly
  // len: with 10 bytes free, adding 6 stores at the old free pointer and leaves 4 free.
  KDR_FAIL_IF(len > lib->str_free_bytes, KDR_ERR_NO_STRING_SPACE);
  *ptr = lib->str_free_ptr;
  std::memcpy(data_area(lib) + lib->str_free_ptr, data, static_cast<size_t>(len));
  lib->str_free_ptr += static_cast<uint32_t>(len);
  lib->str_free_bytes -= len;
  return KDR_OK;
}

// Absent text stores KDR_PTR_NONE and takes no space; present text takes its length plus the NUL,
// so "abc" uses 4 bytes.
int add_string(kdr_metalib* lib, const char* text, uint32_t* ptr) {
  *ptr = KDR_PTR_NONE;
  if (!text) return KDR_OK;
  return add_bytes(lib, text, static_cast<int32_t>(std::strlen(text) + 1), ptr);
}

// A field that may count an array or select a member: one integer, itself not counted.
bool is_integer_scalar(const kdr_entry* e) {
  // The field holds one value (count 1), is not itself counted by another field (refer_width 0),
  // and has an integer type of 1, 2 or 4 bytes.
  return e->count == 1 && e->refer_width == 0 && kdr_type_is_integer_scalar(e->type_id);
}

// An optional value attribute: absent leaves the defaults.
int parse_opt(const kdr_metalib* lib, const char* text, int32_t* value, int32_t* macro, int err) {
  // A parse failure returns the caller's error code and leaves *value and *macro unchanged; macro
  // may be null when the caller keeps no macro index.
  if (!text) return KDR_OK;
  int32_t v, m;
  KDR_FAIL_IF(kdr_parse_value(&v, &m, lib, text) != KDR_OK, err);
  *value = v;
  if (macro) *macro = m;
  return KDR_OK;
}

// Writes one meta in place at meta_free_ptr: build checks the definition, fills the head and each
// entry, fixes offsets and sizes, then commit adds the meta to the indexes. A failure before
// commit leaves cur_metas and meta_free_ptr unchanged, so the bytes already written are not
// counted; kdr_add_meta gives back any strings added.
class MetaBuilder {
 public:
  MetaBuilder(kdr_metalib* lib, const kdr_meta_def* def) : lib_(lib), def_(def) {}

  int build() {
    const int32_t n = def_->entry_count;
    KDR_FAIL_IF(!def_->name || !def_->name[0] || std::strlen(def_->name) >= KDR_NAME_LEN, KDR_ERR_META_NO_NAME);
    KDR_FAIL_IF(!kdr_type_is_composite(def_->type_id), KDR_ERR_BAD_META_TYPE);
    KDR_FAIL_IF(n < 1 || !def_->entries, KDR_ERR_META_NO_MEMBER);
    KDR_FAIL_IF(kdr_get_meta_by_name_linear(lib_, def_->name), KDR_ERR_META_NAME_CONFLICT);
    // The record is the head plus one entry record per entry; computing it in 64 bits keeps a
    // large entry_count from wrapping before the space check.
    const int64_t size = KDR_META_HEAD_SIZE + int64_t{KDR_ENTRY_SIZE} * n;
    KDR_FAIL_IF(lib_->cur_metas >= lib_->max_metas, KDR_ERR_NO_META_SPACE);
    // Metas grow upward toward str_ptr, the start of the string area, and must not reach it.
    KDR_FAIL_IF(lib_->meta_free_ptr + size > lib_->str_ptr, KDR_ERR_NO_META_SPACE);

    const uint32_t ptr = lib_->meta_free_ptr;
    m_ = at<kdr_meta>(lib_, ptr);
    // The whole record is zeroed first, so every field that neither init_head nor build_entry sets
    // reads as 0.
    std::memset(m_, 0, static_cast<size_t>(size));
    init_head(ptr, static_cast<int32_t>(size));
    KDR_TRY(parse_opt(lib_, def_->id, &m_->id, &m_->id_macro, KDR_ERR_ENTRY_BAD_ID));
    KDR_TRY(parse_opt(lib_, def_->version, &m_->base_version, &m_->version_macro, KDR_ERR_NO_VERSION));
    m_->cur_version = m_->base_version;
    // A struct's lowest accepted version indicator starts at its base version; a union's is 0.
    m_->vi_min = def_->type_id == KDR_TYPE_STRUCT ? m_->base_version : 0;
    KDR_TRY(add_string(lib_, def_->desc, &m_->desc_ptr));
    KDR_TRY(add_string(lib_, def_->cname, &m_->cname_ptr));

    int32_t host = 0, net = 0;
    bool fixed = true;
    for (int32_t i = 0; i < n; ++i) {
      // entry_count grows one entry at a time, so path lookups made while building entry i can
      // name only entries 0..i.
      m_->entry_count = i + 1;  // later entries stay invisible to path lookups
      kdr_entry* e = &entries_of(m_)[i];
      KDR_TRY(build_entry(def_->entries[i], i, e));
      // In a struct, offsets are running sums: entries of host size 4 and 8 get host_off 0 and 4,
      // and the unit becomes 12. In a union, the host unit is the largest member and the net unit
      // the smallest member's net size.
      if (def_->type_id == KDR_TYPE_STRUCT) {
        e->host_off = host;
        e->net_off = net;
        host += e->host_size;
        net += e->net_size;
      } else {
        host = std::max(host, e->host_size);
        net = i == 0 ? e->net_size : std::min(net, e->net_size);
        m_->max_member_id = std::max(m_->max_member_id, e->max_id);
      }
      // The meta counts as fixed-size only if every one of its entries does.
      if (!(e->flags & KDR_ENTRY_FIXED_SIZE)) fixed = false;
      // A nested meta's newer entries make this meta newer too.
      m_->cur_version = std::max(m_->cur_version, e->version);
      if (e->meta_ptr != KDR_PTR_NONE) {
        m_->cur_version = std::max(m_->cur_version, at<kdr_meta>(lib_, e->meta_ptr)->cur_version);
      }
      if (def_->type_id == KDR_TYPE_STRUCT) {
        // Offsets are known now: size info may name this entry or earlier ones.
        KDR_TRY(resolve_entry_sizeinfo(def_->entries[i], i, e));
      }
    }
    // Each pair of entries is compared once; ids are compared only when both entries were given
    // one.
    const kdr_entry* es = entries_of(m_);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t k = 0; k < i; ++k) {
        KDR_FAIL_IF((es[i].flags & KDR_ENTRY_HAS_ID) && (es[k].flags & KDR_ENTRY_HAS_ID) && es[i].id == es[k].id,
                    KDR_ERR_ENTRY_ID_CONFLICT);
        KDR_FAIL_IF(std::strcmp(es[i].name, es[k].name) == 0, KDR_ERR_META_NAME_CONFLICT);
      }
    }
    m_->host_unit = host;
    m_->net_unit = net;
    if (fixed) m_->flags |= KDR_META_FIXED_SIZE;
    // A last entry with count 0 marks the meta as ending in an open array.
    if (es[n - 1].count == 0) m_->flags |= KDR_META_OPEN_ARRAY;
    if (def_->sizeinfo) {
      kdr_sizeinfo si{0, 0, 0, -1};
      // Index -1 resolves the meta's own size info against the whole meta rather than against one
      // entry.
      KDR_TRY(kdr_resolve_sizeinfo_path(&si, m_, -1, def_->sizeinfo));
      m_->st_net_off = si.net_off;
      m_->st_host_off = si.host_off;
      m_->st_width = si.width;
      m_->st_type_row = si.type_row;
    }
    if (def_->versionindicator) {
      kdr_sizeinfo vi{0, 0, 0, -1};
      // The version indicator must resolve and must leave type_row at -1; anything else is
      // rejected.
      KDR_FAIL_IF(kdr_resolve_sizeinfo_path(&vi, m_, -1, def_->versionindicator) != KDR_OK || vi.type_row != -1,
                  KDR_ERR_META_BAD_VERSION_INDICATOR);
      m_->vi_net_off = vi.net_off;
      m_->vi_host_off = vi.host_off;
      m_->vi_width = vi.width;
    }
    // The meta enters the indexes only after every check has passed.
    commit(ptr, static_cast<int32_t>(size));
    return KDR_OK;
  }

 private:
  // Fields set to -1 or KDR_PTR_NONE read as unset. A union's max_member_id starts at INT32_MIN,
  // so the first member's max_id always raises it.
  void init_head(uint32_t ptr, int32_t size) {
    m_->flags = KDR_META_DEFAULT;
    m_->id = -1;
    m_->base_version = lib_->version;
    m_->type_id = def_->type_id;
    m_->record_size = size;
    m_->custom_size_macro = -1;
    m_->max_member_id = def_->type_id == KDR_TYPE_UNION ? INT32_MIN : -1;
    m_->self_ptr = ptr;
    m_->meta_idx = lib_->cur_metas;
    m_->id_macro = -1;
    m_->type_row = def_->type_id;
    m_->version_macro = -1;
    m_->custom_align = 1;
    m_->align = 1;
    m_->st_type_row = -1;
    m_->sort_entry_idx = -1;
    m_->sort_off = -1;
    m_->sort_meta_ptr = KDR_PTR_NONE;
    std::strncpy(m_->name, def_->name, KDR_NAME_LEN - 1);
    m_->reserved = -1;
    m_->split_key_host_off = -1;
    m_->split_key_ptr = KDR_PTR_NONE;
    // pk_off starts at the record's size.
    m_->pk_off = static_cast<uint32_t>(size);
    m_->depend_ptr = KDR_PTR_NONE;
  }

  // Fills one entry from its definition. The caller has already set entry_count to idx + 1, and
  // for refer and select paths this method narrows it to idx for the lookup.
  int build_entry(const kdr_entry_def& d, int32_t idx, kdr_entry* e) {
    KDR_FAIL_IF(!d.name || !d.name[0] || std::strlen(d.name) >= KDR_NAME_LEN, KDR_ERR_META_NO_NAME);
    KDR_FAIL_IF(!d.type, KDR_ERR_ENTRY_NO_TYPE);
    std::strncpy(e->name, d.name, KDR_NAME_LEN - 1);
    e->id = -1;
    e->version = m_->base_version;
    e->count = 1;
    e->id_macro = e->version_macro = e->count_macro = e->custom_unit_macro = -1;
    e->si_type_row = -1;
    e->refer_host_off = -1;
    e->refer_ptr = KDR_PTR_NONE;
    e->select_host_off = -1;
    e->select_ptr = KDR_PTR_NONE;
    e->io_macro = -1;
    e->meta_ptr = KDR_PTR_NONE;
    e->max_id = 0;
    e->min_id = 1;
    e->max_id_macro = e->min_id_macro = -1;
    e->default_ptr = e->group_ptr = KDR_PTR_NONE;
    // Of the extra flags, only SKIPPED and POINTER are kept.
    e->flags = d.extra_flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER);

    // The type table is searched first, then the metas already in the image; a meta naming itself
    // is rejected. For a nested meta the row becomes its type id, the same value init_head stores
    // as that meta's type_row.
    int32_t row = kdr_get_type_by_name(d.type);
    const kdr_meta* nested = nullptr;
    if (row < 0) {
      nested = kdr_get_meta_by_name_linear(lib_, d.type);
      KDR_FAIL_IF(!nested || nested == m_, KDR_ERR_ENTRY_BAD_TYPE);
      row = nested->type_id;
    }
    const kdr_type_row* t = kdr_get_type_row(row);
    // "union" and "struct" name no layout: only a meta does.
    KDR_FAIL_IF(kdr_type_is_composite(t->id) && !nested, KDR_ERR_ENTRY_BAD_TYPE);
    e->type_row = row;
    e->type_id = t->id;

    KDR_TRY(parse_opt(lib_, d.version, &e->version, &e->version_macro, KDR_ERR_ENTRY_BAD_VERSION));
    // An entry cannot be older than the meta's base version.
    KDR_FAIL_IF(e->version < m_->base_version, KDR_ERR_ENTRY_BAD_VERSION);
    KDR_TRY(parse_opt(lib_, d.count, &e->count, &e->count_macro, KDR_ERR_ENTRY_BAD_COUNT));
    KDR_FAIL_IF(e->count < 0, KDR_ERR_ENTRY_BAD_COUNT);
    // Count 0 is a variable array and needs a field that gives its length.
    KDR_FAIL_IF(e->count == 0 && !d.refer, KDR_ERR_VARARRAY_NO_REFER);
    if (d.id) {
      KDR_TRY(parse_opt(lib_, d.id, &e->id, &e->id_macro, KDR_ERR_ENTRY_BAD_ID));
      e->flags |= KDR_ENTRY_HAS_ID;
      // An id sets both ends of the id range; explicit minid or maxid given later override them.
      e->min_id = e->max_id = e->id;
      e->min_id_macro = e->max_id_macro = e->id_macro;
    }
    KDR_TRY(parse_opt(lib_, d.minid, &e->min_id, &e->min_id_macro, KDR_ERR_ENTRY_BAD_MINID));
    KDR_TRY(parse_opt(lib_, d.maxid, &e->max_id, &e->max_id_macro, KDR_ERR_ENTRY_BAD_MAXID));
    // The range is checked only when both ends are given explicitly.
    KDR_FAIL_IF(d.minid && d.maxid && e->min_id > e->max_id, KDR_ERR_ENTRY_BAD_ID_RANGE);
    KDR_TRY(parse_opt(lib_, d.size, &e->custom_unit, &e->custom_unit_macro, KDR_ERR_ENTRY_BAD_SIZE));
    KDR_FAIL_IF(e->custom_unit < 0, KDR_ERR_ENTRY_BAD_SIZE);

    const bool string_entry = is_string(e);
    if (nested) {
      e->meta_ptr = nested->self_ptr;
      e->host_unit = nested->host_unit;
      e->net_unit = nested->net_unit;
    } else if (string_entry) {
      // Strings carry a 4-byte length prefix unless size info says otherwise.
      e->si_type_row = kdr_get_type_by_name("int");
      e->si_width = 4;
      e->host_unit = e->custom_unit;
      e->net_unit = e->si_width + t->size;
    } else {
      e->host_unit = e->net_unit = t->size;
    }
    const int64_t host_size = int64_t{e->host_unit} * e->count;
    // For example, an 8-byte unit with count 300000000 gives 2400000000, above INT32_MAX, and is
    // rejected.
    KDR_FAIL_IF(host_size > INT32_MAX, KDR_ERR_ENTRY_BAD_COUNT);
    // A pointer entry holds the address of its data (numbers only, whose
    // extent the entry's unit and count tell) in the structure.
    const bool pointer = e->flags & KDR_ENTRY_POINTER;
    KDR_FAIL_IF(pointer && (nested || string_entry), KDR_ERR_ENTRY_BAD_TYPE);
    // A pointer entry occupies one host pointer slot, whatever its unit and count.
    e->host_size = pointer ? static_cast<int32_t>(sizeof(void*)) : static_cast<int32_t>(host_size);
    // The net size is clamped to INT32_MAX instead of failing.
    e->net_size = static_cast<int32_t>(std::min<int64_t>(int64_t{e->net_unit} * e->count, INT32_MAX));

    if (d.refer) {
      const kdr_entry* c = nullptr;
      int32_t off = 0;
      // The count field must come before the array, so the lookup sees only entries 0..idx-1;
      // entry_count is restored right after.
      m_->entry_count = idx;  // the count field precedes the array
      const int rc = kdr_entry_path_to_off(m_, &c, &off, d.refer);
      m_->entry_count = idx + 1;
      // In a union the members share their bytes: no member can count another.
      KDR_FAIL_IF(rc != KDR_OK || !is_integer_scalar(c) || def_->type_id == KDR_TYPE_UNION, KDR_ERR_ENTRY_BAD_REFER);
      e->refer_width = c->host_unit;
      e->refer_host_off = off;
      e->refer_ptr = ptr_of(lib_, c);
      // A counted entry's net size depends on its data, so no fixed size is stored.
      e->net_size = 0;
    }
    // Only union entries take a selector, and they must have one; it is resolved among earlier
    // entries, like a refer.
    if (e->type_id == KDR_TYPE_UNION) {
      KDR_FAIL_IF(!d.select, KDR_ERR_ENTRY_BAD_SELECT);
      const kdr_entry* s = nullptr;
      int32_t off = 0;
      m_->entry_count = idx;
      const int rc = kdr_entry_path_to_off(m_, &s, &off, d.select);
      m_->entry_count = idx + 1;
      KDR_FAIL_IF(rc != KDR_OK || !is_integer_scalar(s) || def_->type_id == KDR_TYPE_UNION, KDR_ERR_ENTRY_BAD_SELECT);
      e->select_width = s->host_unit;
      e->select_host_off = off;
      e->select_ptr = ptr_of(lib_, s);
    } else {
      KDR_FAIL_IF(d.select != nullptr, KDR_ERR_ENTRY_BAD_SELECT);
    }

    const bool fixed_nested = nested && nested->type_id == KDR_TYPE_STRUCT && (nested->flags & KDR_META_FIXED_SIZE);
    // An entry is fixed-size only if it has no refer, a positive count and no pointer flag, and is
    // either a plain non-string value or a fixed-size struct.
    if (!d.refer && e->count > 0 && !(e->flags & KDR_ENTRY_POINTER) &&
        ((!nested && !string_entry) || fixed_nested)) {
      e->flags |= KDR_ENTRY_FIXED_SIZE;
    }
    if (d.default_len > 0 || d.default_value) {
      // A default needs both a positive length and a value, and a nested meta cannot take one.
      KDR_FAIL_IF(d.default_len < 1 || !d.default_value || nested, KDR_ERR_ENTRY_BAD_DEFAULT);
      KDR_TRY(add_bytes(lib_, d.default_value, d.default_len, &e->default_ptr));
      e->default_len = d.default_len;
    }
    if (d.macrosgroup) {
      kdr_macrosgroup g;
      uint32_t gptr = KDR_PTR_NONE;
      // The loop does not stop at a match, so if several groups share the name, the last one wins.
      for (int32_t k = 0; k < lib_->cur_groups; ++k) {
        if (kdr_get_macrosgroup(lib_, k, &g, &gptr) && std::strncmp(g.name, d.macrosgroup, KDR_NAME_LEN) == 0) {
          e->group_ptr = gptr;
        }
      }
      KDR_FAIL_IF(e->group_ptr == KDR_PTR_NONE, KDR_ERR_ENTRY_BAD_MACROSGROUP);
    }
    KDR_TRY(add_string(lib_, d.desc, &e->desc_ptr));
    KDR_TRY(add_string(lib_, d.cname, &e->cname_ptr));
    KDR_TRY(add_string(lib_, d.custom, &e->custom_ptr));
    return KDR_OK;
  }

  // Runs once the offsets of entries 0..idx are known. A string needs size info of a real integer
  // type, and its net unit is recomputed from that width.
  int resolve_entry_sizeinfo(const kdr_entry_def& d, int32_t idx, kdr_entry* e) {
    if (!d.sizeinfo) return KDR_OK;
    kdr_sizeinfo si{0, 0, 0, -1};
    const int rc = kdr_resolve_sizeinfo_path(&si, m_, idx, d.sizeinfo);
    KDR_FAIL_IF(rc != KDR_OK, rc);
    const bool string_entry = is_string(e);
    KDR_FAIL_IF(string_entry && si.type_row == -1, KDR_ERR_ENTRY_BAD_SIZEINFO);
    e->si_net_off = si.net_off;
    e->si_host_off = si.host_off;
    e->si_width = si.width;
    e->si_type_row = si.type_row;
    if (string_entry) e->net_unit = si.width + kdr_get_type_row(e->type_row)->size;
    return KDR_OK;
  }

  // Inserts the new meta into the id and name indexes by insertion sort, keeping both sorted after
  // each add; an equal id or name goes after the ones already there.
  void commit(uint32_t ptr, int32_t size) {
    const int32_t idx = lib_->cur_metas;
    auto* mi = at<kdr_meta_index>(lib_, lib_->meta_index_ptr);
    mi[idx] = {ptr, size};
    auto* ids = at<kdr_id_index>(lib_, lib_->id_index_ptr);
    int32_t k = idx;
    while (k > 0 && ids[k - 1].id > m_->id) {
      ids[k] = ids[k - 1];
      --k;
    }
    ids[k] = {m_->id, idx};
    auto* names = at<kdr_name_index>(lib_, lib_->name_index_ptr);
    k = idx;
    while (k > 0 && std::strncmp(names[k - 1].name, m_->name, KDR_NAME_LEN) > 0) {
      names[k] = names[k - 1];
      --k;
    }
    // The slot is zeroed first, and then all KDR_NAME_LEN bytes of the name are copied.
    std::memset(&names[k], 0, sizeof names[k]);
    std::memcpy(names[k].name, m_->name, KDR_NAME_LEN);
    names[k].meta_idx = idx;
    lib_->meta_free_ptr += static_cast<uint32_t>(size);
    lib_->cur_metas = idx + 1;
    // A count field names the array it counts.
    kdr_entry* es = entries_of(m_);
    // A count field always precedes its array, so the loop has passed it before setting its
    // back-reference and never takes that reference for a refer of its own.
    for (int32_t i = 0; i < m_->entry_count; ++i) {
      if (es[i].refer_ptr == KDR_PTR_NONE) continue;
      kdr_entry* c = at<kdr_entry>(lib_, es[i].refer_ptr);
      c->flags |= KDR_ENTRY_IS_COUNT;
      c->refer_ptr = ptr_of(lib_, &es[i]);
    }
  }

  kdr_metalib* lib_;
  const kdr_meta_def* def_;
  kdr_meta* m_ = nullptr;
};

}  // namespace

int kdr_add_macro(kdr_metalib* lib, const char* name, int32_t value, const char* desc) {
  KDR_FAIL_IF(!lib, KDR_ERR_BAD_ARG);
  // Macro names must be non-empty, shorter than KDR_MACRO_NAME_LEN, and unique in the image.
  KDR_FAIL_IF(!name || !name[0] || std::strlen(name) >= KDR_MACRO_NAME_LEN, KDR_ERR_MACRO_NO_NAME);
  KDR_FAIL_IF(lib->cur_macros >= lib->max_macros, KDR_ERR_TOO_MANY_MACROS);
  KDR_FAIL_IF(kdr_get_macro_index(lib, name) >= 0, KDR_ERR_META_NAME_CONFLICT);
  kdr_macro* m = &at<kdr_macro>(lib, lib->macro_ptr)[lib->cur_macros];
  std::memset(m, 0, sizeof *m);
  // The description is stored before cur_macros grows, so a failure here leaves the macro table
  // unchanged.
  KDR_TRY(add_string(lib, desc, &m->desc_ptr));
  std::strncpy(m->name, name, KDR_MACRO_NAME_LEN - 1);
  m->value = value;
  ++lib->cur_macros;
  return KDR_OK;
}

int kdr_add_macrosgroup(kdr_metalib* lib, const char* name, const char* desc, const char* const* macro_names,
                        int32_t n) {
  KDR_FAIL_IF(!lib || !name || !name[0] || std::strlen(name) >= KDR_NAME_LEN, KDR_ERR_BAD_ARG);
  KDR_FAIL_IF(n < 0 || (n > 0 && !macro_names), KDR_ERR_BAD_ARG);
  KDR_FAIL_IF(lib->cur_groups >= lib->max_groups, KDR_ERR_MACROSGROUP_FAILED);
  int64_t used = 0;
  // Groups are packed one after another, so a new group starts at the sum of the recorded sizes.
  for (int32_t k = 0; k < lib->cur_groups; ++k) used += read_group_index(lib, k).size;
  // The record is the head plus two lists of 4-byte macro indexes, one sorted by name and one by
  // value.
  const int64_t size = KDR_GROUP_HEAD_SIZE + 8 * int64_t{n};
  KDR_FAIL_IF(used + size > lib->group_area_size, KDR_ERR_MACROSGROUP_FAILED);
  std::vector<int32_t> members(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    members[k] = kdr_get_macro_index(lib, macro_names[k]);
    KDR_FAIL_IF(members[k] < 0, KDR_ERR_NO_MACRO);
  }
  const kdr_macro* ms = macros(lib);
  std::vector<int32_t> by_name = members, by_value = members;
  // The sorts are stable, so equal names or values keep the order the caller gave; values 3, 1, 2
  // give a by-value list of the second, third, then first macro.
  std::stable_sort(by_name.begin(), by_name.end(), [ms](int32_t a, int32_t b) {
    return std::strncmp(ms[a].name, ms[b].name, KDR_MACRO_NAME_LEN) < 0;
  });
  std::stable_sort(by_value.begin(), by_value.end(),
                   [ms](int32_t a, int32_t b) { return ms[a].value < ms[b].value; });

  kdr_macrosgroup g;
  std::memset(&g, 0, sizeof g);
  KDR_TRY(add_string(lib, desc, &g.desc_ptr));
  g.count = g.capacity = n;
  g.by_name_off = KDR_GROUP_HEAD_SIZE;
  g.by_value_off = KDR_GROUP_HEAD_SIZE + 4u * static_cast<uint32_t>(n);
  std::strncpy(g.name, name, KDR_NAME_LEN - 1);
  const uint32_t ptr = lib->group_area_ptr + static_cast<uint32_t>(used);
  uint8_t* rec = data_area(lib) + ptr;
  std::memcpy(rec, &g, sizeof g);
  if (n > 0) {
    std::memcpy(rec + g.by_name_off, by_name.data(), 4u * static_cast<size_t>(n));
    std::memcpy(rec + g.by_value_off, by_value.data(), 4u * static_cast<size_t>(n));
  }
  const kdr_group_index gi{ptr, static_cast<int32_t>(size)};
  std::memcpy(data_area(lib) + lib->group_index_ptr + 8u * static_cast<uint32_t>(lib->cur_groups), &gi, sizeof gi);
  ++lib->cur_groups;
  return KDR_OK;
}

// The string area's free pointer and byte count are saved so that a failed build gives back the
// strings it added.
int kdr_add_meta(kdr_metalib* lib, const kdr_meta_def* def) {
  KDR_FAIL_IF(!lib || !def, KDR_ERR_BAD_ARG);
  // Strings of a failed meta are given back.
  const uint32_t str_free = lib->str_free_ptr;
  const int32_t str_bytes = lib->str_free_bytes;
  const int rc = MetaBuilder(lib, def).build();
  if (rc != KDR_OK) {
    lib->str_free_ptr = str_free;
    lib->str_free_bytes = str_bytes;
  }
  return rc;
}
