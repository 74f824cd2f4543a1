// Load-time validation of metalib images: every later lookup or conversion
// relies on what is checked here, so an image that fails is never handed out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/types.h"
#include "validate.h"

namespace kdr_internal {
namespace {

// What every failed check gives: the image is not sound.
constexpr int kBad = KDR_ERR_BAD_METALIB_FILE;

// True when a NUL lies within n bytes, meaning the fixed-size field holds a terminated string.
bool has_nul(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

// Widths allowed for size and length fields; 0 means there is no field.
bool valid_width(int32_t w) { return w == 0 || w == 1 || w == 2 || w == 4 || w == 8; }

// Checks an image once before use: the header and region bounds, then macros, metas, groups, each
// meta with its entries, the indexes, and nesting. collect_metas fills sorted_, which meta_at and
// entry_ptr_ok use, and check_groups fills groups_, which check_entry uses, so both must run
// before check_meta.
class Validator {
 public:
  Validator(const uint8_t* img, size_t len) : img_(img), len_(len) {}

  int run() {
    KDR_FAIL_IF(len_ < KDR_HEADER_SIZE || len_ > 0x7FFFFFFF, kBad);
    // The header is read only after len_ is known to cover it.
    std::memcpy(&h_, img_, sizeof h_);
    // The image length must equal the recorded size exactly; extra or missing bytes fail.
    KDR_FAIL_IF(static_cast<int64_t>(h_.size) != static_cast<int64_t>(len_), kBad);
    // Magic and build problems get their own error code, separate from structural faults.
    KDR_FAIL_IF(h_.magic != KDR_MAGIC || h_.build != KDR_BUILD, KDR_ERR_BUILD_MISMATCH);
    // data_ is the data area's size, and every region below is an offset into it.
    data_ = static_cast<int64_t>(len_) - KDR_HEADER_SIZE;
    lib_ = reinterpret_cast<const kdr_metalib*>(img_);
    KDR_FAIL_IF(!has_nul(h_.name, KDR_NAME_LEN), kBad);
    KDR_FAIL_IF(h_.max_metas < 0 || h_.cur_metas < 0 || h_.cur_metas > h_.max_metas, kBad);
    KDR_FAIL_IF(h_.max_macros < 0 || h_.cur_macros < 0 || h_.cur_macros > h_.max_macros, kBad);
    KDR_FAIL_IF(h_.max_groups < 0 || h_.cur_groups < 0 || h_.cur_groups > h_.max_groups, kBad);
    // Each table is sized by its maximum slot count, not its current count.
    KDR_FAIL_IF(!aligned_region(h_.macro_ptr, 72 * int64_t{h_.max_macros}), kBad);
    KDR_FAIL_IF(!aligned_region(h_.id_index_ptr, 8 * int64_t{h_.max_metas}), kBad);
    KDR_FAIL_IF(!aligned_region(h_.name_index_ptr, 36 * int64_t{h_.max_metas}), kBad);
    KDR_FAIL_IF(!aligned_region(h_.meta_index_ptr, 8 * int64_t{h_.max_metas}), kBad);
    KDR_FAIL_IF(h_.meta_area_ptr % 4 != 0 || h_.meta_free_ptr < h_.meta_area_ptr || h_.meta_free_ptr > data_, kBad);
    KDR_FAIL_IF(h_.str_free_ptr < h_.str_ptr || h_.str_free_ptr > data_, kBad);
    KDR_FAIL_IF(!region(h_.group_index_ptr, 8 * int64_t{h_.max_groups}), kBad);
    KDR_FAIL_IF(h_.group_area_size < 0 || !region(h_.group_area_ptr, h_.group_area_size), kBad);
    KDR_TRY(check_macros());
    KDR_TRY(collect_metas());
    KDR_TRY(check_groups());
    for (int32_t i = 0; i < h_.cur_metas; ++i) KDR_TRY(check_meta(i));
    KDR_TRY(check_indexes());
    KDR_TRY(check_nesting());
    return KDR_OK;
  }

 private:
  // KDR_PTR_NONE is never a region. The end bound includes data_ itself: with data_ 100, ptr 92
  // and bytes 8 the region is accepted.
  bool region(uint32_t ptr, int64_t bytes) const {
    return ptr != KDR_PTR_NONE && bytes >= 0 && int64_t{ptr} + bytes <= data_;
  }
  bool aligned_region(uint32_t ptr, int64_t bytes) const { return ptr % 4 == 0 && region(ptr, bytes); }

  // A text in the string buffer, NUL-terminated inside it; or none.
  bool string_ok(uint32_t ptr) const {
    // Strings must start in the used part [str_ptr, str_free_ptr) and reach a NUL before
    // str_free_ptr.
    if (ptr == KDR_PTR_NONE) return true;
    if (ptr < h_.str_ptr || ptr >= h_.str_free_ptr) return false;
    return has_nul(reinterpret_cast<const char*>(img_ + KDR_HEADER_SIZE + ptr), h_.str_free_ptr - ptr);
  }
  // A raw byte run inside the used string buffer; having none is allowed only with n 0.
  bool bytes_ok(uint32_t ptr, int32_t n) const {
    if (ptr == KDR_PTR_NONE) return n == 0;
    return n >= 0 && ptr >= h_.str_ptr && int64_t{ptr} + n <= h_.str_free_ptr;
  }

  int check_macros() const {
    const kdr_macro* m = macros(lib_);
    for (int32_t i = 0; i < h_.cur_macros; ++i) {
      KDR_FAIL_IF(!has_nul(m[i].name, KDR_MACRO_NAME_LEN) || !string_ok(m[i].desc_ptr), kBad);
    }
    return KDR_OK;
  }

  // Each index slot must point at a 4-aligned record inside the used meta area whose entries fit
  // in its record_size. Sorting by offset then rejects overlaps: a record at 0 of size 400 with
  // the next at 380 fails.
  int collect_metas() {
    const kdr_meta_index* mi = meta_index(lib_);
    for (int32_t i = 0; i < h_.cur_metas; ++i) {
      const uint32_t p = mi[i].ptr;
      KDR_FAIL_IF(p % 4 != 0 || p < h_.meta_area_ptr || mi[i].size < KDR_META_HEAD_SIZE, kBad);
      KDR_FAIL_IF(int64_t{p} + mi[i].size > h_.meta_free_ptr, kBad);
      const kdr_meta* m = at<kdr_meta>(lib_, p);
      // Requiring meta_idx to equal the slot number means no two slots can name the same record.
      KDR_FAIL_IF(m->record_size != mi[i].size || m->self_ptr != p || m->meta_idx != i, kBad);
      KDR_FAIL_IF(m->entry_count < 0 || KDR_META_HEAD_SIZE + int64_t{KDR_ENTRY_SIZE} * m->entry_count > m->record_size,
                  kBad);
      sorted_.push_back({p, i});
    }
    std::sort(sorted_.begin(), sorted_.end());
    for (size_t i = 1; i < sorted_.size(); ++i) {
      const kdr_meta* prev = at<kdr_meta>(lib_, sorted_[i - 1].first);
      KDR_FAIL_IF(int64_t{sorted_[i - 1].first} + prev->record_size > sorted_[i].first, kBad);  // overlap
    }
    return KDR_OK;
  }

  // Meta index of the meta record at ptr, or -1.
  int32_t meta_at(uint32_t ptr) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(ptr, int32_t{-1}));
    return (it != sorted_.end() && it->first == ptr) ? it->second : -1;
  }
  bool meta_ptr_ok(uint32_t ptr) const { return ptr == KDR_PTR_NONE || meta_at(ptr) >= 0; }
  // Takes the last meta starting at or before ptr and requires ptr to fall exactly on one of its
  // entries. With a header of H, an entry size of E and a meta at 1000, offset 1000 + H + 2E is
  // accepted when that meta has more than 2 entries.
  bool entry_ptr_ok(uint32_t ptr) const {
    if (ptr == KDR_PTR_NONE) return true;
    auto it = std::upper_bound(sorted_.begin(), sorted_.end(), std::make_pair(ptr, INT32_MAX));
    if (it == sorted_.begin()) return false;
    --it;
    const kdr_meta* m = at<kdr_meta>(lib_, it->first);
    const int64_t rel = int64_t{ptr} - it->first - KDR_META_HEAD_SIZE;
    return rel >= 0 && rel % KDR_ENTRY_SIZE == 0 && rel / KDR_ENTRY_SIZE < m->entry_count;
  }
  bool group_ptr_ok(uint32_t ptr) const {
    return ptr == KDR_PTR_NONE || std::find(groups_.begin(), groups_.end(), ptr) != groups_.end();
  }

