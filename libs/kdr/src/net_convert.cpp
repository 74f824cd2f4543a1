// kdr_hton / kdr_ntoh: one table-driven walk over a meta's entries with an
// explicit 32-frame stack, shared by both directions, and shortcuts that give
// the same results: runs of plain numbers and counted byte runs (run_plain),
// arrays of plain structures converted entry by entry across all elements,
// and one-member union frames opened in place. Every access to either buffer
// is checked against its length, so network data never leads outside them.
#include <algorithm>
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/base/byte_order.h"
#include "korvo/kdr/int_field.h"
#include "korvo/kdr/net.h"
#include "length_field.h"
#include "net_plain_walk.h"
#include "string_end.h"

using namespace kdr_internal;
using korvo::SwapColumn;
using korvo::SwapOne;
using korvo::SwapCopy;
using korvo::ReadBe;
using korvo::WriteBe;

namespace {

struct Frame {
  const kdr_meta* meta;
  int32_t next;          // next entry index (struct frames)
  int32_t member;        // selected member (union frames), -1 for a struct
  bool member_done;
  int32_t remaining;     // elements left, the current one included
  int32_t version;       // version in force
  int64_t host_base;     // host offset of the current element
  int64_t data_start;    // net offset of the current element's data (after any prefix)
  LengthKind len_kind;
  int32_t len_width;
  int64_t len_off;       // kLenInside: offset from the data start; kLenInParent: absolute
  int64_t len_pos;       // absolute position of the current element's length field
  // The plain entries at the start of each element (see run_plain), known
  // after the first element: how many, their host extent and net bytes.
  int32_t plain_end;     // -1 until known
  int64_t plain_host;
  int64_t plain_net;
  bool stands_for_union;  // opened in place of a one-member union frame
};

// kFast false leaves out every shortcut (run_plain, element batches, union
// frames opened in place): the plain walk the shortcuts are checked against.
template <bool kToNet, bool kFast>
class Converter {
 public:
  Converter(kdr_buffer* net, kdr_buffer* host, int32_t version)
      : net_(net->ptr), net_len_(net->len), host_(host->ptr), host_len_(host->len),
        version_(kdr_version_limit(version)) {}

  int64_t net_pos() const { return pos_; }
  int64_t host_used() const { return host_used_; }
  bool root_cut() const { return root_cut_; }

  int run(const kdr_meta* root) {
    const int rc = push(root, nullptr, 1, 0, version_, 0);
    if (rc != KDR_OK) return rc;
    while (depth_ > 0) {
      Frame& f = stack_[depth_ - 1];
      // Plain entries are numbers and byte runs: struct and union entries never are.
      if (kFast && f.member < 0 && f.next < f.meta->entry_count && !is_composite(&entries_of(f.meta)[f.next])) {
        run_plain(f);
      }
      const kdr_entry* e = next_frame_entry(f);
      const int r = e ? convert_entry(f, e) : finish_element(f);
      if (r != KDR_OK) return r;
    }
    return KDR_OK;
  }

  // One entry whose data starts at host offset 0 (the entry variants).
  int run_entry(const kdr_meta* owner, const kdr_entry* e) {
    if (e->flags & KDR_ENTRY_SKIPPED) return KDR_OK;
    if (e->flags & KDR_ENTRY_POINTER) return convert_pointed(owner, e, 0, e->count, e->version > version_);
    if (e->version > version_) return kToNet ? KDR_OK : fill_absent(owner, e, 0);
    if (e->count < 1) return KDR_OK;
    const int64_t unit = is_string(e) ? (e->custom_unit > 0 ? e->custom_unit : host_len_) : e->host_unit;
    note_host(unit * e->count);
    if (is_string(e)) return convert_strings(e, 0, e->count);
    return convert_basic(e, 0, e->count);
  }

