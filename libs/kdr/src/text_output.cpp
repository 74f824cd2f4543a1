// kdr_sprintf / kdr_fprintf: a structure's host data as indented text, walked
// with the same frame stack, version and selection rules as the conversion.
#include <algorithm>
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/int_field.h"
#include "korvo/kdr/print.h"
#include "text_sink.h"
#include "value_format.h"

using namespace kdr_internal;

namespace {

// 32 levels of four spaces.
const char kIndent[] =
    "                                                                "
    "                                                                ";

// Returns the tail of kIndent holding exactly four spaces per level, capped at 32 levels: depth 3
// gives 12 spaces.
const char* indent(int32_t depth) {
  const int32_t n = std::min<int32_t>(depth, 32) * 4;
  return kIndent + (sizeof kIndent - 1) - n;
}

// One open structure or union element: next and member_done track progress through its entries,
// remaining counts the elements still to show including the current one, and host_base is the host
// offset of the current element.
struct Frame {
  const kdr_meta* meta;
  const kdr_entry* via;  // the entry that opened the frame (its name heads each element)
  int32_t next;
  // Index of the selected union member, or -1 for a structure.
  int32_t member;
  bool member_done;
  int32_t remaining;
  int32_t version;
  int64_t host_base;
};

// Walks the host data depth first on a fixed stack of frames and writes each entry as it is
// reached; the first error ends the walk and is returned.
class Printer {
 public:
  Printer(TextSink& out, const uint8_t* host, int64_t host_len) : out_(out), host_(host), host_len_(host_len) {}

