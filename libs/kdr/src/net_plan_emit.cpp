// kdr_cxx::emit_plan: a compiled plan written out as C++ conversion functions.
//
// Each step becomes one block with its offsets as constants, in step order;
// union selections become switches that jump to their members' blocks. The
// blocks make the same checks as the plan's runner and give up at the same
// points (or sooner), handing the conversion to the generic walk, so the
// written functions keep the runner's contract: the walk's result in every
// case. Host bases are always the structure's start: loops are not written.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/cxx/plan_emit.h"
#include "korvo/kdr/error.h"
#include "net_plan.h"

using namespace kdr_internal;

namespace {

bool is_identifier(const char* s) {
  if (!*s || std::isdigit(static_cast<unsigned char>(*s))) return false;
  for (; *s; ++s) {
    if (!std::isalnum(static_cast<unsigned char>(*s)) && *s != '_') return false;
  }
  return true;
}

constexpr const char* kToDone = "  goto done;\n";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the text names the identifier (not as part of a longer one).
bool uses(const std::string& text, const std::string& name) {
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end]))) return true;
  }
  return false;
}

std::string host_at(int64_t off) { return off ? "h + " + std::to_string(off) : std::string("h"); }

const char* word_type(int32_t unit) { return unit == 2 ? "uint16_t" : unit == 4 ? "uint32_t" : "uint64_t"; }

// Writes one direction of one plan.
class Emitter {
 public:
  Emitter(const kdr_plan& p, bool to_net, std::string* out) : p_(p), to_net_(to_net), out_(*out) {}

  bool run() {
    if (p_.root.kind != kLenNone && p_.root.kind != kLenInside) return false;
    std::vector<size_t> starts;
    for (size_t i = 0; i < p_.steps.size(); ++i) {
      const PlanStep& s = p_.steps[i];
      starts.push_back(body_.size());
      const uint8_t op = s.op & static_cast<uint8_t>(~(kThenEnd | kThenUnion));
      if (!(i == 0 && p_.guard_first)) note(s.note);
      if (!step(s, static_cast<PlanOp>(op), i)) return false;
      if (i == 0 && p_.guard_first) note(s.note);
      // A union that follows is selected by its own block, right below.
      if (s.op & kThenEnd) put("  goto done;\n");
    }
    out_ += "// The steps alone: false when the walk must give the result.\n";
    out_ += std::string("inline bool try_") + (to_net_ ? "hton" : "ntoh") +
            "(uint8_t* const n, const int64_t nl, uint8_t* const h, const int64_t hl, int64_t* out_pos,\n"
            "                     int64_t* out_used) {\n";
    for (const char* name : {"n", "nl", "h", "hl"}) {
      if (!uses(body_, name)) out_ += std::string("  static_cast<void>(") + name + ");  // no step needs it\n";
    }
    out_ += "  int64_t pos = 0, used = 0;\n";
    // Labels only where a jump leads, so that the source compiles without warnings.
    for (size_t i = 0; i < starts.size(); ++i) {
      const size_t end = i + 1 < starts.size() ? starts[i + 1] : body_.size();
      const std::string text = body_.substr(starts[i], end - starts[i]);
      const bool labelled = labels_.count(i) != 0;
      if (labelled) out_ += "s" + std::to_string(i) + ":\n";
      if (!labelled && text == kToDone && ends_with(out_, kToDone)) continue;  // unreachable
      out_ += text;
    }
    body_.clear();
    put("done:\n");
    finish();
    put("  *out_pos = pos;\n  *out_used = used;\n  return true;\n}\n\n");
    out_ += body_;
    return true;
  }