 private:
  // Fast path over the struct frame's next entries while they are numbers or
  // byte runs of their declared count that take part in this version and fit
  // both buffers: the common case, with the buffer state held in locals. It
  // stops at the first other entry, which the generic path then takes on
  // (reporting any error exactly as for every entry). The plain entries that
  // open an element are the same in every element of the frame: after the
  // first, one bounds check covers them all.
  void run_plain(Frame& f) {
    const kdr_entry* es = entries_of(f.meta);
    const int64_t base = f.host_base;
    uint8_t* const net = net_;
    uint8_t* const host = host_;
    int64_t pos = pos_;
    int32_t i = f.next;
    if (i == 0 && f.plain_end > 0 && base + f.plain_host <= host_len_ && pos + f.plain_net <= net_len_) {
      const int32_t stride = f.meta->host_unit;
      // An element made of plain entries only, without a length field, runs
      // straight on into the next one: what finish_element and
      // begin_element would do in between is done here.
      const bool whole = f.plain_end == f.meta->entry_count && f.len_kind == kLenNone;
      int64_t b = base;
      if (whole && f.remaining > 1 && stride > 0 && f.plain_net > 0) {
        // Element k (from 0) goes only while every element up to it fits as
        // the loop below would check it: all that fit run entry by entry.
        const int64_t need = std::max<int64_t>(stride, f.plain_host);
        const int64_t by_host = host_len_ - b - need >= 0 ? (host_len_ - b - need) / stride : 0;
        const int64_t by_net = (net_len_ - pos) / f.plain_net - 1;
        const int64_t last = std::min<int64_t>({by_host, by_net, f.remaining - 1});
        if (last >= 1) {
          const int64_t n = last + 1;
          int64_t noff = 0;
          for (i = 0; i < f.plain_end; ++i) {
            const kdr_entry* e = &es[i];
            uint8_t* h = host + b + e->host_off;
            uint8_t* w = net + pos + noff;
            if (kToNet) {
              SwapColumn(w, f.plain_net, h, stride, n, e->host_unit, e->count);
            } else {
              SwapColumn(h, stride, w, f.plain_net, n, e->host_unit, e->count);
            }
            noff += int64_t{e->host_unit} * e->count;
          }
          b += last * stride;
          pos += n * f.plain_net;
          host_used_ = std::max(host_used_, b + f.plain_host);
          f.remaining -= static_cast<int32_t>(last);
          f.host_base = b;
          f.data_start = pos - f.plain_net;
          pos_ = pos;
          f.next = i;
          return;
        }
      }
      for (;;) {
        for (i = 0; i < f.plain_end; ++i) {
          const kdr_entry* e = &es[i];
          const int64_t start = b + e->host_off;
          uint8_t* dst = kToNet ? net + pos : host + start;
          const uint8_t* src = kToNet ? host + start : net + pos;
          if (e->count == 1) {
            SwapOne(dst, src, e->host_unit);
          } else {
            SwapCopy(dst, src, e->count, e->host_unit);
          }
          pos += int64_t{e->host_unit} * e->count;
        }
        host_used_ = std::max(host_used_, b + f.plain_host);
        if (!whole || f.remaining <= 1) break;
        const int64_t next = b + stride;
        if (stride <= 0 || next + stride > host_len_ || next + f.plain_host > host_len_ ||
            pos + f.plain_net > net_len_) {
          break;
        }
        --f.remaining;
        b = next;
        f.host_base = next;
        f.data_start = pos;
      }
      pos_ = pos;
      f.next = i;
      return;
    }
    const int32_t n = f.meta->entry_count;
    const int32_t version = f.version;
    const int64_t net_len = net_len_, host_len = host_len_;
    const int64_t pos0 = pos;
    int64_t used = host_used_, extent = 0;
    bool fits = true;
    // Entries counted by a refer vary from element to element: the part
    // that every element shares ends at the first of them.
    int32_t fixed_end = -1;
    int64_t fixed_net = 0;
    for (; i < n; ++i) {
      const kdr_entry* e = &es[i];
      int32_t count = e->count;
      if (e->refer_width < 0 || is_composite(e) || is_string(e) || e->version > version ||
          (e->flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER))) {
        break;
      }
      const int32_t unit = e->host_unit;
      const int64_t start = base + e->host_off;
      if (e->refer_width > 0) {
        // A bad count is left to the entry-by-entry path, which reports it.
        const int64_t off = base + e->refer_host_off;
        if (off + e->refer_width > host_len) {
          fits = false;
          break;
        }
        count = kdr_read_host_int(host + off, e->refer_width);
        if (e->count > 0 && count > e->count) {
          fits = false;
          break;
        }
        if (fixed_end < 0) {
          fixed_end = i;
          fixed_net = pos - pos0;
        }
        const int64_t reach = start + int64_t{unit} * (e->count > 0 ? e->count : std::max(count, 0));
        used = std::max(used, std::min(reach, host_len));
        if (count < 1) continue;
      } else if (count <= 0) {
        break;
      }
      const int64_t total = int64_t{unit} * count;
      if (start + total > host_len || pos + total > net_len) {
        fits = false;
        break;
      }
      uint8_t* dst = kToNet ? net + pos : host + start;
      const uint8_t* src = kToNet ? host + start : net + pos;
      if (count == 1) {
        SwapOne(dst, src, unit);
      } else {
        SwapCopy(dst, src, count, unit);
      }
      pos += total;
      used = std::max(used, start + total);
      if (fixed_end < 0) extent = std::max(extent, e->host_off + total);
    }
    if (fixed_end < 0) {
      fixed_end = i;
      fixed_net = pos - pos0;
    }
    if (f.next == 0 && fits && f.remaining > 1) {
      f.plain_end = fixed_end;
      f.plain_host = extent;
      f.plain_net = fixed_net;
    }
    pos_ = pos;
    host_used_ = used;
    f.next = i;
  }

