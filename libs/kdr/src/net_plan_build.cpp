// kdr_plan_build: compiles the walk of one meta at one version into flat steps.
//
// The steps replay what the generic walk does on its success path for the
// plan's version: struct entries of one element are inlined, arrays of
// structures become loops, unions a jump table over their members. Version
// indicators become guards: data whose indicator would cut off an entry the
// steps hold is left to the generic walk, as is everything the steps do not
// express (a union array, a string without a fixed unit, nesting past the
// depth limit, a meta too large to compile).
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/plan.h"
#include "net_plan.h"

using namespace kdr_internal;

namespace {

constexpr size_t kMaxSteps = 1u << 16;  // beyond this a meta is left to the walk
constexpr int32_t kNoVersion = INT32_MIN;
constexpr int64_t kShuffleMax = 32;     // bytes of one shuffle step
constexpr int64_t kDenseUnionMax = 256;  // selector values in a direct table

bool fits32(int64_t v) { return v >= 0 && v <= INT32_MAX; }
struct FrameCode {
  int32_t seen;   // highest version the frame compares with, kNoVersion if none
  int32_t body;   // first step of an element after the length field and guard
  int32_t frame;  // its description, -1 when it has no begin step
};

class Builder {
 public:
  explicit Builder(kdr_plan* p) : p_(p), v_(kdr_version_limit(p->version)) {}

  void build() {
    const kdr_meta* m = p_->meta;
    p_->root = PlanFrame{kLenNone, 0, 0};
    if (m->type_id != KDR_TYPE_STRUCT) {
      generic(false);
    } else {
      frame(m, nullptr, 0, 1, -1);
    }
    step(kOpEnd);
    if (!too_big_) {
      thread_jumps();
      mark_ends();
    }
    if (too_big_) {
      p_->steps.clear();
      p_->frames.clear();
      p_->unions.clear();
      p_->targets.clear();
      p_->pool.clear();
      p_->items.clear();
      p_->shapes.clear();
      p_->cells.clear();
      p_->root = PlanFrame{kLenNone, 0, 0};
      too_big_ = false;
      pending_note_ = kNoNote;
      generic(false);
      step(kOpEnd);
    }
    p_->guard_first = p_->steps.front().op == kOpVersion;
  }

 private:
  int32_t here() const { return static_cast<int32_t>(p_->steps.size()); }
  int32_t last() const { return here() - 1; }  // the step just made

  // A jump target: no run is merged across it, and no host extent noted
  // before it rides on a step after it.
  int32_t label() {
    flush_note();
    barrier_ = here();
    return barrier_;
  }

  // A new step; past the size limit a scratch one (the build is then thrown
  // away). A host extent noted just before it rides on it.
  PlanStep& step(PlanOp op) {
    if (p_->steps.size() >= kMaxSteps) too_big_ = true;
    if (too_big_) return scratch_ = PlanStep{};
    p_->steps.push_back(PlanStep{});
    PlanStep& s = p_->steps.back();
    s.op = op;
    s.note = pending_note_;
    pending_note_ = kNoNote;
    return s;
  }

  void flush_note() {
    if (pending_note_ == kNoNote) return;
    step(kOpNote);
  }

  // A step that runs on into the end step ends the loop itself; one that
  // runs on into a union step makes its selection.
  void mark_ends() {
    std::vector<PlanStep>& st = p_->steps;
    for (size_t i = 0; i + 1 < st.size(); ++i) {
      const uint8_t op = st[i].op;
      const bool flows_on = op != kOpUnion && op != kOpJump && op != kOpLoopBegin && op != kOpLoopNext &&
                            op != kOpGeneric && op != kOpEnd;
      if (!flows_on) continue;
      if (st[i + 1].op == kOpEnd && st[i + 1].note == kNoNote) st[i].op |= kThenEnd;
      if (st[i + 1].op == kOpUnion) st[i].op |= kThenUnion;
    }
  }

