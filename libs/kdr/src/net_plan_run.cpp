// kdr_plan_hton / kdr_plan_ntoh: the steps of a compiled plan run in one loop.
//
// Contract of the loop: it either finishes with exactly the bytes, lengths
// and host extent that the generic walk gives on success, or it gives up, at
// the first check that fails or at a step beyond its reach, and the generic
// walk converts from the start (its writes cover every byte the steps
// wrote, with the same values). Each step checks its own reach in both
// buffers before touching them.
#include <algorithm>
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/base/byte_order.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/int_field.h"
#include "korvo/kdr/plan.h"
#include "net_plan.h"
#include "string_end.h"

using namespace kdr_internal;
using korvo::SwapWords;
using korvo::SwapColumn;
using korvo::SwapCopy;
using korvo::ReadBe;
using korvo::WriteBe;

namespace {

// Copies n bytes, at most 32, with two fixed-size moves that may overlap.
inline void copy_short(uint8_t* dst, const uint8_t* src, int64_t n) {
  if (n >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (int64_t k = 0; k < n; ++k) dst[k] = src[k];
  }
}

struct Outcome {
  int64_t pos;   // network bytes produced or consumed
  int64_t used;  // host extent, before clipping to the buffer
};

template <bool kToNet>
class PlanRunner {
 public:
  PlanRunner(const kdr_plan& p, uint8_t* net, int64_t net_len, uint8_t* host, int64_t host_len)
      : p_(p), net_(net), net_len_(net_len), host_(host), host_len_(host_len) {}