  void note_host(int64_t end) { host_used_ = std::max(host_used_, std::min<int64_t>(end, host_len_)); }

  // Opens a frame of `count` elements of meta m whose first element starts at host_base.
  int push(const kdr_meta* m, const kdr_entry* via, int32_t count, int64_t host_base, int32_t version,
           int32_t member) {
    // Union frames opened in place still count towards the depth limit.
    if (depth_ + in_place_ >= KDR_MAX_DEPTH) return KDR_ERR_TOO_DEEP;
    Frame& f = stack_[depth_];
    f.meta = m;
    f.stands_for_union = false;
    f.next = 0;
    f.member = m->type_id == KDR_TYPE_UNION ? member : -1;
    f.member_done = false;
    f.remaining = count;
    f.host_base = host_base;
    f.plain_end = -1;
    const LengthField len = length_field_of(m, via);
    f.len_kind = len.kind;
    f.len_width = len.width;
    f.len_off = len.off;
    if (len.kind == kLenInParent) f.len_off += depth_ > 0 ? stack_[depth_ - 1].data_start : 0;
    ++depth_;
    int rc = begin_element(f);
    if (rc != KDR_OK) return rc;
    f.version = version;
    if (m->vi_width > 0) {
      int32_t v = version;
      if (kToNet) {
        const int64_t off = host_base + m->vi_host_off;
        if (off + m->vi_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
        v = kdr_read_host_int(host_ + off, m->vi_width);
        if (v < m->vi_min) return KDR_ERR_BAD_VERSION_INDICATOR;
      } else {
        const int64_t off = f.data_start + m->vi_net_off;
        // Data too short to hold the indicator keeps the version inherited.
        if (off + m->vi_width <= net_len_) v = kdr_net_int(ReadBe(net_ + off, m->vi_width), m->vi_width);
      }
      f.version = std::min(v, version);
    }
    if (m->base_version > f.version) {
      root_cut_ = depth_ == 1;
      return KDR_ERR_CUT_VERSION;
    }
    return KDR_OK;
  }

  // Places the length field of the frame's current element.
  int begin_element(Frame& f) {
    f.data_start = pos_;
    switch (f.len_kind) {
      case kLenPrefix:
        if (pos_ + f.len_width > net_len_) return KDR_ERR_NET_NO_SPACE;
        f.len_pos = pos_;
        pos_ += f.len_width;
        f.data_start = pos_;
        break;
      case kLenInside:
        f.len_pos = f.data_start + f.len_off;
        break;
      case kLenInParent:
        f.len_pos = f.len_off;
        break;
      case kLenNone:
        break;
    }
    return KDR_OK;
  }

  int finish_element(Frame& f) {
    if (f.len_kind != kLenNone) {
      const int32_t w = length_width(f.len_width);
      if (f.len_pos < 0 || f.len_pos + w > net_len_) return KDR_ERR_NET_NO_SPACE;
      if (kToNet) {
        const uint64_t value = static_cast<uint64_t>(pos_ - f.data_start);
        // A length its field cannot hold would mislead every reader.
        if (w < 8 && value >> (8 * w) != 0) return KDR_ERR_LENGTH_FIELD_TOO_NARROW;
        WriteBe(net_ + f.len_pos, w, value);
      } else {
        const uint64_t value = ReadBe(net_ + f.len_pos, w);
        if (value > static_cast<uint64_t>(net_len_ - f.data_start)) return KDR_ERR_NET_NO_SPACE;
        const int64_t end = f.data_start + static_cast<int64_t>(value);
        // Bytes this version does not know are skipped; a length short of
        // what was already parsed is corrupt.
        if (end < pos_) return KDR_ERR_NET_NO_SPACE;
        pos_ = end;
      }
    }
    if (--f.remaining <= 0) {
      if (f.stands_for_union) --in_place_;
      --depth_;
      return KDR_OK;
    }
    // Only the network position is checked here: each entry that takes part
    // in the next element checks its own host room, so an element whose
    // trailing entries this version leaves out needs no room for them.
    const int32_t stride = f.meta->host_unit;
    if (stride == 0) return KDR_ERR_HOST_NO_SPACE;  // elements of no size cannot be told apart
    if (pos_ > net_len_) return KDR_ERR_NET_NO_SPACE;
    if (f.host_base > host_len_ && pos_ == f.data_start && f.len_kind != kLenPrefix) {
      // The element lay past the host data and moved nothing on the wire, so
      // it read and wrote nothing: every later one would do the same. Done
      // at once, however large the count.
      if (f.stands_for_union) --in_place_;
      --depth_;
      return KDR_OK;
    }
    f.host_base += stride;
    f.next = 0;
    f.member_done = false;
    return begin_element(f);
  }

  int convert_entry(Frame& f, const kdr_entry* e) {
    const int64_t start = f.host_base + e->host_off;
    // Fast path: a number or byte run of its declared count, in this version.
    if (e->refer_width == 0 && e->count > 0 && !is_composite(e) && !is_string(e) && e->version <= f.version &&
        !(e->flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER))) {
      note_host(start + int64_t{e->host_unit} * e->count);
      return convert_basic(e, start, e->count);
    }
    if (e->flags & KDR_ENTRY_SKIPPED) return KDR_OK;
    const bool absent = e->version > f.version;
    if (absent && !(e->flags & KDR_ENTRY_POINTER)) return kToNet ? KDR_OK : fill_absent(f.meta, e, start);
    int32_t count = e->count;
    if (e->refer_width > 0 && !absent) {
      const int64_t off = f.host_base + e->refer_host_off;
      if (off + e->refer_width > host_len_) return KDR_ERR_HOST_NO_SPACE;
      count = kdr_read_host_int(host_ + off, e->refer_width);
      if (e->count > 0 && count > e->count) return KDR_ERR_BAD_REFER;
    }
    if (e->flags & KDR_ENTRY_POINTER) return convert_pointed(f.meta, e, start, count, absent);
    const int64_t unit = is_string(e) ? (e->custom_unit > 0 ? e->custom_unit : host_len_ - start) : e->host_unit;
    const int64_t extent = start + unit * (e->count > 0 ? e->count : std::max(count, 0));
    if (e->type_id != KDR_TYPE_UNION) note_host(extent);
    if (count < 1) return KDR_OK;
    switch (e->type_id) {
      case KDR_TYPE_STRUCT:
        return push(nested_meta(f.meta, e), e, count, start, f.version, -1);
      case KDR_TYPE_UNION: {
        const int64_t off = f.host_base + e->select_host_off;
        // A selector of no width is still read as one byte: it must be there.
        if (off + std::max(e->select_width, 1) > host_len_) return KDR_ERR_HOST_NO_SPACE;
        const kdr_meta* u = nested_meta(f.meta, e);
        const int32_t m = select_union_member(u, kdr_read_host_int(host_ + off, e->select_width));
        // No member, or one newer than the data: the union is left out.
        if (m < 0 || entries_of(u)[m].version > f.version) return KDR_OK;
        note_host(extent);
        if (kFast && count == 1) return push_union_member(f, u, e, m, start);
        return push(u, e, count, start, f.version, m);
      }
      case KDR_TYPE_STRING:
      case KDR_TYPE_WSTRING:
        return convert_strings(e, start, count);
      default:
        return convert_basic(e, start, count);
    }
  }