  // Each group record must lie inside the group area, with both member arrays inside the record
  // and every member a valid macro index. Accepted group offsets are kept in groups_ for entry
  // checks.
  int check_groups() {
    const int64_t area_end = int64_t{h_.group_area_ptr} + h_.group_area_size;
    for (int32_t i = 0; i < h_.cur_groups; ++i) {
      const kdr_group_index gi = read_group_index(lib_, i);
      KDR_FAIL_IF(gi.ptr < h_.group_area_ptr || gi.size < KDR_GROUP_HEAD_SIZE || gi.ptr + int64_t{gi.size} > area_end,
                  kBad);
      const kdr_macrosgroup g = read_group(lib_, gi.ptr);
      KDR_FAIL_IF(g.count < 0 || g.count > g.capacity || !has_nul(g.name, KDR_NAME_LEN) || !string_ok(g.desc_ptr),
                  kBad);
      const int64_t arr = 4 * int64_t{g.count};
      KDR_FAIL_IF(g.by_name_off < KDR_GROUP_HEAD_SIZE || g.by_name_off + arr > gi.size, kBad);
      KDR_FAIL_IF(g.by_value_off < KDR_GROUP_HEAD_SIZE || g.by_value_off + arr > gi.size, kBad);
      const uint8_t* rec = data_area(lib_) + gi.ptr;
      for (int32_t k = 0; k < g.count; ++k) {
        const int32_t a = read_i32(rec + g.by_name_off + 4 * k);
        const int32_t b = read_i32(rec + g.by_value_off + 4 * k);
        KDR_FAIL_IF(a < 0 || a >= h_.cur_macros || b < 0 || b >= h_.cur_macros, kBad);
      }
      groups_.push_back(gi.ptr);
    }
    return KDR_OK;
  }