 private:
  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    body_.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
  }

  void jump(int32_t to, const char* indent = "  ") {
    labels_.insert(static_cast<size_t>(to));
    put("%sgoto s%d;\n", indent, to);
  }

  // The host extent the walk counts at a step.
  void note(int32_t at, const char* indent = "  ") {
    if (at != kNoNote) put("%sused = std::max<int64_t>(used, %d);\n", indent, at);
  }

  bool step(const PlanStep& s, PlanOp op, size_t i) {
    switch (op) {
      case kOpCopy:
      case kOpSwap2:
      case kOpSwap4:
      case kOpSwap8:
      case kOpSwapOdd:
        put("  // %zu: %d element(s) of %d byte(s) at host %d\n", i, s.count, op == kOpCopy ? 1 : s.unit, s.host_off);
        run_of(op == kOpCopy ? 1 : s.unit, s.count, s.host_off);
        return true;
      case kOpRunCounted:
        put("  // %zu: %d number(s) of %d byte(s) at host %d, the last one counting the array at host %d\n", i, s.count,
            s.unit, s.host_off, s.aux);
        run_of(s.unit, s.count, s.host_off);
        counted(s.aux, s.host_off + s.count * s.unit - s.unit, s.unit, s.slot, s.aux2);
        return true;
      case kOpShuffle:
      case kOpShuffleCounted:
        put("  // %zu: %d bytes of mixed numbers at host %d\n", i, s.count, s.host_off);
        shuffle(s);
        if (op == kOpShuffleCounted) {
          put("  // the last one counting the array at host %d\n", s.aux);
          counted(s.aux, s.host_off + s.count - s.unit, s.unit, s.slot, s.aux2);
        }
        return true;
      case kOpRefer:
        put("  // %zu: the array at host %d counted by the field at host %d\n", i, s.host_off, s.aux);
        put("  if (%d > hl) return false;\n", s.aux + s.aux2);
        counted(s.host_off, s.aux, s.aux2, s.unit, s.count);
        return true;
      case kOpFillZero:
        if (!to_net_) {
          put("  // %zu: %d bytes newer than the data, zeroed\n", i, s.count);
          put("  if (%d > hl) return false;\n", s.host_off + s.count);
          put("  std::memset(h + %d, 0, %d);\n", s.host_off, s.count);
          note(s.host_off + s.count);
        }
        return true;
      case kOpNote:
        return true;
      case kOpVersion:
        version(s, i);
        return true;
      case kOpUnion:
        return select(s, i);
      case kOpJump:
        jump(s.aux);
        return true;
      case kOpGeneric:
        if (s.aux == 0 || !to_net_) put("  return false;  // %zu: beyond the steps\n", i);
        return true;
      case kOpEnd:
        put("  goto done;\n");
        return true;
      default:
        return false;  // loops, strings, element length fields, defaults, structure runs
    }
  }

  // Copies or swaps count elements of unit bytes between host h_off and pos.
  void run_of(int32_t unit, int32_t count, int32_t h_off) {
    const int64_t total = int64_t{unit} * count;
    put("  if (%lld > hl || pos + %lld > nl) return false;\n", static_cast<long long>(h_off + total),
        static_cast<long long>(total));
    const std::string host = host_at(h_off);
    const std::string d = to_net_ ? "n + pos" : host, r = to_net_ ? host : "n + pos";
    if (unit == 1) {
      put("  std::memcpy(%s, %s, %lld);\n", d.c_str(), r.c_str(), static_cast<long long>(total));
    } else if (unit == 2 || unit == 4 || unit == 8) {
      put("  korvo::SwapWords<%s>(%s, %s, %d);\n", word_type(unit), d.c_str(), r.c_str(), count);
    } else {
      put("  korvo::SwapCopy(%s, %s, %d, %d);\n", d.c_str(), r.c_str(), count, unit);
    }
    put("  pos += %lld;\n", static_cast<long long>(total));
  }

  // Copies the bytes, then puts each number in place with its bytes reversed.
  void shuffle(const PlanStep& s) {
    put("  if (%d > hl || pos + %d > nl) return false;\n", s.host_off + s.count, s.count);
    const std::string host = host_at(s.host_off);
    const std::string dst = to_net_ ? "n + pos" : host, src = to_net_ ? host : "n + pos";
    put("  std::memcpy(%s, %s, %d);\n", dst.c_str(), src.c_str(), s.count);
    const uint8_t* item = p_.items.data() + s.aux3;
    for (int32_t k = 0; k < s.aux4; ++k, item += 3) {
      const int32_t w = item[1] == 2 || item[1] == 4 ? item[1] : 8;
      const std::string at = item[0] ? " + " + std::to_string(item[0]) : std::string();
      put("  korvo::SwapWords<%s>(%s%s, %s%s, %d);\n", word_type(w), dst.c_str(), at.c_str(), src.c_str(), at.c_str(),
          item[2]);
    }
    put("  pos += %d;\n", s.count);
  }

  // An array of unit-byte elements at host h_off counted by the host field
  // at `field` (w bytes, inside the buffer), at most `declared`.
  void counted(int32_t h_off, int32_t field, int32_t w, int32_t unit, int32_t declared) {
    put("  {\n    const int32_t c = kdr_read_host_int(h + %d, %d);\n", field, w);
    if (declared > 0) {
      put("    if (c > %d) return false;\n", declared);
      note(h_off + unit * declared, "    ");
    } else {
      put("    used = std::max<int64_t>(used, %d + int64_t{%d} * std::max(c, 0));\n", h_off, unit);
    }
    put("    if (c > 0) {\n      const int64_t t = int64_t{c} * %d;\n", unit);
    put("      if (%d + t > hl || pos + t > nl) return false;\n", h_off);
    const std::string host = host_at(h_off);
    const std::string dst = to_net_ ? "n + pos" : host, src = to_net_ ? host : "n + pos";
    if (unit == 1) {
      put("      std::memcpy(%s, %s, static_cast<size_t>(t));\n", dst.c_str(), src.c_str());
    } else {
      put("      korvo::SwapCopy(%s, %s, c, %d);\n", dst.c_str(), src.c_str(), unit);
    }
    put("      pos += t;\n    }\n  }\n");
  }

  // A version indicator: packing needs the host's to keep every entry the
  // steps hold; unpacking reads the data's, when the data holds it.
  void version(const PlanStep& s, size_t i) {
    put("  // %zu: version indicator\n", i);
    if (to_net_) {
      put("  if (%d > hl) return false;\n", s.host_off + s.unit);
      put("  {\n    const int32_t v = kdr_read_host_int(h + %d, %d);\n", s.host_off, s.unit);
      put("    if (v < %d || v < %d) return false;\n  }\n", s.aux3, s.aux2);
    } else {
      put("  if (pos + %d <= nl && kdr_net_int(korvo::ReadBe(n + pos + %d, %d), %d) < %d) return false;\n",
          s.aux + s.unit, s.aux, s.unit, s.unit, s.aux2);
    }
  }

  // The member a selector leads to, as the runner's table gives it; values
  // outside the members' ranges all lead where the first one past them does.
  bool select(const PlanStep& s, size_t i) {
    const PlanUnion& u = p_.unions[static_cast<size_t>(s.aux2)];
    const int32_t left_out = p_.targets[static_cast<size_t>(u.first_target + u.meta->entry_count)];
    const auto go = [&](int32_t to) {
      if (to < 0) return jump(left_out, "");
      put("used = std::max<int64_t>(used, %d); ", s.aux4);
      jump(to, "");
    };
    put("  // %zu: union on the selector at host %d\n", i, s.aux);
    put("  if (%d > hl) return false;\n", s.aux + s.unit);
    put("  switch (kdr_read_host_int(h + %d, %d)) {\n", s.aux, s.unit);
    for (int32_t rel = 0; rel < u.dense; ++rel) {
      put("    case %lld: ", static_cast<long long>(int64_t{u.lo} + rel));
      go(p_.targets[static_cast<size_t>(u.dense_first + rel)]);
    }
    put("    default: ");
    if (u.dense <= 0) {
      put("return false;\n");  // no table: the walk looks the member up
    } else {
      const int64_t past = u.lo > INT32_MIN ? int64_t{u.lo} - 1 : int64_t{u.lo} + u.dense;
      if (past > INT32_MAX) return false;
      const int32_t m = select_member_index(u.meta, static_cast<int32_t>(past));
      go(m >= 0 ? p_.targets[static_cast<size_t>(u.first_target + m)] : -1);
    }
    put("  }\n");
    return true;
  }

  // The root's length field written, or followed past bytes this version
  // does not know.
  void finish() {
    if (p_.root.kind == kLenNone) return;
    const int32_t w = length_width(p_.root.width), at = static_cast<int32_t>(p_.root.off);  // a size type's offset
    put("  if (%d > nl) return false;\n", at + w);
    if (to_net_) {
      if (w < 8) put("  if (pos >> %d != 0) return false;\n", 8 * w);
      put("  korvo::WriteBe(n + %d, %d, static_cast<uint64_t>(pos));\n", at, w);
    } else {
      put("  {\n    const uint64_t v = korvo::ReadBe(n + %d, %d);\n", at, w);
      put("    if (v > static_cast<uint64_t>(nl) || static_cast<int64_t>(v) < pos) return false;\n");
      put("    pos = static_cast<int64_t>(v);\n  }\n");
    }
  }

  const kdr_plan& p_;
  const bool to_net_;
  std::string& out_;
  std::string body_;
  std::set<size_t> labels_;  // steps some jump leads to
};

}  // namespace