  // A union of one element without length field, version indicator or base
  // version of its own whose member is a plain struct entry: the member's
  // frame is opened straight away, as the union frame would open it, and
  // stands for both (the union frame would only hand over to it).
  int push_union_member(const Frame& f, const kdr_meta* u, const kdr_entry* e, int32_t m, int64_t start) {
    const kdr_entry* me = &entries_of(u)[m];
    if (u->st_width > 0 || u->vi_width > 0 || u->base_version > f.version || e->si_width > 0 ||
        me->type_id != KDR_TYPE_STRUCT || me->refer_width != 0 || me->count < 1 || me->si_width > 0 ||
        (me->flags & (KDR_ENTRY_SKIPPED | KDR_ENTRY_POINTER))) {
      return push(u, e, 1, start, f.version, m);
    }
    if (depth_ + in_place_ >= KDR_MAX_DEPTH) return KDR_ERR_TOO_DEEP;  // where the union frame would fail
    const int64_t ms = start + me->host_off;
    note_host(ms + int64_t{me->host_unit} * me->count);
    ++in_place_;
    const int32_t below = depth_;
    const int rc = push(nested_meta(u, me), me, me->count, ms, f.version, -1);
    if (depth_ > below) stack_[depth_ - 1].stands_for_union = true;
    return rc;
  }