  int check_meta(int32_t idx) const {
    const kdr_meta* m = at<kdr_meta>(lib_, meta_index(lib_)[idx].ptr);
    KDR_FAIL_IF(!kdr_type_is_composite(m->type_id), kBad);
    // For a meta record, the type row and the type id must coincide.
    KDR_FAIL_IF(m->type_row != m->type_id, kBad);
    KDR_FAIL_IF(!has_nul(m->name, KDR_NAME_LEN) || !string_ok(m->desc_ptr) || !string_ok(m->cname_ptr), kBad);
    KDR_FAIL_IF(m->host_unit < 0 || m->net_unit < 0 || m->custom_size < 0, kBad);
    KDR_FAIL_IF(!meta_ptr_ok(m->sort_meta_ptr) || !meta_ptr_ok(m->depend_ptr) || !entry_ptr_ok(m->split_key_ptr), kBad);
    // The primary key table must fit in the record; when present, it must be 4-aligned and start
    // after the last entry.
    KDR_FAIL_IF(m->pk_count < 0 || int64_t{m->pk_off} + 8 * int64_t{m->pk_count} > m->record_size, kBad);
    if (m->pk_count > 0) {
      KDR_FAIL_IF(m->pk_off % 4 != 0 || m->pk_off < KDR_META_HEAD_SIZE + uint32_t(KDR_ENTRY_SIZE) * m->entry_count,
                  kBad);
      const uint8_t* pk = reinterpret_cast<const uint8_t*>(m) + m->pk_off;
      for (int32_t k = 0; k < m->pk_count; ++k) {
        uint32_t p;
        std::memcpy(&p, pk + 8 * k, 4);
        KDR_FAIL_IF(p == KDR_PTR_NONE || !entry_ptr_ok(p), kBad);
      }
    }
    KDR_FAIL_IF(!field_ok(m, m->st_width, m->st_host_off, m->st_net_off, m->st_type_row), kBad);
    // The version indicator may use any width from 0 to 8, unlike the size type.
    KDR_FAIL_IF(m->vi_width < 0 || m->vi_width > 8, kBad);
    KDR_FAIL_IF(m->vi_width > 0 && (m->vi_net_off < 0 || !host_field_ok(m, m->vi_host_off, m->vi_width)), kBad);
    const kdr_entry* e = entries_of(m);
    for (int32_t i = 0; i < m->entry_count; ++i) KDR_TRY(check_entry(m, e[i]));
    // Unpacking reads an entry's count and selector fields from the host
    // data it has produced so far: they must lie before the entry and every
    // entry after it, or they would be read before they hold their value.
    int64_t later_start = INT64_MAX;  // the lowest host offset from entry i on
    // Entries are walked backwards so that later_start holds the lowest host offset from entry i
    // onward. With entries at host offsets 0, 8 and 16, a count field of entry 1 at 4 with width 4
    // passes (4 + 4 <= 8), while one at 8 fails.
    for (int32_t i = m->entry_count - 1; i >= 0; --i) {
      later_start = std::min<int64_t>(later_start, e[i].host_off);
      KDR_FAIL_IF(e[i].refer_width > 0 && int64_t{e[i].refer_host_off} + e[i].refer_width > later_start, kBad);
      KDR_FAIL_IF(e[i].select_width > 0 && int64_t{e[i].select_host_off} + e[i].select_width > later_start, kBad);
    }
    return KDR_OK;
  }

