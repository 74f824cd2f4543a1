// bench_kdr.cpp -- KDR conversion against protobuf's generated code and a
// hand-written byte-swapping loop (the floor), measured in one run.
//
// Two messages: a TPDUHead with the signature-request extension (the built-in
// "tvxapi"), and a 4 KiB message of scalars, arrays with counts, an array of
// structures and a union (a metalib built here). KDR packs a host structure
// into big-endian bytes and back: the head through its generated code
// (tvxapi_head_hton / tvxapi_head_ntoh, written from its plan), the message
// through a compiled plan; protobuf serializes its message object and parses
// into a reused one; the floor writes the same fields with explicit byte
// swaps. Rows marked "plan" (the head's plan run step by step) and "walk"
// (kdr_hton / kdr_ntoh without a plan) are for comparison only. Each figure is the best of 7
// rounds of about 30 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_kdr.pb.h"
#include "korvo/kdr/builder.h"
#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "korvo/session/tvxapi_head_codec.h"
#include "korvo/session/tvxapi_metalib.h"
#include "korvo/session/tvxapi_plans.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each timed lambda adds its result into this volatile so the compiler cannot drop the measured
// call as dead code; the value is never printed.
volatile uint32_t g_sink;

// ---- host layouts (alignment 1, as the metas describe them) ----

#pragma pack(push, 1)
struct BaseH {
  // With pack(1) body_len sits at offset 5, so the base is 9 bytes. That is why hand_pack_head
  // copies the first 5 bytes unchanged and swaps only body_len, and why hand_unpack_head refuses
  // fewer than 9 bytes.
  uint8_t magic, version, cmd, head_len, enc_head_len;
  int32_t body_len;
};
// 4 + 1 + 128 + 1 + 64 = 198 bytes. sign_len and sign2_len count the used bytes of sign and sign2;
// only those bytes reach the wire.
struct AuthInfoH {
  int32_t uin;
  uint8_t sign_len;
  uint8_t sign[128];
  uint8_t sign2_len;
  uint8_t sign2[64];
};
// 4 + 1 + 256 = 261 bytes, the larger union member, so AuthExtH is 8 + 261 = 269 bytes.
struct UnifiedAuthInfoH {
  int32_t uin;
  uint8_t len;
  uint8_t sig_info[256];
};
// auth_type picks the union member in the floor code: 1 or 2 packs vx, 3 packs unified, and any
// other value packs nothing after the two ints.
struct AuthExtH {
  int32_t enc_method;
  int32_t auth_type;
  union {
    AuthInfoH vx;
    UnifiedAuthInfoH unified;
  } data;
};
// 9 + 269 = 278 bytes, the value the static_assert checks; raw[269] spans exactly the AuthExtH
// size, so it does not enlarge the union.
struct HeadH {
  BaseH base;
  union {
    AuthExtH auth;
    uint8_t raw[269];
  } ext;
};

// 4 + 2 + 1 + 4 + 8 + 8 + 8 = 35 bytes. Every field is packed at full width, so each item is also
// 35 bytes on the wire; hand_unpack_msg's room check of 35 bytes per item relies on this.
struct ItemH {
  int32_t id;
  int16_t kind;
  uint8_t flags;
  uint32_t mask;
  double weight;
  uint64_t stamp;
  char tag[8];
};
// 16 bytes; the floor sends the three floats as their raw bit patterns, then color.
struct PointH {
  float x, y, z;
  uint32_t color;
};
// 98 bytes; len counts the used characters of text, at most 96.
struct TextH {
  int16_t len;
  char text[96];
};
// Each count field comes right before its array, and each array is sized to its maximum: values
// 424 * 4 = 1696 bytes, items 48 * 35 = 1680. The text member (98 bytes) sets the payload union's
// size.
struct MsgH {
  uint32_t seq;
  uint64_t time;
  int16_t type;
  uint8_t flags;
  double score;
  float ratio;
  int32_t zone;
  uint32_t owner;
  int16_t value_count;
  int32_t values[424];
  int16_t sample_count;
  int16_t samples[256];
  uint8_t name_len;
  char name[64];
  int16_t item_count;
  ItemH items[48];
  int32_t payload_kind;
  union {
    PointH point;
    TextH text;
  } payload;
};
#pragma pack(pop)
// The kdr calls receive the host structs as byte spans of sizeof, so these sizes must equal the
// layouts the metas describe, or every conversion is read at the wrong offsets.
static_assert(sizeof(HeadH) == 278, "TPDUHead host size");
// The scalar head is 4 + 8 + 2 + 1 + 8 + 4 + 4 + 4 = 35 bytes. The listed terms add up to 4096
// bytes, the 4 KiB in the row names.
static_assert(sizeof(ItemH) == 35 && sizeof(MsgH) == 35 + 2 + 1696 + 2 + 512 + 1 + 64 + 2 + 1680 + 4 + 98,
              "message host size");

// ---- the 4 KiB message's metalib ----