  // Jumps that lead to a jump go straight on; a jump to the end is the end.
  void thread_jumps() {
    std::vector<PlanStep>& st = p_->steps;
    auto final_target = [&](int32_t t) {
      for (int hops = 0; hops < 64; ++hops) {
        const PlanStep& j = st[static_cast<size_t>(t)];
        if (j.op != kOpJump || j.note != kNoNote) break;
        t = j.aux;
      }
      return t;
    };
    for (PlanStep& s : st) {
      if (s.op != kOpJump) continue;
      s.aux = final_target(s.aux);
      const PlanStep& to = st[static_cast<size_t>(s.aux)];
      if (to.op == kOpEnd) {
        const int32_t note = std::max(s.note, to.note);
        s = to;
        s.note = note;
      }
    }
    for (int32_t& t : p_->targets) {
      if (t >= 0) t = final_target(t);
    }
    for (PlanStep& s : st) {
      if (s.op == kOpLoopBegin) s.aux2 = final_target(s.aux2);
    }
  }

  // An earlier step, to fill in a target known only later.
  PlanStep& patch(int32_t i) {
    return static_cast<size_t>(i) < p_->steps.size() ? p_->steps[static_cast<size_t>(i)] : scratch_;
  }

  // Leaves the rest to the generic walk; `unpack_only` for what only
  // unpacking does (filling absent entries).
  void generic(bool unpack_only) {
    step(kOpGeneric).aux = unpack_only ? 1 : 0;
    label();
  }

  // A host extent the walk counts here: it rides on the next step.
  void note(int64_t end) {
    if (!fits32(end)) return generic(false);
    pending_note_ = std::max(pending_note_, static_cast<int32_t>(end));
  }

  // A child may place its length field in this frame's element.
  static bool children_use_start(const kdr_meta* m, int32_t member) {
    const kdr_entry* es = entries_of(m);
    for (int32_t i = 0; i < m->entry_count; ++i) {
      if (member >= 0 && i != member) continue;
      if (is_composite(&es[i]) && es[i].si_width > 0) return true;
    }
    return false;
  }

  // One frame of meta m (a union frame converts just `member`), its element
  // at host offset hoff from the host base; depth counts the root as 1. The
  // element of a loop (`loop`) starts at host base 0.
  FrameCode frame(const kdr_meta* m, const kdr_entry* via, int64_t hoff, int32_t depth, int32_t member,
                  bool loop = false) {
    FrameCode fc{kNoVersion, 0, -1};
    if (too_big_) return fc;
    const uint16_t slot = static_cast<uint16_t>(depth - 1);
    const PlanFrame len = length_field_of(m, via);
    if (len.kind == kLenPrefix && len.width > 8) {
      generic(false);
      return fc;
    }
    fc.frame = static_cast<int32_t>(p_->frames.size());
    p_->frames.push_back(len);
    if (depth == 1) p_->root = len;
    // The root's element starts at 0: only a prefix needs placing.
    const bool begin = depth == 1 ? len.kind == kLenPrefix : len.kind != kLenNone || children_use_start(m, member);
    if (begin) {
      PlanStep& s = step(kOpFrameBegin);
      s.slot = slot;
      s.aux = fc.frame;
    } else if (depth > 1) {
      fc.frame = -1;
    }
    int32_t guard = -1;
    if (m->vi_width > 0) {
      if (m->vi_width > 8 || m->vi_net_off < 0 || !fits32(hoff + m->vi_host_off)) {
        generic(false);
        return fc;
      }
      PlanStep& s = step(kOpVersion);
      guard = last();
      s.slot = slot;
      s.unit = static_cast<uint8_t>(m->vi_width);
      s.host_off = static_cast<int32_t>(hoff + m->vi_host_off);
      s.aux = m->vi_net_off;
      s.aux3 = m->vi_min;
    }
    if (m->base_version > v_) {
      generic(false);  // the version in force is always below it
      return fc;
    }
    fc.seen = m->base_version;
    fc.body = loop ? label() : here();  // a loop comes back to the body
    const kdr_entry* es = entries_of(m);
    for (int32_t i = 0; i < m->entry_count; ++i) {
      if (member >= 0 && i != member) continue;
      fc.seen = std::max(fc.seen, entry(m, &es[i], hoff, depth));
    }
    if (guard >= 0) patch(guard).aux2 = fc.seen;
    if (len.kind != kLenNone && depth > 1) {  // the root's is done by the end step
      PlanStep& s = step(kOpFrameEnd);
      s.slot = slot;
      s.aux = fc.frame;
    }
    return fc;
  }