  // A field of `width` bytes at host offset `off` lies inside the meta.
  static bool host_field_ok(const kdr_meta* m, int32_t off, int32_t width) {
    return off >= 0 && int64_t{off} + width <= m->host_unit;
  }
  // A size or length field: none, a prefix of a known type, or a field inside.
  static bool field_ok(const kdr_meta* m, int32_t width, int32_t host_off, int32_t net_off, int32_t row) {
    if (!valid_width(width)) return false;
    if (width == 0) return true;
    if (row < -1 || row >= KDR_TYPE_ROWS) return false;
    return row != -1 || (net_off >= 0 && host_field_ok(m, host_off, width));
  }

  int check_entry(const kdr_meta* m, const kdr_entry& e) const {
    KDR_FAIL_IF(!has_nul(e.name, KDR_NAME_LEN), kBad);
    KDR_FAIL_IF(e.type_row < 0 || e.type_row >= KDR_TYPE_ROWS || kdr_get_type_row(e.type_row)->id != e.type_id, kBad);
    KDR_FAIL_IF(e.host_off < 0 || e.count < 0 || e.host_unit < 0 || e.net_unit < 0 || e.custom_unit < 0, kBad);
    // The unit used for the room check is host_unit, except for strings, which use custom_unit.
    int64_t unit = e.host_unit;
    if (is_composite(&e)) {
      const int32_t mi = meta_at(e.meta_ptr);
      KDR_FAIL_IF(mi < 0, kBad);
      const kdr_meta* n = at<kdr_meta>(lib_, meta_index(lib_)[mi].ptr);
      // A nested meta must agree with the entry on type and host size.
      KDR_FAIL_IF(n->type_id != e.type_id || n->host_unit != e.host_unit, kBad);
      if (e.type_id == KDR_TYPE_UNION) {
        KDR_FAIL_IF(e.select_width < 1 || e.select_width > 8, kBad);
      }
    } else if (is_string(&e)) {
      unit = e.custom_unit;
      KDR_FAIL_IF(!valid_width(e.si_width), kBad);
    } else {
      // Values are read by their type's size: the unit must be exactly that.
      KDR_FAIL_IF(e.host_unit != kdr_get_type_row(e.type_row)->size || e.net_unit != e.host_unit, kBad);
      KDR_FAIL_IF(e.meta_ptr != KDR_PTR_NONE, kBad);
    }
    // An open array (count 0) takes no room in the meta; it runs on in the buffer.
    KDR_FAIL_IF(e.host_off + unit * e.count > m->host_unit, kBad);
    KDR_FAIL_IF(e.refer_width < 0 || e.refer_width > 8, kBad);
    KDR_FAIL_IF(e.refer_width > 0 && !host_field_ok(m, e.refer_host_off, e.refer_width), kBad);
    KDR_FAIL_IF(e.select_width < 0 || e.select_width > 8, kBad);
    KDR_FAIL_IF(e.select_width > 0 && !host_field_ok(m, e.select_host_off, e.select_width), kBad);
    KDR_FAIL_IF(!entry_ptr_ok(e.refer_ptr) || !entry_ptr_ok(e.select_ptr), kBad);
    if (!is_string(&e)) {
      // A length field inside the data may lie before the entry in the parent.
      KDR_FAIL_IF(!valid_width(e.si_width) || e.si_type_row < -1 || e.si_type_row >= KDR_TYPE_ROWS, kBad);
      KDR_FAIL_IF(e.si_width > 0 && e.si_type_row == -1 && e.si_net_off < 0, kBad);
    }
    KDR_FAIL_IF(!bytes_ok(e.default_ptr, e.default_len), kBad);
    KDR_FAIL_IF(!group_ptr_ok(e.group_ptr), kBad);
    KDR_FAIL_IF(!string_ok(e.desc_ptr) || !string_ok(e.cname_ptr) || !string_ok(e.custom_ptr), kBad);
    return KDR_OK;
  }