struct Lib {
  // The metalib is held in 32-bit words so its storage is 4-byte aligned; lib() reinterprets it.
  // An empty vector means the build failed.
  std::vector<uint32_t> words;
  const kdr_metalib* lib() const { return reinterpret_cast<const kdr_metalib*>(words.data()); }
};

// d{} zeroes the fields not set here, so id and select start null. count is the array's maximum as
// a string, and refer names the entry holding the used count.
kdr_entry_def e(const char* name, const char* type, const char* count = nullptr, const char* refer = nullptr) {
  kdr_entry_def d{};
  d.name = name;
  d.type = type;
  d.count = count;
  d.refer = refer;
  return d;
}

// entries is taken by value and lives until add returns, so m.entries points into it only for the
// kdr_add_meta call. The error is printed masked to its low 16 bits.
bool add(kdr_metalib* lib, const char* name, int32_t type_id, std::vector<kdr_entry_def> entries) {
  kdr_meta_def m{};
  m.name = name;
  m.type_id = type_id;
  m.entries = entries.data();
  m.entry_count = static_cast<int32_t>(entries.size());
  const int rc = kdr_add_meta(lib, &m);
  if (rc != KDR_OK) std::fprintf(stderr, "bench_kdr: meta %s: error %d\n", name, rc & 0xFFFF);
  return rc == KDR_OK;
}

// The params size the library for up to 6 metas (5 are added) with room for 24 entries each;
// BenchMsg, the largest, has 18.
Lib build_msg_lib() {
  Lib l;
  kdr_metalib_params p{};
  p.id = -1;
  p.max_metas = 6;
  p.max_macros = 1;
  p.max_groups = 1;
  p.meta_area_size = 6 * (KDR_META_HEAD_SIZE + 24 * KDR_ENTRY_SIZE);
  p.string_size = 64;
  p.group_area_size = 64;
  p.version = 1;
  p.name = "bench";
  // The byte count is rounded up to whole words: for example, 1001 bytes becomes (1001 + 3) / 4 =
  // 251 words, or 1004 bytes, all zeroed.
  p.total_size = kdr_metalib_size_needed(&p);
  l.words.assign(static_cast<size_t>(p.total_size + 3) / 4, 0);
  kdr_init_metalib(l.words.data(), &p);
  auto* lib = reinterpret_cast<kdr_metalib*>(l.words.data());
  // The ids "1" and "2" label the union members. payload.select names PayloadKind, so that entry's
  // value picks the member: 1 is the point, 2 is the text. hand_pack_msg switches the same way,
  // and main checks that both produce the same bytes.
  kdr_entry_def point = e("Point", "BenchPoint"), text = e("Text", "BenchText");
  point.id = "1";
  text.id = "2";
  kdr_entry_def payload = e("Payload", "BenchPayload");
  payload.select = "PayloadKind";
  // Each meta is added after the metas its entries name by type. The && chain stops at the first
  // failure. BenchMsg lists its entries in MsgH's field order.
  const bool ok =
      add(lib, "BenchItem", KDR_TYPE_STRUCT,
          {e("Id", "int"), e("Kind", "short"), e("Flags", "tinyuint"), e("Mask", "ulong"), e("Weight", "double"),
           e("Stamp", "biguint"), e("Tag", "char", "8")}) &&
      add(lib, "BenchPoint", KDR_TYPE_STRUCT,
          {e("X", "float"), e("Y", "float"), e("Z", "float"), e("Color", "uint")}) &&
      add(lib, "BenchText", KDR_TYPE_STRUCT, {e("Len", "short"), e("Text", "char", "96", "Len")}) &&
      add(lib, "BenchPayload", KDR_TYPE_UNION, {point, text}) &&
      add(lib, "BenchMsg", KDR_TYPE_STRUCT,
          {e("Seq", "uint"), e("Time", "biguint"), e("Type", "short"), e("Flags", "tinyuint"), e("Score", "double"),
           e("Ratio", "float"), e("Zone", "int"), e("Owner", "ulong"), e("ValueCount", "short"),
           e("Values", "int", "424", "ValueCount"), e("SampleCount", "short"),
           e("Samples", "short", "256", "SampleCount"), e("NameLen", "tinyuint"), e("Name", "char", "64", "NameLen"),
           e("ItemCount", "short"), e("Items", "BenchItem", "48", "ItemCount"), e("PayloadKind", "int"), payload});
  // main reports an empty word vector as "metas missing".
  if (!ok) l.words.clear();
  return l;
}

// ---- sample data ----

std::mt19937 g_rng(20261212);
// Every draw goes through an int64_t distribution and is then cast, so all the bounds used here
// fit: the widest are 0xFFFFFFFF and 1 << 50.
template <typename T>
T rnd(T lo, T hi) {
  return static_cast<T>(std::uniform_int_distribution<int64_t>(lo, hi)(g_rng));
}