  // An entry flagged pointer: its host field at start holds the address of
  // count elements of its unit, converted (or, when the entry is newer than
  // the data, filled) there as if they stood in the structure.
  int convert_pointed(const kdr_meta* owner, const kdr_entry* e, int64_t start, int32_t count, bool absent) {
    if (is_composite(e) || is_string(e)) return KDR_ERR_BAD_META_TYPE;  // numbers only
    if (absent && kToNet) return KDR_OK;
    if (!absent && count < 1) {
      note_host(start + static_cast<int64_t>(sizeof(void*)));
      return KDR_OK;
    }
    if (start + static_cast<int64_t>(sizeof(void*)) > host_len_) return KDR_ERR_HOST_NO_SPACE;
    uint8_t* data = nullptr;
    std::memcpy(&data, host_ + start, sizeof data);
    if (!data) return KDR_ERR_NULL_POINTER;
    note_host(start + static_cast<int64_t>(sizeof(void*)));
    uint8_t* const host = host_;
    const int64_t host_len = host_len_, used = host_used_;
    host_ = data;
    // An absent entry's default goes to the first element, as in the structure.
    host_len_ = int64_t{e->host_unit} * (absent ? std::max(e->count, 1) : count);
    const int rc = absent ? fill_absent(owner, e, 0) : convert_basic(e, 0, count);
    host_ = host;
    host_len_ = host_len;
    host_used_ = used;  // the host bytes used are the structure's
    return rc;
  }

  int convert_basic(const kdr_entry* e, int64_t start, int32_t count) {
    const int32_t unit = e->host_unit;
    const int64_t total = int64_t{count} * unit;
    if (kToNet) {
      if (start + total > host_len_) return KDR_ERR_HOST_NO_SPACE;
      if (pos_ + total > net_len_) return KDR_ERR_NET_NO_SPACE;
      SwapCopy(net_ + pos_, host_ + start, count, unit);
    } else {
      if (pos_ + total > net_len_) return KDR_ERR_NET_NO_SPACE;
      if (start + total > host_len_) return KDR_ERR_HOST_NO_SPACE;
      SwapCopy(host_ + start, net_ + pos_, count, unit);
    }
    pos_ += total;
    return KDR_OK;
  }