  int run(const kdr_meta* root, int32_t version) {
    // KDR_VERSION_NEWEST stands for the meta's current version.
    if (version == KDR_VERSION_NEWEST) version = root->cur_version;
    // A version indicator in the host data can only lower the requested version, and one below the
    // meta's minimum is rejected.
    if (root->vi_width > 0) {
      if (int64_t{root->vi_host_off} + root->vi_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
      const int32_t v = kdr_read_host_int(host_ + root->vi_host_off, root->vi_width);
      if (v < root->vi_min) return KDR_ERR_BAD_VERSION_INDICATOR;
      version = std::min(v, version);
    }
    if (root->base_version > version) return KDR_ERR_CUT_VERSION;
    int rc = out_.print("[%s version=\"%d\"]:", root->name, version);
    if (rc != KDR_OK) return rc;
    // The root frame shows one element at host offset 0 and has no opening entry and no union
    // member.
    stack_[0] = {root, nullptr, 0, -1, false, 1, version, 0};
    depth_ = 1;
    rc = walk();
    // The closing newline is written even after a failed walk; the walk's error takes precedence
    // over the newline's.
    const int end = out_.print("\n");
    return rc != KDR_OK ? rc : end;
  }

 private:
  int walk() {
    while (depth_ > 0) {
      Frame& f = stack_[depth_ - 1];
      const kdr_entry* e = next_frame_entry(f);
      if (!e) {
        // The element's entries are exhausted: the frame pops after its last element, and
        // otherwise moves on to the next one.
        if (--f.remaining <= 0) {
          --depth_;
          continue;
        }
        // Each entry shown checks its own host room; an element that starts
        // past the end of the host data has nothing to show, and ends a
        // runaway count there.
        f.host_base += f.meta->host_unit;
        if (f.meta->host_unit == 0 || f.host_base > host_len_) return KDR_ERR_HOST_NO_SPACE;
        // The entry scan restarts for the new element, whose header is printed one level less
        // indented than its entries.
        f.next = 0;
        f.member_done = false;
        const int rc = out_.print("\n%s[%s]", indent(depth_ - 1), f.via->name);
        if (rc != KDR_OK) return rc;
        continue;
      }
      const int rc = print_entry(f, e);
      if (rc != KDR_OK) return rc;
    }
    return KDR_OK;
  }

  int push(const kdr_meta* m, const kdr_entry* via, int32_t count, int64_t base, int32_t version, int32_t member) {
    // Nesting past KDR_MAX_DEPTH frames fails instead of overrunning stack_.
    if (depth_ >= KDR_MAX_DEPTH) return KDR_ERR_TOO_DEEP;
    if (m->vi_width > 0) {
      // The nested meta's version indicator sits at its offset from the element's own base.
      const int64_t off = base + m->vi_host_off;
      if (off + m->vi_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
      const int32_t v = kdr_read_host_int(host_ + off, m->vi_width);
      if (v < m->vi_min) return KDR_ERR_BAD_VERSION_INDICATOR;
      version = std::min(v, version);
    }
    if (m->base_version > version) return KDR_ERR_CUT_VERSION;
    // The header uses the depth before the push, so it lines up with its parent's entries and its
    // own entries sit one level deeper.
    const int rc = out_.print("\n%s[%s]", indent(depth_), via->name);
    if (rc != KDR_OK) return rc;
    stack_[depth_++] = {m, via, 0, member, false, count, version, base};
    return KDR_OK;
  }

  int print_entry(const Frame& f, const kdr_entry* e) {
    // Entries flagged skipped, or newer than the frame's version, produce no output.
    if (e->flags & KDR_ENTRY_SKIPPED || e->version > f.version) return KDR_OK;
    int32_t count = e->count;
    if (e->refer_width > 0) {
      const int64_t off = f.host_base + e->refer_host_off;
      if (off + e->refer_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
      // A refer field replaces the declared count; it must not be negative and, when the declared
      // count is positive, must be no larger than it.
      count = kdr_read_host_int(host_ + off, e->refer_width);
      if (count < 0 || (e->count > 0 && count > e->count)) return KDR_ERR_BAD_REFER;
    }
    // A count of zero, declared or referred, prints nothing, not even the name.
    if (count == 0) return KDR_OK;
    const int64_t start = f.host_base + e->host_off;
    if ((e->flags & KDR_ENTRY_POINTER) && is_composite(e)) return KDR_ERR_BAD_META_TYPE;
    if (e->type_id == KDR_TYPE_STRUCT) return push(nested_meta(f.meta, e), e, count, start, f.version, -1);
    if (e->type_id == KDR_TYPE_UNION) {
      const int64_t off = f.host_base + e->select_host_off;
      if (off + e->select_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
      const kdr_meta* u = nested_meta(f.meta, e);
      // The selector value in the host data picks the member; no matching member, or one newer
      // than the version, leaves the union unprinted.
      const int32_t m = select_member_index(u, kdr_read_host_int(host_ + off, e->select_width));
      if (m < 0 || entries_of(u)[m].version > f.version) return KDR_OK;
      return push(u, e, count, start, f.version, m);
    }
    const kdr_metalib* lib = lib_of(f.meta);
    const char* ind = indent(depth_);
    // The values lie in the host data at start, or for an entry flagged
    // pointer (numbers only) at the address its host field holds.
    const uint8_t* base = host_;
    int64_t base_len = host_len_, at = start;
    if (e->flags & KDR_ENTRY_POINTER) {
      if (is_string(e)) return KDR_ERR_BAD_META_TYPE;
      if (start + static_cast<int64_t>(sizeof(void*)) > host_len_) return KDR_ERR_HOST_NO_SPACE;
      // The host field holds an address; it is copied out with memcpy, and the count units are
      // then read from that address.
      std::memcpy(&base, host_ + start, sizeof base);
      if (!base) return KDR_ERR_NULL_POINTER;
      base_len = int64_t{e->host_unit} * count;
      at = 0;
    }
    if (is_string(e) || e->type_id == KDR_TYPE_DATETIME) {
      // Datetimes use their host size; strings use their custom unit, or everything from the start
      // to the end of the data when none is set. Example: custom unit 16, count 3 and start 100
      // put the elements at 100, 116 and 132.
      const int64_t unit =
          e->type_id == KDR_TYPE_DATETIME ? e->host_unit : (e->custom_unit > 0 ? e->custom_unit : base_len - at);
      for (int32_t k = 0; k < count; ++k) {
        const int64_t s = at + k * unit;
        // The name is written before the room check, so a failure here leaves "name=" in the
        // output.
        int rc = out_.print("\n%s%s=", ind, e->name);
        if (rc != KDR_OK) return rc;
        if (s >= base_len || (e->type_id == KDR_TYPE_DATETIME && s + unit > base_len)) return KDR_ERR_HOST_NO_SPACE;
        // Passing the smaller of the unit and the bytes left keeps the string's NUL search inside
        // both the element and the host data.
        rc = format_value(out_, lib, e, base + s, std::min(unit, base_len - s));
        if (rc != KDR_OK) return rc;
      }
      return KDR_OK;
    }
    const int64_t unit = e->host_unit;
    // All count elements must fit before anything is printed; they go on one line, so three ints
    // 1, 2 and 3 appear as "x[3]=1 2 3 ".
    if (at + unit * count > base_len) return KDR_ERR_HOST_NO_SPACE;
    int rc = count == 1 ? out_.print("\n%s%s=", ind, e->name) : out_.print("\n%s%s[%d]=", ind, e->name, count);
    for (int32_t k = 0; k < count && rc == KDR_OK; ++k) {
      rc = format_value(out_, lib, e, base + at + k * unit, unit);
    }
    return rc;
  }

  TextSink& out_;
  const uint8_t* host_;
  int64_t host_len_;
  // Fixed storage; depth_ counts the frames in use.
  Frame stack_[KDR_MAX_DEPTH];
  int32_t depth_ = 0;
};

}  // namespace

// On return, out->len holds the characters written, without the terminator, even after an error:
// the text of every print that fit stays.
int kdr_sprintf(const kdr_meta* meta, kdr_buffer* out, const kdr_buffer* host, int32_t version) {
  KDR_FAIL_IF(!meta || !out || !out->ptr || out->len < 0 || !host || !host->ptr || host->len < 1, KDR_ERR_BAD_ARG);
  TextSink sink(reinterpret_cast<char*>(out->ptr), out->len);
  const int rc = Printer(sink, host->ptr, host->len).run(meta, version);
  out->len = sink.written();
  return rc;
}

// The stream receives the text as it is produced, so after an error the output written so far
// stays in place.
int kdr_fprintf(const kdr_meta* meta, FILE* stream, const kdr_buffer* host, int32_t version) {
  KDR_FAIL_IF(!meta || !stream || !host || !host->ptr || host->len < 1, KDR_ERR_BAD_ARG);
  TextSink sink(stream);
  return Printer(sink, host->ptr, host->len).run(meta, version);
}