// The whole struct is zeroed first, including union bytes the vx member does not use, so byte
// comparisons of round-tripped heads start from a known state. cmd 3 with auth_type 1 selects the
// vx extension path; head_len stays 0 until main sets it from the packed length.
HeadH make_head() {
  HeadH h;
  std::memset(&h, 0, sizeof h);
  h.base = {85, 11, 3, 0, 4, 1024};
  h.ext.auth.enc_method = 3;
  h.ext.auth.auth_type = 1;
  AuthInfoH& a = h.ext.auth.data.vx;
  a.uin = 123456789;
  a.sign_len = 64;  // an enciphered 52-byte signature
  a.sign2_len = 32;
  // Both arrays are filled completely, but only the first sign_len (64) and sign2_len (32) bytes
  // are packed.
  for (auto& b : a.sign) b = rnd<uint8_t>(0, 255);
  for (auto& b : a.sign2) b = rnd<uint8_t>(0, 255);
  return h;
}

// Every count is set to its maximum and the text payload is fully used, so the packed message is
// exactly as long as the host struct. main's memcmp over the whole 4096 bytes after a round trip
// depends on this.
MsgH make_msg() {
  MsgH m;
  std::memset(&m, 0, sizeof m);
  m.seq = 77;
  m.time = 1765500000123ull;
  m.type = 12;
  m.flags = 5;
  m.score = 1234.5;
  m.ratio = 0.25f;
  m.zone = -3;
  m.owner = 0x10203040;
  m.value_count = 424;
  for (auto& v : m.values) v = rnd<int32_t>(-2000000, 2000000);
  m.sample_count = 256;
  for (auto& v : m.samples) v = rnd<int16_t>(-30000, 30000);
  m.name_len = 64;
  for (auto& c : m.name) c = static_cast<char>(rnd<int>('a', 'z'));
  m.item_count = 48;
  for (ItemH& it : m.items) {
    it.id = rnd<int32_t>(0, 1000000);
    it.kind = rnd<int16_t>(-100, 100);
    it.flags = rnd<uint8_t>(0, 255);
    it.mask = rnd<uint32_t>(0, 0xFFFFFFFFu);
    it.weight = rnd<int>(0, 100000) / 7.0;
    it.stamp = rnd<uint64_t>(0, 1ll << 50);
    for (auto& c : it.tag) c = static_cast<char>(rnd<int>('A', 'Z'));
  }
  m.payload_kind = 2;
  m.payload.text.len = 96;
  for (auto& c : m.payload.text.text) c = static_cast<char>(rnd<int>('a', 'z'));
  return m;
}

// Only the vx branch is mapped, and sign and sign2 are copied by their used lengths, so the
// protobuf size reflects 64 and 32 bytes rather than the full arrays.
void to_proto(const HeadH& h, korvo_bench::Head* p) {
  p->set_magic(h.base.magic);
  p->set_version(h.base.version);
  p->set_cmd(h.base.cmd);
  p->set_head_len(h.base.head_len);
  p->set_enc_head_len(h.base.enc_head_len);
  p->set_body_len(h.base.body_len);
  p->set_enc_method(h.ext.auth.enc_method);
  p->set_auth_type(h.ext.auth.auth_type);
  const AuthInfoH& a = h.ext.auth.data.vx;
  korvo_bench::AuthInfo* v = p->mutable_vxv1();
  v->set_uin(a.uin);
  v->set_sign(a.sign, a.sign_len);
  v->set_sign2(a.sign2, a.sign2_len);
}

// Repeated fields are filled only up to each count, and the payload is copied as the text member,
// the one make_msg fills, at its used length.
void to_proto(const MsgH& m, korvo_bench::Msg* p) {
  p->set_seq(m.seq);
  p->set_time(m.time);
  p->set_type(m.type);
  p->set_flags(m.flags);
  p->set_score(m.score);
  p->set_ratio(m.ratio);
  p->set_zone(m.zone);
  p->set_owner(m.owner);
  for (int i = 0; i < m.value_count; ++i) p->add_values(m.values[i]);
  for (int i = 0; i < m.sample_count; ++i) p->add_samples(m.samples[i]);
  p->set_name(m.name, m.name_len);
  for (int i = 0; i < m.item_count; ++i) {
    const ItemH& it = m.items[i];
    korvo_bench::Item* q = p->add_items();
    q->set_id(it.id);
    q->set_kind(it.kind);
    q->set_flags(it.flags);
    q->set_mask(it.mask);
    q->set_weight(it.weight);
    q->set_stamp(it.stamp);
    q->set_tag(it.tag, 8);
  }
  p->mutable_text()->set_text(m.payload.text.text, static_cast<size_t>(m.payload.text.len));
}

// ---- the floor: the same fields with explicit byte swaps ----

