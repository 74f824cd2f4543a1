// kdr_dump_metalib and kdr_dump_meta: an image, or one meta, in a fixed line format, for diagnostics.
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/print.h"
#include "text_sink.h"
#include "value_format.h"

using namespace kdr_internal;

namespace {

// The full-width colon of two field labels, in GBK.
#define KDR_FW_COLON "\xA3\xBA"

// Turns a missing string into "" so that %s never receives null.
const char* text_or_empty(const kdr_metalib* lib, uint32_t ptr) {
  const char* s = kdr_get_string(lib, ptr);
  return s ? s : "";
}

// For each group, prints its header, then its members through the name-ordered array and then
// through the value-ordered array. The ptr from kdr_get_macrosgroup is what kdr_macrosgroup_member
// takes. The group index is read again because that call does not return the group's size.
void dump_groups(TextSink& out, const kdr_metalib* lib) {
  for (int32_t i = 0; i < lib->cur_groups; ++i) {
    kdr_macrosgroup g;
    uint32_t ptr = 0;
    if (!kdr_get_macrosgroup(lib, i, &g, &ptr)) continue;
    const kdr_group_index gi = read_group_index(lib, i);
    out.print("macrosgroup[%d]: name=%s desc= %s ptr:%d size:%d macrosnum:%d >\n ", i, g.name,
              text_or_empty(lib, g.desc_ptr), static_cast<int>(ptr), gi.size, g.count);
    out.print("name index macro:\n ");
    for (int32_t k = 0; k < g.count; ++k) {
      // m is a macro index from the group's array, and validation has bounded it by cur_macros.
      const int32_t m = kdr_macrosgroup_member(lib, ptr, false, k);
      out.print("idx: %d Macro Name=\"%s\" id=%d \n", m, macros(lib)[m].name, macros(lib)[m].value);
    }
    out.print("value index macro:\n ");
    for (int32_t k = 0; k < g.count; ++k) {
      const int32_t m = kdr_macrosgroup_member(lib, ptr, true, k);
      out.print("idx: %d  id=%d Macro Name=\"%s\"\n", m, macros(lib)[m].value, macros(lib)[m].name);
    }
  }
}

// Prints nothing unless the entry has at least one byte of default data, is neither skipped nor a
// pointer, and has a type id from TINYINT to WSTRING. A string prints as one value of default_len
// bytes. Other types print as consecutive host_unit-sized values: host_unit 4 with default_len 10
// prints two values and drops the last 2 bytes, and host_unit 0 prints none.
void dump_default(TextSink& out, const kdr_metalib* lib, const kdr_entry& e) {
  if (e.default_ptr == KDR_PTR_NONE || e.default_len < 1 || (e.flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER)) ||
      e.type_id < KDR_TYPE_TINYINT || e.type_id > KDR_TYPE_WSTRING) {
    return;
  }
  out.print("\t\t defalutval:");
  // Default data lives in the string buffer, where bytes_ok in validation placed it.
  const auto* p = reinterpret_cast<const uint8_t*>(kdr_get_string(lib, e.default_ptr));
  if (is_string(&e)) {
    format_value(out, lib, &e, p, e.default_len);
  } else {
    for (int32_t off = 0; e.host_unit > 0 && off + e.host_unit <= e.default_len; off += e.host_unit) {
      format_value(out, lib, &e, p + off, e.host_unit);
    }
  }
  out.print("\n");
}