  int convert_strings(const kdr_entry* e, int64_t start, int32_t count) {
    const bool wide = e->type_id == KDR_TYPE_WSTRING;
    const int64_t unit = e->custom_unit > 0 ? e->custom_unit : host_len_ - start;
    const int32_t w = e->si_width;
    for (int32_t k = 0; k < count; ++k) {
      const int64_t s = start + k * unit;
      if (s >= host_len_ || unit <= 0) return KDR_ERR_HOST_NO_SPACE;
      const int rc = kToNet ? string_to_net(wide, s, unit, w) : string_to_host(wide, s, unit, w);
      if (rc != KDR_OK) return rc;
    }
    return KDR_OK;
  }

  int string_to_net(bool wide, int64_t s, int64_t unit, int32_t w) {
    const int64_t avail = std::min(unit, host_len_ - s);
    const int64_t bytes = terminated_length(host_ + s, avail, wide);
    // No NUL in the bytes there are: the string is unterminated, whether its
    // unit ends inside the host data or past it (as the text output says).
    if (bytes < 0) return KDR_ERR_STRING_TOO_LONG;
    if (pos_ + w + bytes > net_len_) return KDR_ERR_NET_NO_SPACE;
    if (w > 0) WriteBe(net_ + pos_, w, static_cast<uint64_t>(bytes));
    std::memcpy(net_ + pos_ + w, host_ + s, static_cast<size_t>(bytes));
    pos_ += w + bytes;
    return KDR_OK;
  }

  int string_to_host(bool wide, int64_t s, int64_t unit, int32_t w) {
    int64_t bytes;
    if (w > 0) {
      if (pos_ + w + 1 > net_len_) return KDR_ERR_NET_NO_SPACE;
      const uint64_t value = ReadBe(net_ + pos_, w);
      if (value < (wide ? 2u : 1u) || value > static_cast<uint64_t>(net_len_ - pos_ - w)) {
        return KDR_ERR_NET_NO_SPACE;
      }
      bytes = static_cast<int64_t>(value);
      if (bytes > unit) return KDR_ERR_STRING_TOO_LONG;
      const uint8_t* data = net_ + pos_ + w;
      const bool terminated = wide ? (bytes % 2 == 0 && data[bytes - 1] == 0 && data[bytes - 2] == 0)
                                   : data[bytes - 1] == 0;
      if (!terminated) return KDR_ERR_STRING_TOO_LONG;
    } else {
      // Without a prefix the string runs to its terminator.
      const int64_t avail = std::min(unit, net_len_ - pos_);
      bytes = avail > 0 ? terminated_length(net_ + pos_, avail, wide) : -1;
      if (bytes < 0) return net_len_ - pos_ < unit ? KDR_ERR_NET_NO_SPACE : KDR_ERR_STRING_TOO_LONG;
    }
    if (s + bytes > host_len_) return KDR_ERR_HOST_NO_SPACE;
    std::memcpy(host_ + s, net_ + pos_ + w, static_cast<size_t>(bytes));
    pos_ += w + bytes;
    return KDR_OK;
  }

  // An entry newer than the data: its default value, or zeros.
  int fill_absent(const kdr_meta* owner, const kdr_entry* e, int64_t start) {
    if (start > host_len_) return KDR_ERR_HOST_NO_SPACE;
    const int64_t unit = e->custom_unit > 0 ? e->custom_unit : (is_string(e) ? host_len_ - start : e->host_unit);
    if (e->default_len > 0 && e->default_ptr != KDR_PTR_NONE) {
      if (unit < e->default_len || start + e->default_len > host_len_) return KDR_ERR_HOST_NO_SPACE;
      const char* def = kdr_get_string(lib_of(owner), e->default_ptr);
      std::memcpy(host_ + start, def, static_cast<size_t>(e->default_len));
      note_host(start + unit);
      return KDR_OK;
    }
    const int64_t total = unit * e->count;
    if (start + total > host_len_) return KDR_ERR_HOST_NO_SPACE;
    std::memset(host_ + start, 0, static_cast<size_t>(total));
    note_host(start + total);
    return KDR_OK;
  }