inline void put16(uint8_t*& p, uint16_t v) {
  // The swap is unconditional, so the result is big-endian on a little-endian host. memcpy keeps
  // the store free of alignment requirements, and the cursor is advanced through the reference.
  v = __builtin_bswap16(v);
  std::memcpy(p, &v, 2);
  p += 2;
}
inline void put32(uint8_t*& p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
  p += 4;
}
inline void put64(uint8_t*& p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
  p += 8;
}
inline void putn(uint8_t*& p, const void* src, size_t n) {
  std::memcpy(p, src, n);
  p += n;
}
inline uint16_t get16(const uint8_t*& p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  p += 2;
  return __builtin_bswap16(v);
}
inline uint32_t get32(const uint8_t*& p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return __builtin_bswap32(v);
}
inline uint64_t get64(const uint8_t*& p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  p += 8;
  return __builtin_bswap64(v);
}
inline void getn(const uint8_t*& p, void* dst, size_t n) {
  std::memcpy(dst, p, n);
  p += n;
}
// bits and raw move float and double bit patterns through a uint64_t by memcpy. raw zero-fills
// first, so a float's 4 bytes come out padded with zeros, and put32's cast keeps 32 bits.
template <typename T>
T bits(uint64_t v) {
  T t;
  std::memcpy(&t, &v, sizeof t);
  return t;
}
template <typename T>
uint64_t raw(T t) {
  uint64_t v = 0;
  std::memcpy(&v, &t, sizeof t);
  return v;
}

// Returns the packed length, or -1 when a count exceeds its array.
int hand_pack_head(const HeadH& h, uint8_t* out) {
  uint8_t* p = out;
  // The first five fields are single bytes, so they are copied unchanged, head_len included; the
  // final byte at offset 3 is overwritten below.
  putn(p, &h.base, 5);
  put32(p, static_cast<uint32_t>(h.base.body_len));
  if (h.base.cmd == 3) {
    const AuthExtH& a = h.ext.auth;
    put32(p, static_cast<uint32_t>(a.enc_method));
    put32(p, static_cast<uint32_t>(a.auth_type));
    if (a.auth_type == 1 || a.auth_type == 2) {
      const AuthInfoH& v = a.data.vx;
      if (v.sign_len > 128 || v.sign2_len > 64) return -1;
      put32(p, static_cast<uint32_t>(v.uin));
      *p++ = v.sign_len;
      putn(p, v.sign, v.sign_len);
      *p++ = v.sign2_len;
      putn(p, v.sign2, v.sign2_len);
    } else if (a.auth_type == 3) {
      const UnifiedAuthInfoH& u = a.data.unified;
      put32(p, static_cast<uint32_t>(u.uin));
      *p++ = u.len;
      putn(p, u.sig_info, u.len);
    }
  }
  // Offset 3 is head_len. It is written last because the length is known only once the extension
  // is packed; for make_head it becomes 119.
  out[3] = static_cast<uint8_t>(p - out);
  return static_cast<int>(p - out);
}

// The checks grow with the fields read: 9 bytes for the base, 17 once enc_method and auth_type are
// read, and 22 once uin and sign_len follow. The return value is the number of bytes consumed,
// which main requires to equal the packed length.
int hand_unpack_head(const uint8_t* in, int len, HeadH* h) {
  if (len < 9) return -1;
  const uint8_t* p = in;
  getn(p, &h->base, 5);
  h->base.body_len = static_cast<int32_t>(get32(p));
  if (h->base.cmd == 3) {
    AuthExtH& a = h->ext.auth;
    if (len < 17) return -1;
    a.enc_method = static_cast<int32_t>(get32(p));
    a.auth_type = static_cast<int32_t>(get32(p));
    if (a.auth_type == 1 || a.auth_type == 2) {
      AuthInfoH& v = a.data.vx;
      if (len < 17 + 5) return -1;
      v.uin = static_cast<int32_t>(get32(p));
      v.sign_len = *p++;
      // The check also covers the sign2_len byte that follows sign. With sign_len 64 read at
      // offset 22, it needs 22 + 64 + 1 = 87 bytes available.
      if (v.sign_len > 128 || p + v.sign_len + 1 > in + len) return -1;
      getn(p, v.sign, v.sign_len);
      v.sign2_len = *p++;
      if (v.sign2_len > 64 || p + v.sign2_len > in + len) return -1;
      getn(p, v.sign2, v.sign2_len);
    }
  }
  return static_cast<int>(p - in);
}