  // false: the generic walk must give the result.
  bool run(Outcome* out) {
    const PlanStep* const steps = p_.steps.data();
    uint8_t* const net = net_;
    uint8_t* const host = host_;
    const int64_t net_len = net_len_, host_len = host_len_;
    int64_t pos = 0, hb = 0, used = 0;
    data_start_[0] = 0;
    len_pos_[0] = p_.root.off;  // an inside field; a prefix is placed by the first step
    const PlanStep* sp = steps;
    if (p_.guard_first) {
      if (!version_ok(*sp, 0, 0)) return false;
      used = std::max(used, hb + sp->note);
      ++sp;
    }
    for (;;) {
      const PlanStep& s = *sp++;
      used = std::max(used, hb + s.note);  // what the walk counts here, on every path to this step
      const uint8_t op = s.op & static_cast<uint8_t>(~(kThenEnd | kThenUnion));
      switch (static_cast<PlanOp>(op)) {
        case kOpCopy: {
          const int64_t h = hb + s.host_off, total = s.count;
          if (h + total > host_len || pos + total > net_len) return false;
          uint8_t* dst = kToNet ? net + pos : host + h;
          const uint8_t* src = kToNet ? host + h : net + pos;
          if (total <= 32) {
            copy_short(dst, src, total);
          } else {
            std::memcpy(dst, src, static_cast<size_t>(total));
          }
          pos += total;
          break;
        }
        case kOpSwap2:
        case kOpSwap4:
        case kOpSwap8:
        case kOpSwapOdd:
        case kOpRunCounted: {
          const int64_t h = hb + s.host_off, total = int64_t{s.count} * s.unit;
          if (h + total > host_len || pos + total > net_len) return false;
          uint8_t* dst = kToNet ? net + pos : host + h;
          const uint8_t* src = kToNet ? host + h : net + pos;
          if (op == kOpSwap4) {
            SwapWords<uint32_t>(dst, src, s.count);
          } else if (op == kOpSwap2) {
            SwapWords<uint16_t>(dst, src, s.count);
          } else if (op == kOpSwap8) {
            SwapWords<uint64_t>(dst, src, s.count);
          } else {
            SwapCopy(dst, src, s.count, s.unit);
          }
          pos += total;
          if (op == kOpRunCounted) {
            const Moved m = counted(hb + s.aux, h + total - s.unit, s.unit, s.slot, s.aux2, pos);
            if (m.pos < 0) return false;
            pos = m.pos;
            used = std::max(used, m.used);
          }
          break;
        }
        case kOpShuffle:
        case kOpShuffleCounted: {
          const int64_t h = hb + s.host_off, total = s.count;
          if (h + total > host_len || pos + total > net_len) return false;
          uint8_t* const dst = kToNet ? net + pos : host + h;
          copy_short(dst, kToNet ? host + h : net + pos, total);
          const uint8_t* item = p_.items.data() + s.aux3;
          for (int32_t k = 0; k < s.aux4; ++k, item += 3) {
            uint8_t* at = dst + item[0];
            switch (item[1]) {
              case 2:
                SwapWords<uint16_t>(at, at, item[2]);
                break;
              case 4:
                SwapWords<uint32_t>(at, at, item[2]);
                break;
              default:
                SwapWords<uint64_t>(at, at, item[2]);
            }
          }
          pos += total;
          if (op == kOpShuffleCounted) {
            const Moved m = counted(hb + s.aux, h + total - s.unit, s.unit, s.slot, s.aux2, pos);
            if (m.pos < 0) return false;
            pos = m.pos;
            used = std::max(used, m.used);
          }
          break;
        }
        case kOpRefer: {
          if (hb + s.aux + s.aux2 > host_len) return false;
          const Moved m = counted(hb + s.host_off, hb + s.aux, s.aux2, s.unit, s.count, pos);
          if (m.pos < 0) return false;
          pos = m.pos;
          used = std::max(used, m.used);
          break;
        }
        case kOpStrings: {
          const int64_t h = hb + s.host_off;
          for (int32_t k = 0; k < s.count; ++k) {
            const int64_t at = h + int64_t{k} * s.aux;
            if (at >= host_len) return false;
            pos = kToNet ? string_to_net(s.aux2 != 0, at, s.aux, s.unit, pos)
                         : string_to_host(s.aux2 != 0, at, s.aux, s.unit, pos);
            if (pos < 0) return false;
          }
          break;
        }
        case kOpFillZero:
          if (!kToNet) {
            const int64_t h = hb + s.host_off;
            if (h + s.count > host_len) return false;
            std::memset(host + h, 0, static_cast<size_t>(s.count));
            used = std::max(used, h + s.count);
          }
          break;
        case kOpFillDefault:
          if (!kToNet) {
            const int64_t h = hb + s.host_off;
            if (h + s.count > host_len) return false;
            std::memcpy(host + h, p_.pool.data() + s.aux, static_cast<size_t>(s.count));
            used = std::max(used, hb + s.aux2);
          }
          break;
        case kOpNote:
          break;
        case kOpFrameBegin:
          pos = begin_element(s.slot, p_.frames[static_cast<size_t>(s.aux)], pos);
          if (pos < 0) return false;
          break;
        case kOpFrameEnd:
          pos = end_element(s.slot, p_.frames[static_cast<size_t>(s.aux)], pos);
          if (pos < 0) return false;
          break;
        case kOpVersion:
          if (!version_ok(s, pos, hb)) return false;
          break;
        case kOpUnion: {
          const Pick pick = select(s, hb);
          if (!pick.next) return false;
          sp = pick.next;
          used = std::max(used, pick.used);
          break;
        }
        case kOpJump:
          sp = steps + s.aux;
          break;
        case kOpStructRun: {
          const Moved m = struct_run(s, hb, pos);
          if (m.pos < 0) return false;
          pos = m.pos;
          used = std::max(used, m.used);
          break;
        }
        case kOpLoopBegin: {
          int32_t count = s.count;
          if (s.unit > 0) {
            const int64_t off = hb + s.aux;
            if (off + s.unit > host_len) return false;
            count = kdr_read_host_int(host + off, s.unit);
            if (s.count > 0 && count > s.count) return false;
          }
          used = std::max(used, hb + s.host_off + int64_t{s.aux3} * (s.count > 0 ? s.count : std::max(count, 0)));
          if (count < 1) {
            sp = steps + s.aux2;
            break;
          }
          saved_base_[s.slot] = hb;
          remaining_[s.slot] = count;
          hb += s.host_off;
          break;
        }
        case kOpLoopNext:
          if (--remaining_[s.slot] > 0) {
            hb += s.aux2;
            if (s.aux2 <= 0 || hb + s.aux2 > host_len || pos > net_len) return false;
            if (s.aux3 >= 0) {
              pos = begin_element(s.slot, p_.frames[static_cast<size_t>(s.aux3)], pos);
              if (pos < 0) return false;
            }
            sp = steps + s.aux;
          } else {
            hb = saved_base_[s.slot];
          }
          break;
        case kOpGeneric:
          if (s.aux == 0 || !kToNet) return false;
          break;
        case kOpEnd:
          break;
        default:
          __builtin_unreachable();  // the builder makes no other step
      }
      if (s.op & kThenEnd || op == kOpEnd) break;
      if (s.op & kThenUnion) {
        const PlanStep& u = *sp;  // the union step that follows
        const Pick pick = select(u, hb);
        if (!pick.next) return false;
        sp = pick.next;
        used = std::max({used, hb + u.note, pick.used});
      }
    }
    if (p_.root.kind != kLenNone) {
      pos = end_element(0, p_.root, pos);
      if (pos < 0) return false;
    }
    out->pos = pos;
    out->used = used;
    return true;
  }