  // Returns the highest version the entry compares with the version in force.
  int32_t entry(const kdr_meta* owner, const kdr_entry* e, int64_t hoff, int32_t depth) {
    if (e->flags & KDR_ENTRY_SKIPPED) return kNoVersion;
    if (e->flags & KDR_ENTRY_POINTER) {
      generic(false);  // data behind an address: the walk's
      return kNoVersion;
    }
    const int64_t start = hoff + e->host_off;
    if (!fits32(start)) {
      generic(false);
      return kNoVersion;
    }
    if (e->version > v_) {
      absent(owner, e, start);
      return kNoVersion;
    }
    switch (e->type_id) {
      case KDR_TYPE_STRUCT:
        return std::max(e->version, struct_entry(owner, e, hoff, start, depth));
      case KDR_TYPE_UNION:
        return std::max(e->version, union_entry(owner, e, hoff, start, depth));
      case KDR_TYPE_STRING:
      case KDR_TYPE_WSTRING:
        strings(e, start);
        return e->version;
      default:
        basic(e, hoff, start);
        return e->version;
    }
  }

  // Unpacking an entry newer than the data: its default value, or zeros.
  void absent(const kdr_meta* owner, const kdr_entry* e, int64_t start) {
    if (e->custom_unit <= 0 && is_string(e)) return generic(true);  // its unit is the rest of the buffer
    const int64_t unit = e->custom_unit > 0 ? e->custom_unit : e->host_unit;
    if (e->default_len > 0 && e->default_ptr != KDR_PTR_NONE) {
      if (unit < e->default_len || !fits32(start + unit)) return generic(true);
      const char* def = kdr_get_string(lib_of(owner), e->default_ptr);
      if (!def) return generic(true);
      PlanStep& s = step(kOpFillDefault);
      s.host_off = static_cast<int32_t>(start);
      s.count = e->default_len;
      s.aux2 = static_cast<int32_t>(start + unit);
      s.aux = static_cast<int32_t>(p_->pool.size());
      p_->pool.insert(p_->pool.end(), def, def + e->default_len);
      return;
    }
    const int64_t total = unit * e->count;
    if (e->count < 0 || unit < 0 || !fits32(start + total)) return generic(true);
    PlanStep& s = step(kOpFillZero);
    s.host_off = static_cast<int32_t>(start);
    s.count = static_cast<int32_t>(total);
  }

  int32_t struct_entry(const kdr_meta* owner, const kdr_entry* e, int64_t hoff, int64_t start, int32_t depth) {
    const kdr_meta* nested = nested_meta(owner, e);
    if (!nested || nested->type_id != KDR_TYPE_STRUCT) {
      generic(false);
      return kNoVersion;
    }
    if (e->refer_width <= 0 && e->count <= 0) {
      note(start);  // nothing to convert, but the walk counts its place
      return kNoVersion;
    }
    if (depth >= KDR_MAX_DEPTH) {
      generic(false);
      return kNoVersion;
    }
    if (e->refer_width <= 0 && e->count == 1) {
      note(start + e->host_unit);
      return frame(nested, e, start, depth + 1, -1).seen;
    }
    if (e->refer_width > 255 || (e->refer_width > 0 && !fits32(hoff + e->refer_host_off))) {
      generic(false);
      return kNoVersion;
    }
    int32_t seen = kNoVersion;
    if (struct_run(nested, e, hoff, start, &seen)) return seen;
    // An array of structures: a loop whose elements start at host base 0.
    int32_t begin;
    {
      PlanStep& s = step(kOpLoopBegin);
      begin = last();
      s.slot = static_cast<uint16_t>(depth);
      s.unit = static_cast<uint8_t>(std::max(e->refer_width, 0));
      s.aux = e->refer_width > 0 ? static_cast<int32_t>(hoff + e->refer_host_off) : 0;
      s.count = e->count;
      s.host_off = static_cast<int32_t>(start);
      s.aux3 = e->host_unit;
    }
    label();
    const FrameCode fc = frame(nested, e, 0, depth + 1, -1, true);
    PlanStep& next = step(kOpLoopNext);
    next.slot = static_cast<uint16_t>(depth);
    next.aux = fc.body;
    next.aux2 = nested->host_unit;
    next.aux3 = fc.frame;
    patch(begin).aux2 = label();
    return fc.seen;
  }