// All four counts are checked before anything is written. For make_msg the output is 35 + 2 + 1696
// + 2 + 512 + 1 + 64 + 2 + 1680 + 4 + 2 + 96 = 4096 bytes, which main requires to match kdr_hton
// byte for byte.
int hand_pack_msg(const MsgH& m, uint8_t* out) {
  if (m.value_count > 424 || m.sample_count > 256 || m.name_len > 64 || m.item_count > 48) return -1;
  uint8_t* p = out;
  put32(p, m.seq);
  put64(p, m.time);
  put16(p, static_cast<uint16_t>(m.type));
  *p++ = m.flags;
  put64(p, raw(m.score));
  put32(p, static_cast<uint32_t>(raw(m.ratio)));
  put32(p, static_cast<uint32_t>(m.zone));
  put32(p, m.owner);
  put16(p, static_cast<uint16_t>(m.value_count));
  for (int i = 0; i < m.value_count; ++i) put32(p, static_cast<uint32_t>(m.values[i]));
  put16(p, static_cast<uint16_t>(m.sample_count));
  for (int i = 0; i < m.sample_count; ++i) put16(p, static_cast<uint16_t>(m.samples[i]));
  *p++ = m.name_len;
  putn(p, m.name, m.name_len);
  put16(p, static_cast<uint16_t>(m.item_count));
  for (int i = 0; i < m.item_count; ++i) {
    const ItemH& it = m.items[i];
    put32(p, static_cast<uint32_t>(it.id));
    put16(p, static_cast<uint16_t>(it.kind));
    *p++ = it.flags;
    put32(p, it.mask);
    put64(p, raw(it.weight));
    put64(p, it.stamp);
    putn(p, it.tag, 8);
  }
  put32(p, static_cast<uint32_t>(m.payload_kind));
  if (m.payload_kind == 1) {
    const PointH& pt = m.payload.point;
    put32(p, static_cast<uint32_t>(raw(pt.x)));
    put32(p, static_cast<uint32_t>(raw(pt.y)));
    put32(p, static_cast<uint32_t>(raw(pt.z)));
    put32(p, pt.color);
  } else if (m.payload_kind == 2) {
    const TextH& t = m.payload.text;
    if (t.len > 96) return -1;
    put16(p, static_cast<uint16_t>(t.len));
    // A negative text length writes no bytes.
    putn(p, t.text, t.len > 0 ? static_cast<size_t>(t.len) : 0);
  }
  return static_cast<int>(p - out);
}

// room compares the bytes left as a signed 64-bit value. Each check also reserves the next fixed
// field: 37 is the 35-byte head plus value_count, the values check adds 2 for sample_count,
// samples add 1 for name_len, name adds 2 for item_count, and items add 4 for payload_kind. With
// value_count 424, 4 * 424 + 2 = 1698 bytes must remain.
int hand_unpack_msg(const uint8_t* in, int len, MsgH* m) {
  const uint8_t* p = in;
  const uint8_t* end = in + len;
  auto room = [&](int64_t n) { return end - p >= n; };
  if (!room(35 + 2)) return -1;
  m->seq = get32(p);
  m->time = get64(p);
  m->type = static_cast<int16_t>(get16(p));
  m->flags = *p++;
  m->score = bits<double>(get64(p));
  m->ratio = bits<float>(get32(p));
  m->zone = static_cast<int32_t>(get32(p));
  m->owner = get32(p);
  m->value_count = static_cast<int16_t>(get16(p));
  if (m->value_count > 424 || !room(4 * int64_t{m->value_count} + 2)) return -1;
  for (int i = 0; i < m->value_count; ++i) m->values[i] = static_cast<int32_t>(get32(p));
  m->sample_count = static_cast<int16_t>(get16(p));
  if (m->sample_count > 256 || !room(2 * int64_t{m->sample_count} + 1)) return -1;
  for (int i = 0; i < m->sample_count; ++i) m->samples[i] = static_cast<int16_t>(get16(p));
  m->name_len = *p++;
  if (m->name_len > 64 || !room(m->name_len + 2)) return -1;
  getn(p, m->name, m->name_len);
  m->item_count = static_cast<int16_t>(get16(p));
  if (m->item_count > 48 || !room(35 * int64_t{m->item_count} + 4)) return -1;
  for (int i = 0; i < m->item_count; ++i) {
    ItemH& it = m->items[i];
    it.id = static_cast<int32_t>(get32(p));
    it.kind = static_cast<int16_t>(get16(p));
    it.flags = *p++;
    it.mask = get32(p);
    it.weight = bits<double>(get64(p));
    it.stamp = get64(p);
    getn(p, it.tag, 8);
  }
  m->payload_kind = static_cast<int32_t>(get32(p));
  if (m->payload_kind == 1) {
    if (!room(16)) return -1;
    PointH& pt = m->payload.point;
    pt.x = bits<float>(get32(p));
    pt.y = bits<float>(get32(p));
    pt.z = bits<float>(get32(p));
    pt.color = get32(p);
  } else if (m->payload_kind == 2) {
    if (!room(2)) return -1;
    TextH& t = m->payload.text;
    t.len = static_cast<int16_t>(get16(p));
    // A non-positive length needs no room and copies nothing.
    if (t.len > 96 || !room(t.len > 0 ? t.len : 0)) return -1;
    if (t.len > 0) getn(p, t.text, static_cast<size_t>(t.len));
  }
  return static_cast<int>(p - in);
}

// ---- timing ----

size_t batch_for(const std::function<void()>& op) {
  for (size_t reps = 1;; reps *= 2) {
    const auto t0 = Clock::now();
    for (size_t i = 0; i < reps; ++i) op();
    if (std::chrono::duration<double>(Clock::now() - t0).count() > 0.03) return reps;
  }
}