 private:
  // Where a helper leaves the network position (negative: give up) and the
  // host extent it covered. Helpers return what they move, so the loop's own
  // position and extent never leave registers.
  struct Moved {
    int64_t pos;
    int64_t used;
  };
  // The step a union leads to (null: give up), and the host extent counted.
  struct Pick {
    const PlanStep* next;
    int64_t used;
  };

  // The step a union step leads to: its member's, or the one after the
  // union when no member takes the selector.
  Pick select(const PlanStep& s, int64_t hb) const {
    const int64_t off = hb + s.aux;
    if (off + s.unit > host_len_) return Pick{nullptr, 0};
    const PlanUnion& u = p_.unions[static_cast<size_t>(s.aux2)];
    const int32_t v = kdr_read_host_int(host_ + off, s.unit);
    const int32_t* targets = p_.targets.data();
    const int64_t rel = int64_t{v} - u.lo;
    int32_t to;
    if (rel >= 0 && rel < u.dense) {
      to = targets[u.dense_first + rel];
    } else {
      const int32_t m = select_member_index(u.meta, v);
      to = m >= 0 ? targets[u.first_target + m] : -1;
    }
    if (to < 0) return Pick{p_.steps.data() + targets[u.first_target + u.meta->entry_count], 0};  // left out
    return Pick{p_.steps.data() + to, hb + s.aux4};
  }

  // A version indicator must keep every entry the steps convert and cut
  // every one they leave out, as the plan's own version does. pos is where
  // the element's data starts, hb its host base.
  bool version_ok(const PlanStep& s, int64_t pos, int64_t hb) const {
    int32_t v;
    if (kToNet) {
      const int64_t off = hb + s.host_off;
      if (off + s.unit > host_len_) return false;
      v = kdr_read_host_int(host_ + off, s.unit);
      if (v < s.aux3) return false;
    } else {
      const int64_t off = pos + s.aux;
      if (off + s.unit > net_len_) return true;  // too short to hold it: inherited
      v = kdr_net_int(ReadBe(net_ + off, s.unit), s.unit);
    }
    return v >= s.aux2;
  }

  // Places the length field of an element of the frame in `slot`; returns
  // where its data starts.
  int64_t begin_element(int32_t slot, const PlanFrame& f, int64_t pos) {
    data_start_[slot] = pos;
    switch (f.kind) {
      case kLenPrefix:
        if (pos + f.width > net_len_) return -1;
        len_pos_[slot] = pos;
        pos += f.width;
        data_start_[slot] = pos;
        break;
      case kLenInside:
        len_pos_[slot] = pos + f.off;
        break;
      case kLenInParent:
        len_pos_[slot] = data_start_[slot - 1] + f.off;
        break;
      default:
        break;
    }
    return pos;
  }