  // An array of structures of fixed numbers only (no length field, version
  // indicator or absent entry): one step converts it column by column.
  bool struct_run(const kdr_meta* nested, const kdr_entry* e, int64_t hoff, int64_t start, int32_t* seen) {
    if (e->si_width > 0 || nested->st_width > 0 || nested->vi_width > 0 || nested->base_version > v_ ||
        nested->host_unit <= 0) {
      return false;
    }
    PlanShape shape{static_cast<int32_t>(p_->cells.size()), 0, 0, 0};
    int64_t net = 0, end = 0;
    int32_t versions = nested->base_version;
    const kdr_entry* es = entries_of(nested);
    for (int32_t i = 0; i < nested->entry_count; ++i) {
      const kdr_entry& c = es[i];
      if (c.flags & KDR_ENTRY_SKIPPED) continue;
      if ((c.flags & KDR_ENTRY_POINTER) || is_composite(&c) || is_string(&c) || c.refer_width > 0 || c.count < 1 ||
          c.version > v_ || c.host_unit < 0 || c.host_unit > 255 || c.host_off < 0) {
        p_->cells.resize(static_cast<size_t>(shape.first_cell));
        return false;
      }
      versions = std::max(versions, c.version);
      const int64_t bytes = int64_t{c.host_unit} * c.count;
      p_->cells.push_back(PlanCell{c.host_off, static_cast<int32_t>(net), c.host_unit, c.count});
      net += bytes;
      end = std::max(end, c.host_off + bytes);
    }
    if (!fits32(net) || !fits32(end)) {
      p_->cells.resize(static_cast<size_t>(shape.first_cell));
      return false;
    }
    shape.cells = static_cast<int32_t>(p_->cells.size()) - shape.first_cell;
    shape.net_bytes = static_cast<int32_t>(net);
    shape.host_end = static_cast<int32_t>(end);
    PlanStep& s = step(kOpStructRun);
    s.unit = static_cast<uint8_t>(std::max(e->refer_width, 0));
    s.aux = e->refer_width > 0 ? static_cast<int32_t>(hoff + e->refer_host_off) : 0;
    s.count = e->count;
    s.host_off = static_cast<int32_t>(start);
    s.aux2 = nested->host_unit;
    s.aux3 = e->host_unit;
    s.aux4 = static_cast<int32_t>(p_->shapes.size());
    p_->shapes.push_back(shape);
    *seen = versions;
    return true;
  }

  int32_t union_entry(const kdr_meta* owner, const kdr_entry* e, int64_t hoff, int64_t start, int32_t depth) {
    if (e->refer_width <= 0 && e->count <= 0) return kNoVersion;  // left out, not even counted
    const kdr_meta* u = nested_meta(owner, e);
    if (e->refer_width > 0 || e->count != 1 || !u || u->type_id != KDR_TYPE_UNION || e->select_width > 255 ||
        !fits32(hoff + e->select_host_off) || !fits32(start + e->host_unit)) {
      generic(false);
      return kNoVersion;
    }
    const int32_t n = u->entry_count;
    {
      PlanStep& s = step(kOpUnion);
      s.unit = static_cast<uint8_t>(std::max(e->select_width, 1));  // read as one byte below 1, as the walk does
      s.aux = static_cast<int32_t>(hoff + e->select_host_off);
      s.aux2 = static_cast<int32_t>(p_->unions.size());
      s.aux4 = static_cast<int32_t>(start + e->host_unit);
    }
    const int32_t first = static_cast<int32_t>(p_->targets.size());
    const size_t idx = p_->unions.size();  // members may add unions of their own after it
    p_->unions.push_back(PlanUnion{u, first, 0, 0, 0});
    p_->targets.resize(p_->targets.size() + static_cast<size_t>(n) + 1, -1);
    std::vector<int32_t> jumps;
    int32_t seen = kNoVersion;
    const kdr_entry* es = entries_of(u);
    for (int32_t i = 0; i < n; ++i) {
      if (es[i].version > v_) continue;  // too new: the union is left out
      seen = std::max(seen, es[i].version);
      p_->targets[static_cast<size_t>(first + i)] = label();
      if (depth >= KDR_MAX_DEPTH) {
        generic(false);
        continue;
      }
      seen = std::max(seen, frame(u, e, start, depth + 1, i).seen);
      step(kOpJump);
      jumps.push_back(last());
    }
    const int32_t end = label();
    p_->targets[static_cast<size_t>(first + n)] = end;
    for (int32_t j : jumps) patch(j).aux = end;
    dense_table(u, idx);
    return seen;
  }