  uint8_t* net_;
  int64_t net_len_;
  uint8_t* host_;
  int64_t host_len_;
  int32_t version_;
  int64_t pos_ = 0;
  int64_t host_used_ = 0;
  Frame stack_[KDR_MAX_DEPTH];
  int32_t depth_ = 0;
  int32_t in_place_ = 0;  // union frames left out (see push_union_member)
  bool root_cut_ = false;
};

bool buffers_ok(const kdr_buffer* a, const kdr_buffer* b) {
  return a && b && a->ptr && b->ptr && a->len >= 1 && b->len >= 1;
}

template <bool kToNet, bool kFast = true>
int convert(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version) {
  KDR_FAIL_IF(!meta || meta->type_id != KDR_TYPE_STRUCT || !buffers_ok(net, host), KDR_ERR_BAD_ARG);
  Converter<kToNet, kFast> c(net, host, version);
  const int rc = c.run(meta);
  if (c.root_cut()) {
    // The root itself is too new for the version: nothing was done.
    net->len = 0;
    host->len = 0;
    return rc;
  }
  net->len = static_cast<int32_t>(std::min<int64_t>(c.net_pos(), net->len));
  host->len = static_cast<int32_t>(c.host_used());
  return rc;
}

template <bool kToNet>
int convert_entry(const kdr_meta* meta, int32_t idx, kdr_buffer* net, kdr_buffer* host, int32_t version) {
  KDR_FAIL_IF(!meta || idx < 0 || idx >= meta->entry_count || !buffers_ok(net, host), KDR_ERR_BAD_ARG);
  const kdr_entry* e = &entries_of(meta)[idx];
  if (e->type_id == KDR_TYPE_UNION) return KDR_ERR_BAD_META_TYPE;
  if (e->type_id != KDR_TYPE_STRUCT) {
    Converter<kToNet, true> c(net, host, version);
    const int rc = c.run_entry(meta, e);
    net->len = static_cast<int32_t>(c.net_pos());
    host->len = static_cast<int32_t>(c.host_used());
    return rc;
  }
  // A struct entry: each element on its own through the whole-structure conversion.
  const kdr_meta* m = nested_meta(meta, e);
  const int64_t unit = m->host_unit;
  int64_t net_done = 0, host_done = 0;
  int rc = KDR_OK;
  for (int32_t k = 0; k < e->count && rc == KDR_OK; ++k) {
    const int64_t host_off = k * unit;
    if (host_off >= host->len || net_done >= net->len) {
      rc = host_off >= host->len ? KDR_ERR_HOST_NO_SPACE : KDR_ERR_NET_NO_SPACE;
      break;
    }
    kdr_buffer h{host->ptr + host_off, static_cast<int32_t>(std::min<int64_t>(unit, host->len - host_off))};
    kdr_buffer n{net->ptr + net_done, static_cast<int32_t>(net->len - net_done)};
    rc = kToNet ? kdr_hton(m, &n, &h, version) : kdr_ntoh(m, &h, &n, version);
    net_done += n.len;
    host_done = host_off + h.len;
  }
  net->len = static_cast<int32_t>(net_done);
  host->len = static_cast<int32_t>(host_done);
  return rc;
}

}  // namespace

int kdr_hton(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version) {
  return convert<true>(meta, net, host, version);
}

int kdr_ntoh(const kdr_meta* meta, kdr_buffer* host, kdr_buffer* net, int32_t version) {
  return convert<false>(meta, net, host, version);
}

int kdr_internal::hton_plain_walk(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version) {
  return convert<true, false>(meta, net, host, version);
}

int kdr_internal::ntoh_plain_walk(const kdr_meta* meta, kdr_buffer* host, kdr_buffer* net, int32_t version) {
  return convert<false, false>(meta, net, host, version);
}

int kdr_entry_hton(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* net, kdr_buffer* host, int32_t version) {
  return convert_entry<true>(meta, entry_idx, net, host, version);
}

int kdr_entry_ntoh(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* host, kdr_buffer* net, int32_t version) {
  return convert_entry<false>(meta, entry_idx, net, host, version);
}