  // Completes an element: its length field written, or followed past the
  // bytes this version does not know. Returns the position after it.
  int64_t end_element(int32_t slot, const PlanFrame& f, int64_t pos) {
    const int32_t w = length_width(f.width);
    const int64_t at = len_pos_[slot], start = data_start_[slot];
    if (at < 0 || at + w > net_len_) return -1;
    if (kToNet) {
      const uint64_t value = static_cast<uint64_t>(pos - start);
      if (w < 8 && value >> (8 * w) != 0) return -1;
      WriteBe(net_ + at, w, value);
      return pos;
    }
    const uint64_t value = ReadBe(net_ + at, w);
    if (value > static_cast<uint64_t>(net_len_ - start)) return -1;
    const int64_t end = start + static_cast<int64_t>(value);
    return end < pos ? -1 : end;
  }

  // All elements of an array of fixed-number structures, each number
  // converted across the elements in turn: the walk's result when every
  // element fits both buffers, else nothing is done.
  Moved struct_run(const PlanStep& s, int64_t hb, int64_t pos) {
    int32_t count = s.count;
    if (s.unit > 0) {
      const int64_t off = hb + s.aux;
      if (off + s.unit > host_len_) return Moved{-1, 0};
      count = kdr_read_host_int(host_ + off, s.unit);
      if (s.count > 0 && count > s.count) return Moved{-1, 0};
    }
    const int64_t start = hb + s.host_off;
    const int64_t reach = start + int64_t{s.aux3} * (s.count > 0 ? s.count : std::max(count, 0));
    if (count < 1) return Moved{pos, reach};
    const PlanShape& shape = p_.shapes[static_cast<size_t>(s.aux4)];
    const int64_t stride = s.aux2, last = start + (count - 1) * stride;
    if (last + shape.host_end > host_len_ || (count > 1 && last + stride > host_len_)) return Moved{-1, 0};
    if (pos + int64_t{count} * shape.net_bytes > net_len_) return Moved{-1, 0};
    const PlanCell* cell = p_.cells.data() + shape.first_cell;
    for (int32_t i = 0; i < shape.cells; ++i, ++cell) {
      uint8_t* h = host_ + start + cell->host_off;
      uint8_t* n = net_ + pos + cell->net_off;
      if (kToNet) {
        SwapColumn(n, shape.net_bytes, h, stride, count, cell->unit, cell->count);
      } else {
        SwapColumn(h, stride, n, shape.net_bytes, count, cell->unit, cell->count);
      }
    }
    return Moved{pos + int64_t{count} * shape.net_bytes, std::max(reach, last + shape.host_end)};
  }

  // An array of `unit`-byte elements at host offset h, counted by the host
  // field at `field` (width w, inside the buffer), at most `declared`.
  Moved counted(int64_t h, int64_t field, int32_t w, int32_t unit, int32_t declared, int64_t pos) {
    const int32_t count = kdr_read_host_int(host_ + field, w);
    if (declared > 0 && count > declared) return Moved{-1, 0};
    const int64_t reach = h + int64_t{unit} * (declared > 0 ? declared : std::max(count, 0));
    if (count < 1) return Moved{pos, reach};
    const int64_t total = int64_t{count} * unit;
    if (h + total > host_len_ || pos + total > net_len_) return Moved{-1, 0};
    uint8_t* dst = kToNet ? net_ + pos : host_ + h;
    const uint8_t* src = kToNet ? host_ + h : net_ + pos;
    if (unit == 1) {
      std::memcpy(dst, src, static_cast<size_t>(total));
    } else {
      SwapCopy(dst, src, count, unit);
    }
    return Moved{pos + total, reach};
  }