// Best ns per call over 7 rounds; the three contenders alternate round by round.
struct Figures {
  double kdr, proto, floor;
};
// Each contender's repeat count is fixed once, before the rounds. Within each round the three run
// in turn, and each keeps its minimum; best starts at 1e30, so the first round always replaces it.
Figures measure(const std::function<void()>& kdr, const std::function<void()>& proto,
                const std::function<void()>& floor) {
  const std::function<void()>* ops[] = {&kdr, &proto, &floor};
  size_t reps[3];
  double best[3] = {1e30, 1e30, 1e30};
  for (int k = 0; k < 3; ++k) reps[k] = batch_for(*ops[k]);
  for (int round = 0; round < 7; ++round) {
    for (int k = 0; k < 3; ++k) {
      const auto t0 = Clock::now();
      for (size_t i = 0; i < reps[k]; ++i) (*ops[k])();
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(reps[k]);
      best[k] = std::min(best[k], ns);
    }
  }
  return {best[0], best[1], best[2]};
}

// Set by any judged row that misses. It changes only the final line printed, not the exit status.
bool g_missed = false;

// judged: the row counts towards the goal (the walk rows do not).
void row(const char* what, int net_bytes, int proto_bytes, const Figures& f, bool judged = true) {
  // Both ratios are KDR time over the other's time, so lower is better. For example, 120 ns
  // against protobuf's 150 and the floor's 30 gives 0.80x and 4.00x, which misses because 4.00
  // exceeds 3.00.
  const double vs_proto = f.kdr / f.proto, vs_floor = f.kdr / f.floor;
  const bool missed = judged && (vs_proto >= 1.0 || vs_floor > 3.0);
  g_missed |= missed;
  std::printf("%-18s %5d %5d  %9.1f %9.1f %9.1f   %6.2fx  %6.2fx%s\n", what, net_bytes, proto_bytes, f.kdr, f.proto,
              f.floor, vs_proto, vs_floor, missed ? "  MISSED" : "");
}

// Returns 1 so that main can return fail(...) directly as its exit status.
int fail(const char* what) {
  std::fprintf(stderr, "bench_kdr: %s\n", what);
  return 1;
}

}  // namespace