  // The targets of the selector values the members' ranges span, when few.
  void dense_table(const kdr_meta* u, size_t idx) {
    const kdr_entry* es = entries_of(u);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int32_t i = 0; i < u->entry_count; ++i) {
      if (es[i].min_id > es[i].max_id) continue;
      lo = std::min<int64_t>(lo, es[i].min_id);
      hi = std::max<int64_t>(hi, es[i].max_id);
    }
    PlanUnion& pu = p_->unions[idx];
    pu.lo = 0;
    pu.dense = 0;
    pu.dense_first = 0;
    if (lo > hi || hi - lo >= kDenseUnionMax) return;
    pu.lo = static_cast<int32_t>(lo);
    pu.dense = static_cast<int32_t>(hi - lo + 1);
    pu.dense_first = static_cast<int32_t>(p_->targets.size());
    for (int64_t v = lo; v <= hi; ++v) {
      const int32_t m = select_member_index(u, static_cast<int32_t>(v));
      const int32_t to = m >= 0 ? p_->targets[static_cast<size_t>(pu.first_target + m)] : -1;
      p_->targets.push_back(to);
    }
  }

  void strings(const kdr_entry* e, int64_t start) {
    if (e->refer_width > 0 || e->custom_unit <= 0 || e->si_width < 0 || e->si_width > 8) return generic(false);
    if (e->count <= 0) return note(start);
    const int64_t end = start + int64_t{e->custom_unit} * e->count;
    if (!fits32(end)) return generic(false);
    PlanStep& s = step(kOpStrings);
    s.unit = static_cast<uint8_t>(e->si_width);
    s.count = e->count;
    s.host_off = static_cast<int32_t>(start);
    s.note = std::max(s.note, static_cast<int32_t>(end));
    s.aux = e->custom_unit;
    s.aux2 = e->type_id == KDR_TYPE_WSTRING ? 1 : 0;
  }

  void basic(const kdr_entry* e, int64_t hoff, int64_t start) {
    const int32_t unit = e->host_unit;
    if (unit < 0 || unit > 255) return generic(false);
    if (e->refer_width > 0) {
      const int64_t refer = hoff + e->refer_host_off;
      if (!fits32(refer)) return generic(false);
      if (counted_run(e, refer, start)) return;
      PlanStep& s = step(kOpRefer);
      s.unit = static_cast<uint8_t>(unit);
      s.count = e->count;
      s.host_off = static_cast<int32_t>(start);
      s.aux = static_cast<int32_t>(refer);
      s.aux2 = e->refer_width;
      return;
    }
    if (e->count <= 0) return note(start);
    const int64_t end = start + int64_t{unit} * e->count;
    if (!fits32(end)) return generic(false);
    const PlanOp op = unit == 1 ? kOpCopy : unit == 2 ? kOpSwap2 : unit == 4 ? kOpSwap4 : unit == 8 ? kOpSwap8 : kOpSwapOdd;
    // A run that continues the previous step's run in both buffers joins it.
    if (op != kOpSwapOdd && here() > barrier_) {
      PlanStep& prev = p_->steps.back();
      if (prev.op == op && int64_t{prev.host_off} + int64_t{prev.count} * unit == start) {
        prev.count += e->count;
        prev.note = std::max({prev.note, pending_note_, static_cast<int32_t>(end)});
        pending_note_ = kNoNote;
        return;
      }
    }
    if (op != kOpSwapOdd && shuffle(e, start, end)) return;
    PlanStep& s = step(op);
    s.unit = static_cast<uint8_t>(unit);
    s.count = e->count;
    s.host_off = static_cast<int32_t>(start);
    s.note = std::max(s.note, static_cast<int32_t>(end));
  }