  // One string of the host unit at s; returns the position after it, or -1.
  int64_t string_to_net(bool wide, int64_t s, int64_t unit, int32_t w, int64_t pos) {
    const int64_t avail = std::min(unit, host_len_ - s);
    const int64_t bytes = terminated_length(host_ + s, avail, wide);
    if (bytes < 0 || pos + w + bytes > net_len_) return -1;
    if (w > 0) WriteBe(net_ + pos, w, static_cast<uint64_t>(bytes));
    std::memcpy(net_ + pos + w, host_ + s, static_cast<size_t>(bytes));
    return pos + w + bytes;
  }

  int64_t string_to_host(bool wide, int64_t s, int64_t unit, int32_t w, int64_t pos) {
    int64_t bytes;
    if (w > 0) {
      if (pos + w + 1 > net_len_) return -1;
      const uint64_t value = ReadBe(net_ + pos, w);
      if (value < (wide ? 2u : 1u) || value > static_cast<uint64_t>(net_len_ - pos - w)) return -1;
      bytes = static_cast<int64_t>(value);
      if (bytes > unit) return -1;
      const uint8_t* data = net_ + pos + w;
      const bool terminated = wide ? (bytes % 2 == 0 && data[bytes - 1] == 0 && data[bytes - 2] == 0)
                                   : data[bytes - 1] == 0;
      if (!terminated) return -1;
    } else {
      // Without a prefix the string runs to its terminator.
      const int64_t avail = std::min(unit, net_len_ - pos);
      bytes = avail > 0 ? terminated_length(net_ + pos, avail, wide) : -1;
      if (bytes < 0) return -1;
    }
    if (s + bytes > host_len_) return -1;
    std::memcpy(host_ + s, net_ + pos + w, static_cast<size_t>(bytes));
    return pos + w + bytes;
  }

  const kdr_plan& p_;
  uint8_t* const net_;
  const int64_t net_len_;
  uint8_t* const host_;
  const int64_t host_len_;
  // Per open frame (by depth): the current element's data start and length
  // field, and for loops the elements left and the host base to return to.
  int64_t data_start_[KDR_MAX_DEPTH];
  int64_t len_pos_[KDR_MAX_DEPTH];
  int64_t saved_base_[KDR_MAX_DEPTH];
  int32_t remaining_[KDR_MAX_DEPTH];
};

bool buffers_ok(const kdr_buffer* a, const kdr_buffer* b) {
  return a && b && a->ptr && b->ptr && a->len >= 1 && b->len >= 1;
}

template <bool kToNet>
bool run_plan(const kdr_plan* plan, kdr_buffer* net, kdr_buffer* host) {
  if (!buffers_ok(net, host)) return false;
  Outcome o;
  if (!PlanRunner<kToNet>(*plan, net->ptr, net->len, host->ptr, host->len).run(&o)) return false;
  net->len = static_cast<int32_t>(o.pos);
  host->len = static_cast<int32_t>(std::min<int64_t>(o.used, host->len));
  return true;
}

}  // namespace

bool kdr_internal::plan_try_hton(const kdr_plan* plan, kdr_buffer* net, kdr_buffer* host) {
  return plan && run_plan<true>(plan, net, host);
}

bool kdr_internal::plan_try_ntoh(const kdr_plan* plan, kdr_buffer* host, kdr_buffer* net) {
  return plan && run_plan<false>(plan, net, host);
}

int kdr_plan_hton(const kdr_plan* plan, kdr_buffer* net, kdr_buffer* host) {
  KDR_FAIL_IF(!plan, KDR_ERR_BAD_ARG);
  if (run_plan<true>(plan, net, host)) return KDR_OK;
  return kdr_hton(plan->meta, net, host, plan->version);
}

int kdr_plan_ntoh(const kdr_plan* plan, kdr_buffer* host, kdr_buffer* net) {
  KDR_FAIL_IF(!plan, KDR_ERR_BAD_ARG);
  if (run_plan<false>(plan, net, host)) return KDR_OK;
  return kdr_ntoh(plan->meta, host, net, plan->version);
}