// For each message, every KDR path and the floor are first checked to produce the same bytes, and
// only then timed. net's 8192 bytes hold the 4096-byte packed message.
int main() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  const kdr_meta* head_meta = kdr_get_meta_by_name(tvxapi_get_meta(), "TPDUHead");
  const Lib msg_lib = build_msg_lib();
  if (!head_meta || msg_lib.words.empty()) return fail("metas missing");
  const kdr_meta* msg_meta = kdr_get_meta_by_name(msg_lib.lib(), "BenchMsg");

  std::vector<uint8_t> net(8192), hand(8192), proto_buf(16384);
  std::printf("ns per message, best of 7 rounds; ratios are KDR / protobuf and KDR / floor\n");
  std::printf("(goal: below 1.00x against protobuf, at most 3.00x against the floor)\n\n");
  std::printf("%-18s %5s %5s  %9s %9s %9s   %7s  %7s\n", "message", "net", "pb", "KDR", "protobuf", "floor", "vs pb",
              "vs floor");

  // TPDUHead with the signature-request extension.
  {
    HeadH host = make_head(), back{}, hand_back{};
    kdr_buffer n{net.data(), static_cast<int32_t>(net.size())};
    kdr_buffer h{reinterpret_cast<uint8_t*>(&host), sizeof host};
    // Version 11 is passed here and again in the walk rows, so the timed walk does the same
    // conversion that was checked.
    if (kdr_hton(head_meta, &n, &h, 11) != KDR_OK) return fail("kdr_hton of the head failed");
    const int net_len = n.len;
    // The hand_pack_head comparison below shows that net holds the packed length at offset 3.
    // Copying it into host gives the protobuf head built from host the same head_len value.
    host.base.head_len = static_cast<uint8_t>(net_len);
    const int hand_len = hand_pack_head(host, hand.data());
    // The floor must match KDR byte for byte before it is timed, so all three contenders do the
    // same work.
    if (hand_len != net_len || std::memcmp(hand.data(), net.data(), static_cast<size_t>(net_len)) != 0) {
      return fail("the floor does not pack the head as KDR does");
    }
    kdr_buffer in{net.data(), net_len}, out{reinterpret_cast<uint8_t*>(&back), sizeof back};
    if (kdr_ntoh(head_meta, &out, &in, 11) != KDR_OK) return fail("kdr_ntoh of the head failed");
    if (hand_unpack_head(net.data(), net_len, &hand_back) != net_len) return fail("the floor does not unpack");
    korvo_bench::Head pb, pb_back;
    to_proto(host, &pb);
    // The protobuf head's encoded size, later passed as the parse length.
    const int pb_len = static_cast<int>(pb.ByteSizeLong());

    // The plan and the generated code are both checked against kdr_hton's output before any of
    // them is timed.
    if (!tvxapi_head_plan()) return fail("no plan for the head");
    {
      std::vector<uint8_t> again(net.size());
      kdr_buffer n2{again.data(), static_cast<int32_t>(again.size())};
      kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
      if (kdr_plan_hton(tvxapi_head_plan(), &n2, &h2) != KDR_OK || n2.len != net_len ||
          std::memcmp(again.data(), net.data(), static_cast<size_t>(net_len)) != 0) {
        return fail("the head's plan does not pack as kdr_hton does");
      }
    }
    {
      std::vector<uint8_t> again(net.size()), host_again(sizeof back);
      kdr_buffer n2{again.data(), static_cast<int32_t>(again.size())};
      kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
      if (tvxapi_head_hton(&n2, &h2) != KDR_OK || n2.len != net_len ||
          std::memcmp(again.data(), net.data(), static_cast<size_t>(net_len)) != 0) {
        return fail("the head's generated code does not pack as kdr_hton does");
      }
      // The generated unpack must consume the same number of bytes as kdr_ntoh, report the same
      // host length, and leave the same host bytes as back.
      kdr_buffer n3{again.data(), net_len};
      kdr_buffer h3{host_again.data(), static_cast<int32_t>(host_again.size())};
      if (tvxapi_head_ntoh(&h3, &n3) != KDR_OK || n3.len != net_len || h3.len != out.len ||
          std::memcmp(host_again.data(), &back, sizeof back) != 0) {
        return fail("the head's generated code does not unpack as kdr_ntoh does");
      }
    }
    const auto pack_floor = [&] { g_sink = g_sink + static_cast<uint32_t>(hand_pack_head(host, hand.data())); };
    const auto pack_proto = [&] {
      pb.SerializeToArray(proto_buf.data(), static_cast<int>(proto_buf.size()));
      g_sink = g_sink + proto_buf[0];
    };
    // Every measure call reruns the protobuf and floor lambdas, so each row carries its own
    // protobuf and floor figures from the same run.
    const Figures pack = measure(
        [&] {
          // The buffers are rebuilt on every call because the kdr calls leave their result length
          // in len, as the checks above read it back.
          kdr_buffer n2{net.data(), static_cast<int32_t>(net.size())};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
          tvxapi_head_hton(&n2, &h2);
          g_sink = g_sink + static_cast<uint32_t>(n2.len);
        },
        pack_proto, pack_floor);
    const Figures pack_plan = measure(
        [&] {
          kdr_buffer n2{net.data(), static_cast<int32_t>(net.size())};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
          kdr_plan_hton(tvxapi_head_plan(), &n2, &h2);
          g_sink = g_sink + static_cast<uint32_t>(n2.len);
        },
        pack_proto, pack_floor);
    const Figures pack_walk = measure(
        [&] {
          kdr_buffer n2{net.data(), static_cast<int32_t>(net.size())};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
          kdr_hton(head_meta, &n2, &h2, 11);
          g_sink = g_sink + static_cast<uint32_t>(n2.len);
        },
        pack_proto, pack_floor);
    const auto unpack_floor = [&] {
      g_sink = g_sink + static_cast<uint32_t>(hand_unpack_head(net.data(), net_len, &hand_back));
    };
    const auto unpack_proto = [&] {
      // This parses whatever proto_buf holds, so it relies on pack_proto having serialized this
      // head during the pack measurements, which run first. pb_back is reused on every call.
      pb_back.ParseFromArray(proto_buf.data(), pb_len);
      g_sink = g_sink + pb_back.cmd();
    };
    const Figures unpack = measure(
        [&] {
          kdr_buffer n2{net.data(), net_len};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&back), sizeof back};
          tvxapi_head_ntoh(&h2, &n2);
          g_sink = g_sink + static_cast<uint32_t>(h2.len);
        },
        unpack_proto, unpack_floor);
    const Figures unpack_plan = measure(
        [&] {
          kdr_buffer n2{net.data(), net_len};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&back), sizeof back};
          kdr_plan_ntoh(tvxapi_head_plan(), &h2, &n2);
          g_sink = g_sink + static_cast<uint32_t>(h2.len);
        },
        unpack_proto, unpack_floor);
    const Figures unpack_walk = measure(
        [&] {
          kdr_buffer n2{net.data(), net_len};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&back), sizeof back};
          kdr_ntoh(head_meta, &h2, &n2, 11);
          g_sink = g_sink + static_cast<uint32_t>(h2.len);
        },
        unpack_proto, unpack_floor);
    // Only the generated-code rows are judged; the plan and walk rows pass false.
    row("head pack", net_len, pb_len, pack);
    row("head unpack", net_len, pb_len, unpack);
    row("head pack plan", net_len, pb_len, pack_plan, false);
    row("head unpack plan", net_len, pb_len, unpack_plan, false);
    row("head pack walk", net_len, pb_len, pack_walk, false);
    row("head unpack walk", net_len, pb_len, unpack_walk, false);
  }

  // The 4 KiB message.
  {
    MsgH host = make_msg();
    // Zero-filled heap buffers of the host size. Because MsgH has alignment 1, hand_back can view
    // any address of its buffer as the struct.
    std::vector<uint8_t> back_bytes(sizeof(MsgH)), hand_bytes(sizeof(MsgH));
    kdr_buffer n{net.data(), static_cast<int32_t>(net.size())};
    kdr_buffer h{reinterpret_cast<uint8_t*>(&host), sizeof host};
    if (kdr_hton(msg_meta, &n, &h, KDR_VERSION_NEWEST) != KDR_OK) return fail("kdr_hton of the message failed");
    const int net_len = n.len;
    const int hand_len = hand_pack_msg(host, hand.data());
    if (hand_len != net_len || std::memcmp(hand.data(), net.data(), static_cast<size_t>(net_len)) != 0) {
      return fail("the floor does not pack the message as KDR does");
    }
    kdr_buffer in{net.data(), net_len}, out{back_bytes.data(), static_cast<int32_t>(back_bytes.size())};
    if (kdr_ntoh(msg_meta, &out, &in, KDR_VERSION_NEWEST) != KDR_OK) return fail("kdr_ntoh of the message failed");
    // The full-size comparison holds because every array is full and the text member covers the
    // whole payload union.
    if (std::memcmp(back_bytes.data(), &host, sizeof host) != 0) return fail("the message does not round-trip");
    auto* hand_back = reinterpret_cast<MsgH*>(hand_bytes.data());
    if (hand_unpack_msg(net.data(), net_len, hand_back) != net_len) return fail("the floor does not unpack");
    korvo_bench::Msg pb, pb_back;
    to_proto(host, &pb);
    const int pb_len = static_cast<int>(pb.ByteSizeLong());
    if (pb_len > static_cast<int>(proto_buf.size())) return fail("protobuf buffer too small");

    // The message's plan, owned here as a caller of its own metalib would own it.
    kdr_plan* plan = nullptr;
    // From here on, the plan must be freed on every exit: the mismatch path below frees it before
    // returning, and it is freed once the last timing has used it.
    if (kdr_plan_build(msg_meta, KDR_VERSION_NEWEST, &plan) != KDR_OK) return fail("no plan for the message");
    {
      std::vector<uint8_t> again(net.size());
      kdr_buffer n2{again.data(), static_cast<int32_t>(again.size())};
      kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
      const bool same = kdr_plan_hton(plan, &n2, &h2) == KDR_OK && n2.len == net_len &&
                        std::memcmp(again.data(), net.data(), static_cast<size_t>(net_len)) == 0;
      if (!same) {
        kdr_plan_free(plan);
        return fail("the message's plan does not pack as kdr_hton does");
      }
    }
    const auto pack_proto = [&] {
      pb.SerializeToArray(proto_buf.data(), static_cast<int>(proto_buf.size()));
      g_sink = g_sink + proto_buf[0];
    };
    const auto pack_floor = [&] { g_sink = g_sink + static_cast<uint32_t>(hand_pack_msg(host, hand.data())); };
    // As with the head, this parses the bytes that pack_proto wrote during the pack measurement,
    // which runs before this one.
    const auto unpack_proto = [&] {
      pb_back.ParseFromArray(proto_buf.data(), pb_len);
      g_sink = g_sink + pb_back.seq();
    };
    const auto unpack_floor = [&] {
      g_sink = g_sink + static_cast<uint32_t>(hand_unpack_msg(net.data(), net_len, hand_back));
    };
    const Figures pack = measure(
        [&] {
          kdr_buffer n2{net.data(), static_cast<int32_t>(net.size())};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
          kdr_plan_hton(plan, &n2, &h2);
          g_sink = g_sink + static_cast<uint32_t>(n2.len);
        },
        pack_proto, pack_floor);
    const Figures unpack = measure(
        [&] {
          kdr_buffer n2{net.data(), net_len};
          kdr_buffer h2{back_bytes.data(), static_cast<int32_t>(back_bytes.size())};
          kdr_plan_ntoh(plan, &h2, &n2);
          g_sink = g_sink + static_cast<uint32_t>(h2.len);
        },
        unpack_proto, unpack_floor);
    const Figures pack_walk = measure(
        [&] {
          kdr_buffer n2{net.data(), static_cast<int32_t>(net.size())};
          kdr_buffer h2{reinterpret_cast<uint8_t*>(&host), sizeof host};
          kdr_hton(msg_meta, &n2, &h2, KDR_VERSION_NEWEST);
          g_sink = g_sink + static_cast<uint32_t>(n2.len);
        },
        pack_proto, pack_floor);
    const Figures unpack_walk = measure(
        [&] {
          kdr_buffer n2{net.data(), net_len};
          kdr_buffer h2{back_bytes.data(), static_cast<int32_t>(back_bytes.size())};
          kdr_ntoh(msg_meta, &h2, &n2, KDR_VERSION_NEWEST);
          g_sink = g_sink + static_cast<uint32_t>(h2.len);
        },
        unpack_proto, unpack_floor);
    kdr_plan_free(plan);
    row("4 KiB pack", net_len, pb_len, pack);
    row("4 KiB unpack", net_len, pb_len, unpack);
    row("4 KiB pack walk", net_len, pb_len, pack_walk, false);
    row("4 KiB unpack walk", net_len, pb_len, unpack_walk, false);
  }
  // The exit status stays 0 whether or not the goal was met.
  std::printf("\n%s\n", g_missed ? "goal MISSED" : "goal met");
  // Called once all protobuf objects have left their scopes.
  google::protobuf::ShutdownProtobufLibrary();
  return 0;
}