// Prints every raw field of an entry. The label text and spacing inside the format strings are the
// output format itself, so editing them changes what readers of the dump see.
void dump_entry(TextSink& out, const kdr_metalib* lib, const kdr_entry& e) {
  out.print("\tEntry:\tName=\"%s\" ID<idx:%d %d> type<idx: %d %d> version<idx:%d %d>\n", e.name, e.id_macro, e.id,
            e.type_row, e.type_id, e.version_macro, e.version);
  out.print("\t\t RealSize<HSize: %d NSize: %d> CustomUnitSize: %d Unit<HSize: %d NSize: %d> count<idx: %d %d>\n",
            e.host_size, e.net_size, e.custom_unit_macro, e.host_unit, e.net_unit, e.count_macro, e.count);
  out.print("\t\t HOff: %d NOff: %d wFlag: 0x%x chDBFlag" KDR_FW_COLON "0x%x chOrder: %x ptrmacrosgroup: %d\n",
            e.host_off, e.net_off, e.flags, e.db_flags, e.order, static_cast<int>(e.group_ptr));
  out.print("\t\t Refer<ptrEntry: %d HOff: %d Unit: %d> SizeInfo<idxType: %d Noff: %d HOff: %d Unit: %d>\n",
            static_cast<int>(e.refer_ptr), e.refer_host_off, e.refer_width, e.si_type_row, e.si_net_off,
            e.si_host_off, e.si_width);
  out.print("\t\t IO<idx: %d %d> ptrMeta: %d cnamePtr: %d descPtr: %d defualt<Ptr: %d len %d>\n", e.io_macro, e.io,
            static_cast<int>(e.meta_ptr), static_cast<int>(e.cname_ptr), static_cast<int>(e.desc_ptr),
            static_cast<int>(e.default_ptr), e.default_len);
  // Selector and ID-range fields are printed only for union entries.
  if (e.type_id == KDR_TYPE_UNION) {
    out.print("\t\t Select<ptrEntry: %d HOff: %d Unit: %d> maxID<idx: %d %d> minid<idx: %d %d>\n",
              static_cast<int>(e.select_ptr), e.select_host_off, e.select_width, e.max_id_macro, e.max_id,
              e.min_id_macro, e.min_id);
  }
  dump_default(out, lib, e);
  if (e.cname_ptr != KDR_PTR_NONE) out.print("\t\t chinesename: %s\n", text_or_empty(lib, e.cname_ptr));
  if (e.desc_ptr != KDR_PTR_NONE) out.print("\t\t desc: %s\n", text_or_empty(lib, e.desc_ptr));
  if (e.custom_ptr != KDR_PTR_NONE) out.print("\t\t customattr: %s\n", text_or_empty(lib, e.custom_ptr));
}

// Prints the meta header and type fields, struct-only lines, primary keys, split settings and
// dependency, then each entry in order.
void dump_meta(TextSink& out, const kdr_metalib* lib, const kdr_meta* m) {
  out.print("\nMeta(name=\"%s\") memsize<%d> version<idx:%d, %d, CurVer:%d> ID<idx:%d, %d> cnamePtr: %d descPtr: %s\n",
            m->name, m->record_size, m->version_macro, m->base_version, m->cur_version, m->id_macro, m->id,
            static_cast<int>(m->cname_ptr), text_or_empty(lib, m->desc_ptr));
  out.print("\t\t EntriesNum: %d Type<idx: %d %d> UnitSize<HSize: %d NSize: %d> Flag: %08x\n", m->entry_count,
            m->type_row, m->type_id, m->host_unit, m->net_unit, m->flags);
  out.print("\t\t idxSizeType: %d SizeType<NOff: %d HOff: %d Unit: %d> ptr: %d\n", m->st_type_row, m->st_net_off,
            m->st_host_off, m->st_width, static_cast<int>(m->self_ptr));
  out.print("\t\t sortKey<Off: %d ptrMeta: %d idxEntry: %d> \n", m->sort_off, static_cast<int>(m->sort_meta_ptr),
            m->sort_entry_idx);
  if (m->type_id == KDR_TYPE_STRUCT) {
    out.print("\t\t iCustomAlign: %d VersionIndicator<NOff: %d HOff: %d Unit: %d> Size<idx: %d %d>\n",
              m->custom_align, m->vi_net_off, m->vi_host_off, m->vi_width, m->custom_size_macro, m->custom_size);
    out.print("\t\t uniqueentryname: %s\n", (m->flags & KDR_META_NAMES_NOT_UNIQUE) ? "false" : "true");
  }
  if (m->pk_count > 0) {
    out.print("\t\t primarykey: %d enties: \n", m->pk_count);
    // Primary keys sit at pk_off from the meta record's start, 8 bytes each: an entry offset, then
    // a host offset. Both are read with memcpy rather than through a struct.
    const auto* pk = reinterpret_cast<const uint8_t*>(m) + m->pk_off;
    for (int32_t k = 0; k < m->pk_count; ++k) {
      uint32_t ptr;
      int32_t off;
      std::memcpy(&ptr, pk + 8 * k, 4);
      std::memcpy(&off, pk + 8 * k + 4, 4);
      // ptr was checked at load to land on an entry record, so its name can be printed directly.
      out.print("\t <ptr" KDR_FW_COLON "%d name: %s, HOff : %d>", static_cast<int>(ptr), at<kdr_entry>(lib, ptr)->name,
                off);
    }
    out.print("\n");
  }
  out.print("\t\t splittablefactor: %d splittablekey<HOff: %d, ptr: %d> rule: %d\n", m->split_factor,
            m->split_key_host_off, static_cast<int>(m->split_key_ptr), m->split_rule);
  if (m->depend_ptr != KDR_PTR_NONE) {
    // depend_ptr was checked at load to be the start of a meta record.
    out.print("\t\t dependonstruct: <%d %s>\n", static_cast<int>(m->depend_ptr), at<kdr_meta>(lib, m->depend_ptr)->name);
  }
  const kdr_entry* es = entries_of(m);
  for (int32_t i = 0; i < m->entry_count; ++i) dump_entry(out, lib, es[i]);
}

}  // namespace