namespace kdr_cxx {

int emit_plan(const kdr_plan* plan, const char* function_prefix, std::string* out) {
  KDR_FAIL_IF(!plan || !function_prefix || !out || !is_identifier(function_prefix), KDR_ERR_BAD_ARG);
  const std::string prefix(function_prefix);
  std::string text;
  // The public headers the written code uses: byte order from korvo_base,
  // the integer fields and the walk from KDR.
  text += "#include <algorithm>\n#include <cstdint>\n#include <cstring>\n\n"
          "#include \"korvo/base/byte_order.h\"\n#include \"korvo/kdr/error.h\"\n"
          "#include \"korvo/kdr/int_field.h\"\n#include \"korvo/kdr/net.h\"\n\n";
  text += "namespace " + prefix + "_steps {\n\n";
  if (!Emitter(*plan, true, &text).run() || !Emitter(*plan, false, &text).run()) {
    return KDR_ERR_BAD_META_TYPE;
  }
  const std::string v = std::to_string(plan->version);
  text += "}  // namespace " + prefix + "_steps\n\n";
  text += "int " + prefix + "_hton(kdr_buffer* net, kdr_buffer* host) {\n"
          "  int64_t pos, used;\n"
          "  if (net && host && net->ptr && host->ptr && net->len >= 1 && host->len >= 1 &&\n"
          "      " + prefix + "_steps::try_hton(net->ptr, net->len, host->ptr, host->len, &pos, &used)) {\n"
          "    net->len = static_cast<int32_t>(pos);\n"
          "    host->len = static_cast<int32_t>(std::min<int64_t>(used, host->len));\n"
          "    return KDR_OK;\n"
          "  }\n"
          "  return kdr_hton(" + prefix + "_meta(), net, host, " + v + ");\n"
          "}\n\n";
  text += "int " + prefix + "_ntoh(kdr_buffer* host, kdr_buffer* net) {\n"
          "  int64_t pos, used;\n"
          "  if (net && host && net->ptr && host->ptr && net->len >= 1 && host->len >= 1 &&\n"
          "      " + prefix + "_steps::try_ntoh(net->ptr, net->len, host->ptr, host->len, &pos, &used)) {\n"
          "    net->len = static_cast<int32_t>(pos);\n"
          "    host->len = static_cast<int32_t>(std::min<int64_t>(used, host->len));\n"
          "    return KDR_OK;\n"
          "  }\n"
          "  return kdr_ntoh(" + prefix + "_meta(), host, net, " + v + ");\n"
          "}\n";
  out->append(text);
  return KDR_OK;
}

}  // namespace kdr_cxx