  // Notes n numbers of `unit` bytes at byte `at` of the last step's run: the
  // multi-byte ones are swapped in place once the run is copied.
  void add_item(PlanStep& s, int64_t at, int32_t unit, int64_t n) {
    if (unit == 1) return;
    std::vector<uint8_t>& items = p_->items;
    if (s.aux4 > 0) {  // numbers of the same width right after the last swapped ones join them
      const size_t last = items.size() - 3;
      if (items[last + 1] == unit && items[last] + unit * items[last + 2] == at) {
        items[last + 2] = static_cast<uint8_t>(items[last + 2] + n);
        return;
      }
    }
    items.push_back(static_cast<uint8_t>(at));
    items.push_back(static_cast<uint8_t>(unit));
    items.push_back(static_cast<uint8_t>(n));  // at, unit x n within kShuffleMax bytes
    ++s.aux4;
  }

  // A short fixed number run right after another in both buffers: the two
  // become one shuffle step.
  bool shuffle(const kdr_entry* e, int64_t start, int64_t end) {
    if (here() <= barrier_) return false;
    PlanStep& prev = p_->steps.back();
    const bool run = prev.op <= kOpSwap8 || prev.op == kOpShuffle;
    const int64_t prev_bytes = prev.op == kOpShuffle ? prev.count : int64_t{prev.count} * prev.unit;
    if (!run || prev.host_off + prev_bytes != start || end - prev.host_off > kShuffleMax) return false;
    if (prev.op != kOpShuffle) {
      const int32_t n = prev.count;
      prev.op = kOpShuffle;
      prev.aux3 = static_cast<int32_t>(p_->items.size());
      prev.aux4 = 0;
      add_item(prev, 0, prev.unit, n);
    }
    add_item(prev, prev_bytes, e->host_unit, e->count);
    prev.count = static_cast<int32_t>(end - prev.host_off);
    prev.unit = static_cast<uint8_t>(e->host_unit);
    prev.note = std::max({prev.note, pending_note_, static_cast<int32_t>(end)});
    pending_note_ = kNoNote;
    return true;
  }

  // An array counted by the last element of the run just before it (a
  // length byte and its bytes, say) becomes one step with that run.
  bool counted_run(const kdr_entry* e, int64_t refer, int64_t start) {
    if (here() <= barrier_ || pending_note_ != kNoNote || e->host_unit > 0xFFFF) return false;
    PlanStep& prev = p_->steps.back();
    const bool shuffled = prev.op == kOpShuffle;
    const int64_t bytes = shuffled ? prev.count : int64_t{prev.count} * prev.unit;
    if ((prev.op > kOpSwap8 && !shuffled) || prev.unit != e->refer_width ||
        prev.host_off + bytes != refer + e->refer_width) {
      return false;
    }
    prev.op = shuffled ? kOpShuffleCounted : kOpRunCounted;
    prev.slot = static_cast<uint16_t>(e->host_unit);
    prev.aux = static_cast<int32_t>(start);
    prev.aux2 = e->count;
    return true;
  }

  kdr_plan* p_;
  PlanStep scratch_{};
  int32_t v_;
  int32_t barrier_ = 0;
  int32_t pending_note_ = kNoNote;  // host extent not yet carried by a step
  bool too_big_ = false;
};

}  // namespace

int kdr_plan_build(const kdr_meta* meta, int32_t version, kdr_plan** out) {
  KDR_FAIL_IF(!meta || !out, KDR_ERR_BAD_ARG);
  *out = nullptr;
  kdr_plan* p = new (std::nothrow) kdr_plan;
  KDR_FAIL_IF(!p, KDR_ERR_NO_MEMORY);
  p->meta = meta;
  p->version = version;
  try {
    Builder(p).build();
  } catch (const std::bad_alloc&) {
    delete p;
    return KDR_ERR_NO_MEMORY;
  }
  *out = p;
  return KDR_OK;
}

void kdr_plan_free(kdr_plan* plan) { delete plan; }

const kdr_meta* kdr_plan_meta(const kdr_plan* plan) { return plan ? plan->meta : nullptr; }

int32_t kdr_plan_version(const kdr_plan* plan) { return plan ? plan->version : 0; }