  // Both indexes must map to existing metas whose id and name match, and both must be in
  // non-decreasing order, which the binary searches in kdr_get_meta_by_id and kdr_get_meta_by_name
  // depend on. Duplicates are allowed.
  int check_indexes() const {
    const kdr_id_index* ids = id_index(lib_);
    const kdr_name_index* names = name_index(lib_);
    for (int32_t i = 0; i < h_.cur_metas; ++i) {
      KDR_FAIL_IF(ids[i].meta_idx < 0 || ids[i].meta_idx >= h_.cur_metas, kBad);
      KDR_FAIL_IF(kdr_get_meta_by_index(lib_, ids[i].meta_idx)->id != ids[i].id, kBad);
      KDR_FAIL_IF(i > 0 && ids[i - 1].id > ids[i].id, kBad);
      KDR_FAIL_IF(names[i].meta_idx < 0 || names[i].meta_idx >= h_.cur_metas, kBad);
      KDR_FAIL_IF(!has_nul(names[i].name, KDR_NAME_LEN), kBad);
      KDR_FAIL_IF(std::strcmp(kdr_get_meta_by_index(lib_, names[i].meta_idx)->name, names[i].name) != 0, kBad);
      KDR_FAIL_IF(i > 0 && std::strcmp(names[i - 1].name, names[i].name) > 0, kBad);
    }
    return KDR_OK;
  }

  // Struct and union entries must not lead back into a meta being walked.
  int check_nesting() const {
    // Depth-first walk with an explicit stack. Reaching a meta that is still open means a cycle;
    // finished metas are not walked again.
    std::vector<uint8_t> state(static_cast<size_t>(h_.cur_metas), 0);  // 0 new, 1 open, 2 done
    std::vector<std::pair<int32_t, int32_t>> stack;                     // (meta, next entry)
    for (int32_t root = 0; root < h_.cur_metas; ++root) {
      if (state[root] != 0) continue;
      stack.push_back({root, 0});
      state[root] = 1;
      while (!stack.empty()) {
        // top is not used after push_back, which may move the vector's storage.
        auto& top = stack.back();
        const kdr_meta* m = kdr_get_meta_by_index(lib_, top.first);
        if (top.second >= m->entry_count) {
          state[top.first] = 2;
          stack.pop_back();
          continue;
        }
        const kdr_entry& e = entries_of(m)[top.second++];
        if (!is_composite(&e)) continue;
        // check_entry has already required meta_at to find composite entries' metas, so child is a
        // valid index.
        const int32_t child = meta_at(e.meta_ptr);
        KDR_FAIL_IF(state[child] == 1, kBad);
        if (state[child] == 0) {
          state[child] = 1;
          stack.push_back({child, 0});
        }
      }
    }
    return KDR_OK;
  }

  const uint8_t* img_;
  size_t len_;
  kdr_metalib h_{};
  const kdr_metalib* lib_ = nullptr;
  int64_t data_ = 0;
  std::vector<std::pair<uint32_t, int32_t>> sorted_;  // (meta ptr, meta index)
  std::vector<uint32_t> groups_;
};

}  // namespace

// Uses a new Validator for each call. img must be aligned for the record types, which
// kdr_verify_metalib_image and the loaders provide.
int validate_image(const uint8_t* img, size_t len) { return Validator(img, len).run(); }

}  // namespace kdr_internal