// Returns silently on a null argument or a build mismatch. The output order is: header, string
// buffer state, macros, groups, each meta, the ID index eight pairs per line, and the name index
// two per line.
void kdr_dump_metalib(const kdr_metalib* lib, FILE* stream) {
  if (!lib || !stream || lib->build != KDR_BUILD) return;
  TextSink out(stream);
  out.print("\nMetalib(\"%s\"): Magic: %x Build: %d ID=%d ver=%ld Metas %d/%d Macros:%d/%d \n", lib->name,
            lib->magic, KDR_BUILD, lib->id, static_cast<long>(lib->version), lib->cur_metas, lib->max_metas,
            lib->cur_macros, lib->max_macros);
  out.print("\t StringBuf<BeginPtr= %d EndPtr= %d FreeSize=%d\n\n", static_cast<int>(lib->str_ptr),
            static_cast<int>(lib->str_free_ptr), lib->str_free_bytes);
  for (int32_t i = 0; i < lib->cur_macros; ++i) {
    const kdr_macro& m = macros(lib)[i];
    out.print("Macro Name=\"%s\" id=%d Desciption: %s\n", m.name, m.value, text_or_empty(lib, m.desc_ptr));
  }
  dump_groups(out, lib);
  for (int32_t i = 0; i < lib->cur_metas; ++i) dump_meta(out, lib, kdr_get_meta_by_index(lib, i));
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    if (i % 8 == 0) out.print("\n");
    out.print("<ID:%d idx:%d  >", id_index(lib)[i].id, id_index(lib)[i].meta_idx);
  }
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    if (i % 2 == 0) out.print("\n");
    out.print("<name:%-16s idx:%d  > ", name_index(lib)[i].name, name_index(lib)[i].meta_idx);
  }
}

// The owning library is found from the meta itself through lib_of, and its build is checked before
// anything is printed.
void kdr_dump_meta(const kdr_meta* meta, FILE* stream) {
  if (!meta || !stream) return;
  const kdr_metalib* lib = lib_of(meta);
  if (lib->build != KDR_BUILD) return;
  TextSink out(stream);
  dump_meta(out, lib, meta);
}

// kdr_dump_metalib reports nothing, so the only write error seen here is the one fclose returns.
int kdr_dump_metalib_file(const kdr_metalib* lib, const char* path) {
  KDR_FAIL_IF(!lib || !path, KDR_ERR_BAD_ARG);
  FILE* fp = std::fopen(path, "w");
  KDR_FAIL_IF(!fp, KDR_ERR_FILE_OPEN_WRITE);
  kdr_dump_metalib(lib, fp);
  KDR_FAIL_IF(std::fclose(fp) != 0, KDR_ERR_FILE_WRITE);
  return KDR_OK;
}
