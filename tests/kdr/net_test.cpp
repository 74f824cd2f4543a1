// Net/host conversion: packing and unpacking against the session layouts and small test metas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kdr_test/conversion_outcome.h"
#include "kdr_test/test_metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/plan.h"
#include "net_plain_walk.h"

using kdr_test::add_meta;
using kdr_test::entry;

namespace {

#pragma pack(push, 1)
struct Base {
  uint8_t magic, version, cmd, head_len, enc_head_len;
  int32_t body_len;
};
struct Head {
  Base base;
  uint8_t ext[269];
};
struct Frame {
  Head head;
  int8_t body[64];
};
#pragma pack(pop)
static_assert(sizeof(Head) == 278, "host head");

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

class SessionConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    img_ = kdr_test::make_session_lib();
    head_meta_ = kdr_get_meta_by_name(img_.lib(), "TPDUHead");
    frame_meta_ = kdr_get_meta_by_name(img_.lib(), "TPDUFrame");
    ASSERT_NE(nullptr, head_meta_);
    std::memset(&head_, 0, sizeof head_);
    head_.base = {85, 11, 0, 0, 0, 0};
  }
  // Packs head_ at `version`; returns the code and leaves the bytes in out_.
  int pack(const kdr_meta* m, void* host, int32_t host_len, int32_t version = 11, int32_t room = 1024) {
    out_.assign(static_cast<size_t>(room), 0xEE);
    kdr_buffer net{out_.data(), room};
    kdr_buffer h{static_cast<uint8_t*>(host), host_len};
    const int rc = kdr_hton(m, &net, &h, version);
    out_.resize(static_cast<size_t>(net.len));
    host_used_ = h.len;
    return rc;
  }
  int unpack(const kdr_meta* m, void* host, int32_t host_len, std::vector<uint8_t> in, int32_t version = 11) {
    kdr_buffer net{in.data(), static_cast<int32_t>(in.size())};
    kdr_buffer h{static_cast<uint8_t*>(host), host_len};
    const int rc = kdr_ntoh(m, &h, &net, version);
    consumed_ = net.len;
    host_used_ = h.len;
    return rc;
  }

  kdr_test::Image img_;
  const kdr_meta* head_meta_ = nullptr;
  const kdr_meta* frame_meta_ = nullptr;
  Head head_;
  std::vector<uint8_t> out_;
  int32_t consumed_ = 0;
  int32_t host_used_ = 0;
};

TEST_F(SessionConvert, DataPacketHeadIsNineBytesWithHeadLen) {
  head_.base.enc_head_len = 4;
  head_.base.body_len = 0x01020304;
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(bytes({85, 11, 0, 9, 4, 1, 2, 3, 4}), out_);
  EXPECT_EQ(9, host_used_);
  // Cmd 5 has no extension either.
  head_.base.cmd = 5;
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(9u, out_.size());
  EXPECT_EQ(9, out_[3]);
  // Version 0 is the newest.
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_, 0));
  EXPECT_EQ(9u, out_.size());
}

TEST_F(SessionConvert, VersionTenHeadOmitsEncHeadLen) {
  head_.base.version = 10;
  head_.base.enc_head_len = 4;
  head_.base.body_len = 7;
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(bytes({85, 10, 0, 8, 0, 0, 0, 7}), out_);
  // The unpacked head has EncHeadLen zeroed: the data does not carry it.
  Head back;
  std::memset(&back, 0xAB, sizeof back);
  ASSERT_EQ(KDR_OK, unpack(head_meta_, &back, sizeof back, out_));
  EXPECT_EQ(8, consumed_);
  EXPECT_EQ(0, back.base.enc_head_len);
  const int32_t body_len = back.base.body_len;
  EXPECT_EQ(7, body_len);
  EXPECT_EQ(10, back.base.version);
}

TEST_F(SessionConvert, VersionCutOffsAndIndicatorBounds) {
  // Asking for version 9 is below every base version.
  out_.assign(64, 0);
  kdr_buffer net{out_.data(), 64};
  kdr_buffer h{reinterpret_cast<uint8_t*>(&head_), sizeof head_};
  EXPECT_EQ(KDR_ERR_CUT_VERSION, kdr_hton(head_meta_, &net, &h, 9));
  EXPECT_EQ(0, net.len);
  EXPECT_EQ(0, h.len);
  // A version field below the meta's lowest version.
  head_.base.version = 9;
  EXPECT_EQ(KDR_ERR_BAD_VERSION_INDICATOR, pack(head_meta_, &head_, sizeof head_));
  // The requested version caps the indicator: at 10, EncHeadLen is left out.
  head_.base.version = 11;
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_, 10));
  EXPECT_EQ(8u, out_.size());
  EXPECT_EQ(8, out_[3]);
}

TEST_F(SessionConvert, SynAckHeadRoundTrips) {
  head_.base.cmd = 9;
  head_.ext[0] = 32;
  for (int i = 0; i < 32; ++i) head_.ext[1 + i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  ASSERT_EQ(42u, out_.size());
  EXPECT_EQ(42, out_[3]);
  EXPECT_EQ(32, out_[9]);
  Head back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(KDR_OK, unpack(head_meta_, &back, sizeof back, out_));
  EXPECT_EQ(42, consumed_);
  head_.base.head_len = 42;
  EXPECT_EQ(0, std::memcmp(&head_, &back, 9 + 1 + 32));
  // A count above the array's capacity.
  head_.ext[0] = 129;
  EXPECT_EQ(KDR_ERR_BAD_REFER, pack(head_meta_, &head_, sizeof head_));
  std::vector<uint8_t> bad = out_;
  bad = bytes({85, 11, 9, 10, 0, 0, 0, 0, 0, 129});
  EXPECT_EQ(KDR_ERR_BAD_REFER, unpack(head_meta_, &back, sizeof back, bad));
}

TEST_F(SessionConvert, AuthHeadSwapsIntsAndUsesNestedUnion) {
  head_.base.cmd = 3;
  uint8_t* auth = head_.ext;
  const int32_t enc = 1, type = 1, uin = 0x11223344;
  std::memcpy(auth, &enc, 4);
  std::memcpy(auth + 4, &type, 4);
  std::memcpy(auth + 8, &uin, 4);
  auth[12] = 2;  // SignLen
  auth[13] = 0xA1;
  auth[14] = 0xA2;
  auth[13 + 128] = 1;  // Sign2Len
  auth[13 + 129] = 0xB1;
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(bytes({85, 11, 3, 26, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44, 2, 0xA1, 0xA2, 1,
                   0xB1}),
            out_);
  EXPECT_EQ(278, host_used_);
  // An auth type without a member leaves the union out.
  const int32_t none = 0;
  std::memcpy(auth + 4, &none, 4);
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(17u, out_.size());
}

TEST_F(SessionConvert, UnknownCommandLeavesTheUnionUntouched) {
  Head back;
  std::memset(&back, 0xAB, sizeof back);
  ASSERT_EQ(KDR_OK, unpack(head_meta_, &back, sizeof back, bytes({85, 11, 42, 9, 4, 0, 0, 0, 0})));
  EXPECT_EQ(42, back.base.cmd);
  for (uint8_t b : back.ext) ASSERT_EQ(0xAB, b);
}

TEST_F(SessionConvert, LongerHeadLenSkipsUnknownBytes) {
  // A head from a newer peer: three bytes this version does not parse, then the body.
  std::vector<uint8_t> in = bytes({85, 11, 2, 20, 4, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0xF1, 0xF2, 0xF3, 0x61, 0x62});
  Frame back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(KDR_OK, unpack(frame_meta_, &back, sizeof back, in));
  EXPECT_EQ(22, consumed_);
  EXPECT_EQ(0x61, back.body[0]);
  EXPECT_EQ(0x62, back.body[1]);
  int32_t pos;
  std::memcpy(&pos, back.head.ext, 4);
  EXPECT_EQ(5, pos);
  // A HeadLen past the end of the data.
  in[3] = 40;
  EXPECT_EQ(KDR_ERR_NET_NO_SPACE, unpack(frame_meta_, &back, sizeof back, in));
  // A HeadLen shorter than what the head holds.
  in[3] = 12;
  EXPECT_EQ(KDR_ERR_NET_NO_SPACE, unpack(frame_meta_, &back, sizeof back, in));
}

TEST_F(SessionConvert, BodyNeedsItsHostBytes) {
  Frame f;
  std::memset(&f, 0, sizeof f);
  f.head.base = {85, 11, 0, 0, 4, 10};
  std::memcpy(f.body, "0123456789", 10);
  ASSERT_EQ(KDR_OK, pack(frame_meta_, &f, 278 + 10));
  EXPECT_EQ(19u, out_.size());
  EXPECT_EQ(288, host_used_);
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, pack(frame_meta_, &f, 278 + 9));
  f.head.base.body_len = -3;  // no elements
  ASSERT_EQ(KDR_OK, pack(frame_meta_, &f, 278));
  EXPECT_EQ(9u, out_.size());
}

TEST_F(SessionConvert, SmallNetBufferReportsBytesWritten) {
  head_.base.cmd = 9;
  head_.ext[0] = 16;
  EXPECT_EQ(KDR_ERR_NET_NO_SPACE, pack(head_meta_, &head_, sizeof head_, 11, 12));
  EXPECT_EQ(10u, out_.size());  // the base and SynAck.Len fit, the 16 data bytes do not
}

TEST_F(SessionConvert, TruncatedDataNeverOverruns) {
  head_.base.cmd = 3;
  const int32_t type = 3;
  std::memcpy(head_.ext + 4, &type, 4);
  head_.ext[12] = 40;  // VXUnified: Len 40 bytes of SigInfo
  ASSERT_EQ(KDR_OK, pack(head_meta_, &head_, sizeof head_));
  const std::vector<uint8_t> full = out_;
  for (size_t n = 1; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
    Head back;
    EXPECT_EQ(KDR_ERR_NET_NO_SPACE, unpack(head_meta_, &back, sizeof back, cut)) << n;
  }
  // And no host buffer below the head's size holds it.
  for (int32_t h = 1; h < 9 + 12 + 40; ++h) {
    std::vector<uint8_t> host(static_cast<size_t>(h));
    EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, unpack(head_meta_, host.data(), h, full)) << h;
  }
}

TEST_F(SessionConvert, RandomBytesStayInsideTheBuffers) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> in(rng() % 80 + 3);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    if (round % 2) in[0] = 85, in[1] = 11, in[2] = static_cast<uint8_t>(rng() % 10);
    const int32_t host_len = static_cast<int32_t>(rng() % 400 + 1);
    std::vector<uint8_t> host(static_cast<size_t>(host_len));
    unpack(frame_meta_, host.data(), host_len, in, static_cast<int32_t>(rng() % 3) + 10);
    ASSERT_LE(consumed_, static_cast<int32_t>(in.size()));
    ASSERT_LE(host_used_, host_len);
  }
}

TEST_F(SessionConvert, BadArguments) {
  kdr_buffer net{nullptr, 10};
  kdr_buffer h{reinterpret_cast<uint8_t*>(&head_), sizeof head_};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_hton(head_meta_, &net, &h, KDR_VERSION_NEWEST));
  uint8_t buf[8];
  net = {buf, 0};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_hton(head_meta_, &net, &h, KDR_VERSION_NEWEST));
  net = {buf, 8};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_hton(nullptr, &net, &h, KDR_VERSION_NEWEST));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_ntoh(kdr_get_meta_by_name(img_.lib(), "TPDUExt"), &h, &net, KDR_VERSION_NEWEST));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_ntoh(head_meta_, nullptr, &net, KDR_VERSION_NEWEST));
}

// ---- small metas for the rules the session layouts do not exercise ----

class MetaConvert : public ::testing::Test {
 protected:
  void SetUp() override { img_ = kdr_test::make_empty(40, 11); }
  kdr_metalib* lib() { return img_.lib(); }
  const kdr_meta* meta(const char* name) { return kdr_get_meta_by_name(lib(), name); }
  int hton(const char* m, std::vector<uint8_t>& host, std::vector<uint8_t>* out, int32_t room = 256,
           int32_t version = KDR_VERSION_NEWEST) {
    out->assign(static_cast<size_t>(room), 0);
    kdr_buffer n{out->data(), room};
    kdr_buffer h{host.data(), static_cast<int32_t>(host.size())};
    const int rc = kdr_hton(meta(m), &n, &h, version);
    out->resize(static_cast<size_t>(n.len));
    return rc;
  }
  int ntoh(const char* m, std::vector<uint8_t>* host, std::vector<uint8_t> in, int32_t version = KDR_VERSION_NEWEST) {
    kdr_buffer n{in.data(), static_cast<int32_t>(in.size())};
    kdr_buffer h{host->data(), static_cast<int32_t>(host->size())};
    const int rc = kdr_ntoh(meta(m), &h, &n, version);
    consumed_ = n.len;
    return rc;
  }
  kdr_test::Image img_;
  int32_t consumed_ = 0;
};

TEST_F(MetaConvert, NumbersAreBigEndianOnTheWire) {
  add_meta(lib(), "Nums", 1,
           {entry("S", "short"), entry("I", "int"), entry("L", "longlong"), entry("D", "double"),
            entry("W", "wchar", "2"), entry("T", "datetime")});
  std::vector<uint8_t> host(2 + 4 + 8 + 8 + 4 + 8);
  const int16_t s = 0x0102;
  const int32_t i = 0x03040506;
  const int64_t l = 0x0708090A0B0C0D0E;
  const double d = 1.5;
  const uint16_t w[2] = {0x4E2D, 0x0041};
  const uint8_t dt[8] = {0xDA, 0x07, 3, 30, 23, 0, 59, 58};
  size_t o = 0;
  for (auto [p, n] : {std::pair<const void*, size_t>{&s, 2}, {&i, 4}, {&l, 8}, {&d, 8}, {w, 4}, {dt, 8}}) {
    std::memcpy(host.data() + o, p, n);
    o += n;
  }
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Nums", host, &out));
  EXPECT_EQ(bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x4E, 0x2D, 0, 0x41,
                   58, 59, 0, 23, 30, 3, 0x07, 0xDA}),
            out);
  std::vector<uint8_t> back(host.size());
  ASSERT_EQ(KDR_OK, ntoh("Nums", &back, out));
  EXPECT_EQ(host, back);
}

TEST_F(MetaConvert, Strings) {
  kdr_entry_def str = entry("Name", "string");
  str.size = "16";
  add_meta(lib(), "Named", KDR_TYPE_STRUCT, {entry("Id", "tinyuint"), str, entry("After", "tinyuint")});
  std::vector<uint8_t> host(18, 0);
  host[0] = 7;
  host[17] = 9;
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Named", host, &out));
  EXPECT_EQ(bytes({7, 0, 0, 0, 1, 0, 9}), out);  // empty: prefix 1 and the NUL
  std::memcpy(host.data() + 1, "hello", 6);
  ASSERT_EQ(KDR_OK, hton("Named", host, &out));
  EXPECT_EQ(bytes({7, 0, 0, 0, 6, 'h', 'e', 'l', 'l', 'o', 0, 9}), out);
  std::vector<uint8_t> back(18, 0xCC);
  ASSERT_EQ(KDR_OK, ntoh("Named", &back, out));
  EXPECT_EQ(0, std::memcmp(back.data() + 1, "hello", 6));
  EXPECT_EQ(9, back[17]);
  std::memset(host.data() + 1, 'x', 16);  // no NUL within the unit
  EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, hton("Named", host, &out));
  EXPECT_EQ(1u, out.size());

  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    int expected;
  };
  const Case cases[] = {
      {"prefix value 0", bytes({7, 0, 0, 0, 0, 9}), KDR_ERR_NET_NO_SPACE},
      {"prefix past the data", bytes({7, 0, 0, 0, 9, 'a', 0}), KDR_ERR_NET_NO_SPACE},
      {"prefix cut short", bytes({7, 0, 0}), KDR_ERR_NET_NO_SPACE},
      {"longer than the unit", [] {
         std::vector<uint8_t> v = bytes({7, 0, 0, 0, 17});
         v.insert(v.end(), 16, 'a');
         v.push_back(0);
         return v;
       }(), KDR_ERR_STRING_TOO_LONG},
      {"without its NUL", bytes({7, 0, 0, 0, 2, 'a', 'b', 9}), KDR_ERR_STRING_TOO_LONG},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, ntoh("Named", &back, c.in)) << c.what;
}

// A string without NUL is unterminated whether its unit ends inside the host
// data or the data ends first; the text output reports it alike.
TEST_F(MetaConvert, UnterminatedStringCutByTheHostData) {
  kdr_entry_def str = entry("Name", "string");
  str.size = "16";
  add_meta(lib(), "Named", KDR_TYPE_STRUCT, {entry("Id", "tinyuint"), str});
  struct Case {
    const char* what;
    size_t host_size;
  };
  const Case cases[] = {{"unit inside the data", 17}, {"data ends in the unit", 10}, {"one byte of it", 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> host(c.host_size, 'x');
    host[0] = 7;
    std::vector<uint8_t> out;
    EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, hton("Named", host, &out)) << c.what;
    EXPECT_EQ(1u, out.size()) << c.what;
    std::string text(256, '\0');
    kdr_buffer t{reinterpret_cast<uint8_t*>(&text[0]), 256};
    kdr_buffer h{host.data(), static_cast<int32_t>(host.size())};
    EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, kdr_sprintf(meta("Named"), &t, &h, KDR_VERSION_NEWEST)) << c.what;
  }
}

TEST_F(MetaConvert, WideStringsKeepHostOrder) {
  kdr_entry_def ws = entry("Text", "wstring");
  ws.size = "8";
  ws.sizeinfo = "smallint";
  add_meta(lib(), "Wide", KDR_TYPE_STRUCT, {ws});
  std::vector<uint8_t> host = bytes({0x2D, 0x4E, 0x41, 0, 0, 0, 0xFF, 0xFF});
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Wide", host, &out));
  EXPECT_EQ(bytes({0, 6, 0x2D, 0x4E, 0x41, 0, 0, 0}), out);
  std::vector<uint8_t> back(8, 0xFF);
  ASSERT_EQ(KDR_OK, ntoh("Wide", &back, out));
  EXPECT_EQ(host, back);
  host = bytes({1, 0, 2, 0, 3, 0, 4, 0});  // four characters fill the unit: no room for the NUL
  EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, hton("Wide", host, &out));
  EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, ntoh("Wide", &back, bytes({0, 3, 0x41, 0, 0})));
}

TEST_F(MetaConvert, DefaultsFillEntriesNewerThanTheData) {
  const int32_t def = 0x01020304;
  kdr_entry_def with_default = entry("New", "int");
  with_default.version = "12";
  with_default.default_value = &def;
  with_default.default_len = 4;
  kdr_entry_def zeroed = entry("Zero", "short", "2");
  zeroed.version = "12";
  add_meta(lib(), "Versioned", KDR_TYPE_STRUCT,
           {entry("Ver", "tinyuint"), with_default, zeroed, entry("Tail", "tinyuint")}, "11",
           nullptr, "Ver");
  std::vector<uint8_t> host(10, 0xAB);
  ASSERT_EQ(KDR_OK, ntoh("Versioned", &host, bytes({11, 5})));
  EXPECT_EQ(2, consumed_);
  EXPECT_EQ(bytes({11, 4, 3, 2, 1, 0, 0, 0, 0, 5}), host);
  // At version 12 everything is read.
  ASSERT_EQ(KDR_OK, ntoh("Versioned", &host, bytes({12, 0, 0, 0, 9, 0, 1, 0, 2, 5})));
  EXPECT_EQ(bytes({12, 9, 0, 0, 0, 1, 0, 2, 0, 5}), host);
  // The caller's version caps the data's.
  ASSERT_EQ(KDR_OK, ntoh("Versioned", &host, bytes({12, 5}), 11));
  EXPECT_EQ(4, host[1]);
}

TEST_F(MetaConvert, ElementLengthFieldsPrefixInsideAndInParent) {
  add_meta(lib(), "Item", KDR_TYPE_STRUCT, {entry("Len", "smallint"), entry("V", "tinyuint")});
  kdr_entry_def prefixed = entry("Items", "Item", "2");
  prefixed.sizeinfo = "tinyuint";
  kdr_entry_def inside = entry("One", "Item");
  inside.sizeinfo = "this.Len";
  add_meta(lib(), "Holder", KDR_TYPE_STRUCT, {prefixed, inside});
  std::vector<uint8_t> host = bytes({0, 0, 1, 0, 0, 2, 0, 0, 3});
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Holder", host, &out));
  EXPECT_EQ(bytes({3, 0, 0, 1, 3, 0, 0, 2, 0, 3, 3}), out);
  // A newer writer's elements carry an extra byte: skipped by the length fields.
  std::vector<uint8_t> back(9, 0xCC);
  ASSERT_EQ(KDR_OK, ntoh("Holder", &back, bytes({4, 0, 0, 1, 0x77, 4, 0, 0, 2, 0x77, 0, 4, 3, 0x77})));
  EXPECT_EQ(14, consumed_);
  EXPECT_EQ(1, back[2]);
  EXPECT_EQ(2, back[5]);
  EXPECT_EQ(3, back[8]);

  // A length field in the parent, before the entry it measures.
  add_meta(lib(), "Blob", KDR_TYPE_STRUCT, {entry("A", "tinyuint"), entry("B", "tinyuint")});
  kdr_entry_def measured = entry("Data", "Blob");
  measured.sizeinfo = "Size";
  add_meta(lib(), "Outer", KDR_TYPE_STRUCT, {entry("Size", "int"), measured});
  host = bytes({0, 0, 0, 0, 5, 6});
  ASSERT_EQ(KDR_OK, hton("Outer", host, &out));
  EXPECT_EQ(bytes({0, 0, 0, 2, 5, 6}), out);
  std::vector<uint8_t> back2(6, 0);
  ASSERT_EQ(KDR_OK, ntoh("Outer", &back2, bytes({0, 0, 0, 3, 5, 6, 0x99, 0x42})));
  EXPECT_EQ(7, consumed_);
}

TEST_F(MetaConvert, LengthTooLargeForItsField) {
  add_meta(lib(), "Big", KDR_TYPE_STRUCT, {entry("Len", "tinyuint"), entry("Data", "tinyuint", "300")}, nullptr, "Len");
  std::vector<uint8_t> host(301, 1);
  std::vector<uint8_t> out;
  // Refused rather than cut to the field's width.
  EXPECT_EQ(KDR_ERR_LENGTH_FIELD_TOO_NARROW, hton("Big", host, &out, 512));
  kdr_buffer n{out.data(), 512}, h{host.data(), 301};
  EXPECT_EQ(KDR_ERR_LENGTH_FIELD_TOO_NARROW, kdr_internal::hton_plain_walk(meta("Big"), &n, &h, KDR_VERSION_NEWEST));
}

TEST_F(MetaConvert, NestingDeeperThan32Frames) {
  add_meta(lib(), "L0", KDR_TYPE_STRUCT, {entry("V", "tinyuint")});
  std::vector<std::string> names{"L0"};
  for (int i = 1; i <= 32; ++i) {
    names.push_back("L" + std::to_string(i));
    add_meta(lib(), names[i].c_str(), KDR_TYPE_STRUCT, {entry("In", names[i - 1].c_str())});
  }
  std::vector<uint8_t> host(1, 5), out;
  EXPECT_EQ(KDR_OK, hton("L31", host, &out));  // 32 frames
  EXPECT_EQ(bytes({5}), out);
  EXPECT_EQ(KDR_ERR_TOO_DEEP, hton("L32", host, &out));
  std::vector<uint8_t> back(1);
  EXPECT_EQ(KDR_ERR_TOO_DEEP, ntoh("L32", &back, bytes({5})));
}

TEST_F(MetaConvert, UnionSelectorWithoutMemberAndStructArrays) {
  add_meta(lib(), "P", KDR_TYPE_STRUCT, {entry("X", "short")});
  kdr_entry_def a = entry("A", "P");
  a.id = "1";
  kdr_entry_def b = entry("B", "int");
  b.id = "2";
  add_meta(lib(), "U", KDR_TYPE_UNION, {a, b});
  kdr_entry_def u = entry("Val", "U");
  u.select = "Kind";
  add_meta(lib(), "Tagged", KDR_TYPE_STRUCT, {entry("Kind", "tinyuint"), u, entry("Pts", "P", "3", "Kind")});
  std::vector<uint8_t> host = bytes({2, 1, 2, 3, 4, 0x10, 0, 0x20, 0, 0x30, 0});
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Tagged", host, &out));
  EXPECT_EQ(bytes({2, 4, 3, 2, 1, 0, 0x10, 0, 0x20}), out);
  host[0] = 0;  // no member, no points
  ASSERT_EQ(KDR_OK, hton("Tagged", host, &out));
  EXPECT_EQ(bytes({0}), out);
  host[0] = 4;
  EXPECT_EQ(KDR_ERR_BAD_REFER, hton("Tagged", host, &out));
}

// Arrays of fixed structures take a faster road than single entries: every
// truncation of either buffer must still stop at the same entry, report the
// same lengths and leave the same bytes as the entry-by-entry walk.
// A union entry whose selector has no width still has one byte read: a
// selector placed at the very end of the host data is outside it.
TEST_F(MetaConvert, SelectorOfNoWidthStaysInsideTheHostBuffer) {
  kdr_entry_def a = entry("A", "short");
  a.id = "0";
  add_meta(lib(), "U0", KDR_TYPE_UNION, {a});
  kdr_entry_def u = entry("Val", "U0");
  u.select = "Kind";
  add_meta(lib(), "Sel", KDR_TYPE_STRUCT, {entry("Kind", "tinyuint"), u});
  kdr_entry* val = const_cast<kdr_entry*>(&kdr_meta_entries(meta("Sel"))[1]);
  val->select_width = 0;
  val->select_host_off = 3;
  std::vector<uint8_t> host = bytes({0, 1, 2});  // exactly sized: one byte past is outside
  std::vector<uint8_t> out;
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, hton("Sel", host, &out));
  kdr_plan* plan = nullptr;
  ASSERT_EQ(KDR_OK, kdr_plan_build(meta("Sel"), KDR_VERSION_NEWEST, &plan));
  std::vector<uint8_t> net(16);
  kdr_buffer n{net.data(), 16}, h{host.data(), 3};
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, kdr_plan_hton(plan, &n, &h));
  kdr_plan_free(plan);
}

TEST_F(MetaConvert, StructArraysStopWhereTheBuffersEnd) {
  add_meta(lib(), "Pt", KDR_TYPE_STRUCT, {entry("X", "short"), entry("Y", "int"), entry("Tag", "char", "3")});
  add_meta(lib(), "Pts", KDR_TYPE_STRUCT,
           {entry("N", "short"), entry("P", "Pt", "6", "N"), entry("After", "tinyuint")});
  std::vector<uint8_t> host(2 + 6 * 9 + 1, 0);
  host[0] = 5;  // N, little-endian
  for (int k = 0; k < 5; ++k) {
    uint8_t* p = host.data() + 2 + 9 * k;
    p[0] = uint8_t(0x10 + k);  // X = 0x??1k
    p[1] = 0x01;
    for (int b = 0; b < 4; ++b) p[2 + b] = uint8_t(0x20 + 4 * k + b);
    p[6] = 'a';
    p[7] = uint8_t('b' + k);
    p[8] = 'c';
  }
  host[56] = 0xAB;
  std::vector<uint8_t> full;
  ASSERT_EQ(KDR_OK, hton("Pts", host, &full));
  ASSERT_EQ(48u, full.size());
  EXPECT_EQ(bytes({0, 5, 0x01, 0x10, 0x23, 0x22, 0x21, 0x20, 'a', 'b', 'c'}),
            std::vector<uint8_t>(full.begin(), full.begin() + 11));
  EXPECT_EQ(bytes({0x01, 0x14, 0x33, 0x32, 0x31, 0x30, 'a', 'f', 'c', 0xAB}),
            std::vector<uint8_t>(full.begin() + 38, full.end()));
  // Entry boundaries on the wire: N, then X, Y, Tag of each point, then After.
  std::vector<int32_t> ends = {2};
  for (int k = 0; k < 5; ++k) {
    for (int w : {2, 4, 3}) ends.push_back(ends.back() + w);
  }
  ends.push_back(48);
  auto last_end_within = [&](int32_t n) {
    int32_t best = 0;
    for (int32_t e : ends) best = e <= n ? e : best;
    return best;
  };
  for (int32_t room = 1; room < 48; ++room) {
    std::vector<uint8_t> out;
    EXPECT_EQ(KDR_ERR_NET_NO_SPACE, hton("Pts", host, &out, room)) << room;
    EXPECT_EQ(std::vector<uint8_t>(full.begin(), full.begin() + last_end_within(room)), out) << room;
    std::vector<uint8_t> back(host.size(), 0);
    EXPECT_EQ(KDR_ERR_NET_NO_SPACE, ntoh("Pts", &back, std::vector<uint8_t>(full.begin(), full.begin() + room)))
        << room;
    EXPECT_EQ(last_end_within(room), consumed_) << room;
  }
  // Host data cut short: every point's entries one by one, each needing only
  // its own bytes (host and wire offsets agree here); After needs byte 56.
  for (int32_t size = 1; size < 57; ++size) {
    int32_t written = 0;
    if (size >= 2) written = 2;
    for (int k = 0; k < 5; ++k) {
      for (int32_t end : {4, 8, 11}) written = size >= end + 9 * k ? end + 9 * k : written;
    }
    std::vector<uint8_t> cut(host.begin(), host.begin() + size), out;
    EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, hton("Pts", cut, &out)) << size;
    EXPECT_EQ(std::vector<uint8_t>(full.begin(), full.begin() + written), out) << size;
    std::vector<uint8_t> back(static_cast<size_t>(size), 0);
    EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, ntoh("Pts", &back, full)) << size;
    EXPECT_EQ(written, consumed_) << size;
    EXPECT_EQ(std::vector<uint8_t>(host.begin(), host.begin() + written),
              std::vector<uint8_t>(back.begin(), back.begin() + written))
        << size;
  }
  std::vector<uint8_t> back(host.size(), 0xEE);
  ASSERT_EQ(KDR_OK, ntoh("Pts", &back, full));
  EXPECT_EQ(48, consumed_);
  EXPECT_EQ(std::vector<uint8_t>(host.begin(), host.begin() + 47),
            std::vector<uint8_t>(back.begin(), back.begin() + 47));
  EXPECT_EQ(0xAB, back[56]);
}

TEST_F(MetaConvert, EntryVariants) {
  add_meta(lib(), "P", KDR_TYPE_STRUCT, {entry("X", "short"), entry("Y", "short")});
  kdr_entry_def un = entry("Un", "int");
  un.id = "1";
  add_meta(lib(), "U", KDR_TYPE_UNION, {un});
  kdr_entry_def sel = entry("Sel", "U");
  sel.select = "N";
  add_meta(lib(), "Shape", KDR_TYPE_STRUCT, {entry("N", "int"), entry("Pts", "P", "2"), sel});
  const kdr_meta* shape = meta("Shape");
  std::vector<uint8_t> host = bytes({1, 0, 2, 0, 3, 0, 4, 0});
  std::vector<uint8_t> out(16);
  kdr_buffer n{out.data(), 16};
  kdr_buffer h{host.data(), 8};
  ASSERT_EQ(KDR_OK, kdr_entry_hton(shape, 1, &n, &h, KDR_VERSION_NEWEST));
  EXPECT_EQ(8, n.len);
  EXPECT_EQ(8, h.len);
  EXPECT_EQ(bytes({0, 1, 0, 2, 0, 3, 0, 4}), std::vector<uint8_t>(out.begin(), out.begin() + 8));
  std::vector<uint8_t> back(8, 0);
  kdr_buffer bn{out.data(), 8};
  kdr_buffer bh{back.data(), 8};
  ASSERT_EQ(KDR_OK, kdr_entry_ntoh(shape, 1, &bh, &bn, KDR_VERSION_NEWEST));
  EXPECT_EQ(host, back);
  int32_t value = 0x01020304;
  kdr_buffer vh{reinterpret_cast<uint8_t*>(&value), 4};
  n = {out.data(), 16};
  ASSERT_EQ(KDR_OK, kdr_entry_hton(shape, 0, &n, &vh, KDR_VERSION_NEWEST));
  EXPECT_EQ(bytes({1, 2, 3, 4}), std::vector<uint8_t>(out.begin(), out.begin() + 4));
  EXPECT_EQ(KDR_ERR_BAD_META_TYPE, kdr_entry_hton(shape, 2, &n, &vh, KDR_VERSION_NEWEST));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_entry_hton(shape, 3, &n, &vh, KDR_VERSION_NEWEST));
}

// ---- the shortcuts (plain runs, element batches, unions opened in place)
// and compiled plans against the entry-by-entry walk: same code, lengths and
// bytes ----

using kdr_test::expect_same;
using kdr_test::Outcome;

// The converter under test: the walk with its shortcuts (plan null), a
// compiled plan of the same meta and version, or the plain walk.
struct Way {
  bool shortcuts;
  const kdr_plan* plan;
};
constexpr Way kPlainWalk{false, nullptr};
constexpr Way kShortcuts{true, nullptr};

Outcome run_hton(Way way, const kdr_meta* m, const std::vector<uint8_t>& host, int32_t room, int32_t version) {
  Outcome o{0, room, static_cast<int32_t>(host.size()), std::vector<uint8_t>(static_cast<size_t>(room), 0xEE), host};
  kdr_buffer n{o.net.data(), o.net_len};
  kdr_buffer h{o.host.data(), o.host_len};
  if (way.plan) {
    o.rc = kdr_plan_hton(way.plan, &n, &h);
  } else {
    o.rc = way.shortcuts ? kdr_hton(m, &n, &h, version) : kdr_internal::hton_plain_walk(m, &n, &h, version);
  }
  o.net_len = n.len;
  o.host_len = h.len;
  return o;
}

Outcome run_ntoh(Way way, const kdr_meta* m, const std::vector<uint8_t>& net, int32_t room, int32_t version) {
  Outcome o{0, static_cast<int32_t>(net.size()), room, net, std::vector<uint8_t>(static_cast<size_t>(room), 0xEE)};
  kdr_buffer n{o.net.data(), o.net_len};
  kdr_buffer h{o.host.data(), o.host_len};
  if (way.plan) {
    o.rc = kdr_plan_ntoh(way.plan, &h, &n);
  } else {
    o.rc = way.shortcuts ? kdr_ntoh(m, &h, &n, version) : kdr_internal::ntoh_plain_walk(m, &h, &n, version);
  }
  o.net_len = n.len;
  o.host_len = h.len;
  return o;
}

// Plans of one meta, one per version, built on first use.
class Plans {
 public:
  explicit Plans(const kdr_meta* m) : meta_(m) {}
  ~Plans() {
    for (auto& p : plans_) kdr_plan_free(p.second);
  }
  const kdr_plan* at(int32_t version) {
    for (auto& p : plans_) {
      if (p.first == version) return p.second;
    }
    kdr_plan* plan = nullptr;
    EXPECT_EQ(KDR_OK, kdr_plan_build(meta_, version, &plan));
    plans_.emplace_back(version, plan);
    return plan;
  }

 private:
  const kdr_meta* meta_;
  std::vector<std::pair<int32_t, kdr_plan*>> plans_;
};

// Both fast ways against the plain walk.
template <typename Run, typename In>
void expect_ways_agree(Run run, const kdr_plan* plan, const kdr_meta* m, const In& in, int32_t room,
                       int32_t version, const std::string& what);

template <typename Run, typename In>
void expect_ways_agree(Run run, const kdr_plan* plan, const kdr_meta* m, const In& in, int32_t room,
                       int32_t version, const std::string& what) {
  const Outcome plain = run(kPlainWalk, m, in, room, version);
  expect_same(run(kShortcuts, m, in, room, version), plain, what);
  expect_same(run(Way{true, plan}, m, in, room, version), plain, what + " (plan)");
}

// Host bytes mostly small, so counts, selectors and versions stay in range
// often enough to reach the deep entries; now and then anything.
std::vector<uint8_t> random_host(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  const int mode = static_cast<int>(rng() % 3);
  for (auto& b : v) b = static_cast<uint8_t>(mode == 0 ? rng() : (rng() % 4 == 0 ? rng() : rng() % (mode == 1 ? 3 : 12)));
  return v;
}

// Every meta of the image: random host data packed at every version, cut
// host and net buffers, then the packed bytes unpacked whole and cut short,
// and random network bytes unpacked; the shortcuts and the plan of the meta
// at that version must match the plain walk in each case.
void check_every_meta(const kdr_metalib* lib, uint32_t seed, int rounds) {
  std::mt19937 rng(seed);
  const int32_t versions[] = {KDR_VERSION_NEWEST, 9, 10, 11, 12};
  for (int32_t idx = 0; idx < lib->cur_metas; ++idx) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, idx);
    ASSERT_NE(nullptr, m);
    Plans plans(m);
    const size_t size = static_cast<size_t>(std::max(m->host_unit, 1));
    for (int round = 0; round < rounds; ++round) {
      const int32_t version = round < 4 ? KDR_VERSION_NEWEST : versions[round % 5];
      const kdr_plan* plan = plans.at(version);
      const std::string what = std::string(m->name) + " v" + std::to_string(version) + " #" + std::to_string(round);
      // The first rounds fill every byte with 0, 1, 2 or 3: every selector
      // and count the same, so the deepest members are reached too.
      std::vector<uint8_t> host = round < 4 ? std::vector<uint8_t>(size, static_cast<uint8_t>(round))
                                            : random_host(rng, size + (round % 4 == 0 ? 16 : 0));
      if (round >= 4 && round % 3 == 1) host.resize(rng() % host.size() + 1);
      const int32_t room = round >= 4 && round % 3 == 2 ? static_cast<int32_t>(rng() % 64 + 1) : 8192;
      expect_ways_agree(run_hton, plan, m, host, room, version, what + " hton");
      const Outcome packed = run_hton(kPlainWalk, m, host, room, version);
      if (packed.rc == KDR_OK && packed.net_len > 0) {
        const std::vector<uint8_t> wire(packed.net.begin(), packed.net.begin() + packed.net_len);
        const int32_t host_room = static_cast<int32_t>(size);
        expect_ways_agree(run_ntoh, plan, m, wire, host_room, version, what + " ntoh");
        for (size_t cut = 1; cut < wire.size(); cut += 1 + wire.size() / 24) {
          const std::vector<uint8_t> part(wire.begin(), wire.begin() + static_cast<long>(cut));
          expect_ways_agree(run_ntoh, plan, m, part, host_room, version, what + " ntoh cut " + std::to_string(cut));
        }
        const int32_t small = static_cast<int32_t>(rng() % size + 1);
        expect_ways_agree(run_ntoh, plan, m, wire, small, version, what + " ntoh host " + std::to_string(small));
      }
      const std::vector<uint8_t> noise =
          round < 4 ? std::vector<uint8_t>(64, static_cast<uint8_t>(round)) : random_host(rng, rng() % 160 + 1);
      const int32_t host_room = static_cast<int32_t>(size);
      expect_ways_agree(run_ntoh, plan, m, noise, host_room, version, what + " ntoh noise");
      if (::testing::Test::HasFailure()) return;  // one case is enough to see
    }
  }
}

TEST(ShortcutsMatchTheWalk, SessionMetas) {
  kdr_test::Image img = kdr_test::make_session_lib();
  check_every_meta(img.lib(), 7, 300);
}

// Heads of every command with every signature type around the members'
// IDs (the signature-request head is the case the shortcuts and plans are
// for): every net room and every cut of the packed bytes.
TEST_F(SessionConvert, ShortcutsMatchTheWalkOnEveryHead) {
  for (int32_t version : {KDR_VERSION_NEWEST, 10, 11}) {
    Plans plans(head_meta_);
    const kdr_plan* plan = plans.at(version);
    for (int cmd = 0; cmd <= 10; ++cmd) {
      for (int32_t type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 256}) {
        head_.base.cmd = static_cast<uint8_t>(cmd);
        std::memset(head_.ext, 0, sizeof head_.ext);
        head_.ext[0] = 5;  // small counts wherever a member has one here
        head_.ext[2] = 5;
        std::memcpy(head_.ext + 4, &type, 4);
        head_.ext[12] = 40;
        head_.ext[13 + 128] = 20;
        std::vector<uint8_t> host(reinterpret_cast<uint8_t*>(&head_),
                                  reinterpret_cast<uint8_t*>(&head_) + sizeof head_);
        const std::string what =
            "cmd " + std::to_string(cmd) + " type " + std::to_string(type) + " v" + std::to_string(version);
        const Outcome packed = run_hton(kPlainWalk, head_meta_, host, 1024, version);
        expect_ways_agree(run_hton, plan, head_meta_, host, 1024, version, what);
        for (int32_t room = 1; room <= packed.net_len; ++room) {
          expect_ways_agree(run_hton, plan, head_meta_, host, room, version, what + " room " + std::to_string(room));
        }
        const std::vector<uint8_t> wire(packed.net.begin(), packed.net.begin() + packed.net_len);
        for (size_t cut = 1; cut <= wire.size(); ++cut) {
          const std::vector<uint8_t> part(wire.begin(), wire.begin() + static_cast<long>(cut));
          expect_ways_agree(run_ntoh, plan, head_meta_, part, sizeof(Head), version,
                            what + " cut " + std::to_string(cut));
        }
        if (HasFailure()) return;
      }
    }
  }
}

// Metas built for the shortcuts' edges: arrays of plain structures (with and
// without counts, lengths and versions), byte runs counted by a refer inside
// them, unions of structures opened in place down to the depth limit, and
// the entries no shortcut takes (strings, defaults, indicators, skipped).
TEST_F(MetaConvert, ShortcutsMatchTheWalk) {
  img_ = kdr_test::make_empty(64, 11);
  add_meta(lib(), "Cell", KDR_TYPE_STRUCT,
           {entry("A", "short"), entry("B", "tinyuint"), entry("C", "int"), entry("T", "char", "3")});
  kdr_entry_def newer = entry("New", "int");
  newer.version = "11";
  add_meta(lib(), "VCell", KDR_TYPE_STRUCT, {entry("A", "int"), newer}, "10");
  add_meta(lib(), "RCell", KDR_TYPE_STRUCT,
           {entry("N", "tinyuint"), entry("D", "char", "6", "N"), entry("Z", "short")});
  add_meta(lib(), "LCell", KDR_TYPE_STRUCT, {entry("Len", "tinyuint"), entry("V", "int")}, nullptr, "Len");
  kdr_entry_def skipped = entry("S", "short");
  skipped.extra_flags = KDR_ENTRY_SKIPPED;
  add_meta(lib(), "SCell", KDR_TYPE_STRUCT, {entry("A", "short"), skipped, entry("B", "short")});
  static const uint8_t def[2] = {0x5A, 0xA5};
  kdr_entry_def defaulted = entry("D", "short");
  defaulted.version = "11";
  defaulted.default_value = def;
  defaulted.default_len = 2;
  kdr_entry_def name = entry("Name", "string");
  name.size = "8";
  name.sizeinfo = "tinyuint";
  add_meta(lib(), "Mixed", KDR_TYPE_STRUCT, {entry("Ver", "tinyuint"), entry("A", "int"), defaulted, name}, "10",
           nullptr, "Ver");

  kdr_entry_def m1 = entry("One", "Cell");
  m1.id = "1";
  kdr_entry_def m2 = entry("Two", "RCell", "2");
  m2.id = "2";
  kdr_entry_def m3 = entry("Three", "int");
  m3.id = "3";
  kdr_entry_def m4 = entry("Four", "LCell");
  m4.id = "4";
  m4.sizeinfo = "tinyuint";
  add_meta(lib(), "Pick", KDR_TYPE_UNION, {m1, m2, m3, m4});
  kdr_entry_def pick = entry("P", "Pick");
  pick.select = "K";
  kdr_entry_def picks = entry("Ps", "Pick", "2");
  picks.select = "K";
  kdr_entry_def prefixed = entry("Pf", "Pick");
  prefixed.select = "K";
  prefixed.sizeinfo = "short";
  add_meta(lib(), "Arrays", 1,
           {entry("K", "tinyuint"), entry("N", "tinyuint"), entry("Cs", "Cell", "5", "N"), entry("Vs", "VCell", "4"),
            entry("Rs", "RCell", "3", "N"), entry("Ls", "LCell", "3"), entry("Ss", "SCell", "2", "N"),
            entry("Ms", "Mixed", "2"), pick, picks, prefixed, entry("Tail", "short")});

  // Unions of structures nested past the depth limit.
  add_meta(lib(), "D0", KDR_TYPE_STRUCT, {entry("K", "tinyuint"), entry("V", "short")});
  std::vector<std::string> names{"D0"};
  for (int i = 1; i <= 17; ++i) {
    const std::string u = "DU" + std::to_string(i), s = "D" + std::to_string(i);
    kdr_entry_def in = entry("In", names.back().c_str());
    in.id = "1";
    kdr_entry_def other = entry("Other", "int");
    other.id = "2";
    add_meta(lib(), u.c_str(), KDR_TYPE_UNION, {in, other});
    kdr_entry_def sel = entry("U", u.c_str());
    sel.select = "K";
    add_meta(lib(), s.c_str(), KDR_TYPE_STRUCT, {entry("K", "tinyuint"), sel});
    names.push_back(s);
  }
  check_every_meta(lib(), 11, 400);
}

// Between the elements of a structure array only the network position is
// checked: each entry that takes part checks its own host room, so the last
// element needs no room for entries this version leaves out.
TEST_F(MetaConvert, ElementsNeedHostRoomOnlyForTheEntriesThatTakePart) {
  kdr_entry_def b = entry("b", "int");
  b.version = "2";
  add_meta(lib(), "S", KDR_TYPE_STRUCT, {entry("a", "int"), b}, "1");
  add_meta(lib(), "T", KDR_TYPE_STRUCT, {entry("n", "int"), entry("arr", "S", "2")}, "1");
  // n = 2, then a0 = 7, b0 = 70, a1 = 8, b1 = 80 in host order.
  std::vector<uint8_t> host = bytes({2, 0, 0, 0, 7, 0, 0, 0, 70, 0, 0, 0, 8, 0, 0, 0, 80, 0, 0, 0});
  struct Case {
    int32_t version;
    size_t host_size;
    int rc;
    std::vector<uint8_t> net;
    const char* text;  // kdr_sprintf's, when it gives KDR_OK
  };
  const Case cases[] = {
      {1, 16, KDR_OK, bytes({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8}),
       "[T version=\"1\"]:\n    n=2 \n    [arr]\n        a=7 \n    [arr]\n        a=8 \n"},
      {1, 12, KDR_ERR_HOST_NO_SPACE, bytes({0, 0, 0, 2, 0, 0, 0, 7}), nullptr},
      {2, 16, KDR_ERR_HOST_NO_SPACE, bytes({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 70, 0, 0, 0, 8}), nullptr},
      {2, 20, KDR_OK, bytes({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 70, 0, 0, 0, 8, 0, 0, 0, 80}), nullptr},
  };
  Plans plans(meta("T"));
  for (const Case& c : cases) {
    const std::string what = "v" + std::to_string(c.version) + " host " + std::to_string(c.host_size);
    std::vector<uint8_t> cut(host.begin(), host.begin() + static_cast<long>(c.host_size)), out;
    EXPECT_EQ(c.rc, hton("T", cut, &out, 256, c.version)) << what;
    EXPECT_EQ(c.net, out) << what;
    expect_ways_agree(run_hton, plans.at(c.version), meta("T"), cut, 256, c.version, what);
    std::string text(512, '\0');
    kdr_buffer t{reinterpret_cast<uint8_t*>(&text[0]), 512};
    kdr_buffer h{cut.data(), static_cast<int32_t>(cut.size())};
    EXPECT_EQ(c.rc, kdr_sprintf(meta("T"), &t, &h, c.version)) << what;
    if (c.text) EXPECT_EQ(c.text, text.substr(0, static_cast<size_t>(t.len))) << what;
  }
  // Unpacking fills the left-out b of each element with zeros: into 16
  // bytes the second element's a arrives, then its b finds no room.
  const std::vector<uint8_t> wire = bytes({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8});
  std::vector<uint8_t> back(16, 0xEE);
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, ntoh("T", &back, wire, 1));
  EXPECT_EQ(12, consumed_);
  EXPECT_EQ(bytes({2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}), back);
  back.assign(20, 0xEE);
  EXPECT_EQ(KDR_OK, ntoh("T", &back, wire, 1));
  EXPECT_EQ(bytes({2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}), back);
  for (size_t room : {size_t{16}, size_t{20}}) {
    expect_ways_agree(run_ntoh, plans.at(1), meta("T"), wire, static_cast<int32_t>(room), 1,
                      "ntoh host " + std::to_string(room));
  }
}

// Elements past the end of the host data whose entries all stay out of this
// version touch neither buffer: a huge count of them ends at once. The text
// output stops at the first element that starts past the host data.
TEST_F(MetaConvert, ElementsPastTheHostDataWithNothingToConvert) {
  kdr_entry_def later = entry("c", "int");
  later.version = "2";
  add_meta(lib(), "Late", KDR_TYPE_STRUCT, {later}, "1");
  add_meta(lib(), "Open", KDR_TYPE_STRUCT, {entry("n", "int"), entry("arr", "Late", "0", "n")}, "1");
  std::vector<uint8_t> host = bytes({0xFF, 0xFF, 0xFF, 0x7F}), out;
  EXPECT_EQ(KDR_OK, hton("Open", host, &out, 256, 1));
  EXPECT_EQ(bytes({0x7F, 0xFF, 0xFF, 0xFF}), out);
  Plans plans(meta("Open"));
  expect_ways_agree(run_hton, plans.at(1), meta("Open"), host, 256, 1, "open array");
  std::string text(512, '\0');
  kdr_buffer t{reinterpret_cast<uint8_t*>(&text[0]), 512};
  kdr_buffer h{host.data(), 4};
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, kdr_sprintf(meta("Open"), &t, &h, 1));
  EXPECT_EQ("[Open version=\"1\"]:\n    n=2147483647 \n    [arr]\n", text.substr(0, static_cast<size_t>(t.len)));
}

// Entries flagged pointer: the structure holds the address of the values,
// which are converted where it points, both ways and in the text output;
// a null address is an error of its own.
TEST_F(MetaConvert, PointerEntries) {
  kdr_entry_def p = entry("P", "int", "2");
  p.extra_flags = KDR_ENTRY_POINTER;
  kdr_entry_def q = entry("Q", "short", "4", "B");
  q.extra_flags = KDR_ENTRY_POINTER;
  kdr_entry_def late = entry("L", "short");
  late.extra_flags = KDR_ENTRY_POINTER;
  late.version = "12";
  add_meta(lib(), "Ptrs", KDR_TYPE_STRUCT, {entry("A", "short"), p, entry("B", "tinyuint"), q, late});
  constexpr size_t kPtr = sizeof(void*);
  const kdr_meta* m = meta("Ptrs");
  ASSERT_EQ(static_cast<int32_t>(2 + kPtr + 1 + kPtr + kPtr), m->host_unit);
  int32_t ints[2] = {0x01020304, 0x05060708};
  int16_t shorts[4] = {0x0A0B, 0x0C0D, 0x7777, 0x7777};
  int16_t later = 0x5555;
  std::vector<uint8_t> host(static_cast<size_t>(m->host_unit), 0);
  auto set_ptr = [&](size_t at, void* v) { std::memcpy(&host[at], &v, kPtr); };
  host[0] = 0x34;
  host[1] = 0x12;
  set_ptr(2, ints);
  host[2 + kPtr] = 2;
  set_ptr(3 + kPtr, shorts);
  set_ptr(3 + 2 * kPtr, &later);
  std::vector<uint8_t> out;
  ASSERT_EQ(KDR_OK, hton("Ptrs", host, &out));
  const std::vector<uint8_t> wire = bytes({0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0x0A, 0x0B, 0x0C, 0x0D, 0x55, 0x55});
  EXPECT_EQ(wire, out);
  Plans plans(m);
  for (int32_t v : {KDR_VERSION_NEWEST, 11}) {
    expect_ways_agree(run_hton, plans.at(v), m, host, 256, v, "pointer entries v" + std::to_string(v));
  }

  // Unpacking writes where the caller's addresses point; an entry newer
  // than the data gets zeros there, its address stays.
  int32_t ints_back[2] = {0, 0};
  int16_t shorts_back[4] = {0, 0, 0x6666, 0x6666};
  int16_t later_back = 0x4444;
  std::vector<uint8_t> back(host);
  void* addrs[3] = {ints_back, shorts_back, &later_back};
  std::memcpy(&back[2], &addrs[0], kPtr);
  std::memcpy(&back[3 + kPtr], &addrs[1], kPtr);
  std::memcpy(&back[3 + 2 * kPtr], &addrs[2], kPtr);
  back[0] = back[1] = back[2 + kPtr] = 0;
  ASSERT_EQ(KDR_OK, ntoh("Ptrs", &back, std::vector<uint8_t>(wire.begin(), wire.end() - 2), 11));
  EXPECT_EQ(15, consumed_);
  EXPECT_EQ(0x1234, back[0] | back[1] << 8);
  EXPECT_EQ(ints[0], ints_back[0]);
  EXPECT_EQ(ints[1], ints_back[1]);
  EXPECT_EQ(2, back[2 + kPtr]);
  EXPECT_EQ(0x0A0B, shorts_back[0]);
  EXPECT_EQ(0x0C0D, shorts_back[1]);
  EXPECT_EQ(0x6666, shorts_back[2]);  // beyond the count: untouched
  EXPECT_EQ(0, later_back);
  void* kept = nullptr;
  std::memcpy(&kept, &back[3 + 2 * kPtr], kPtr);
  EXPECT_EQ(static_cast<void*>(&later_back), kept);

  std::string text(512, '\0');
  kdr_buffer t{reinterpret_cast<uint8_t*>(&text[0]), 512};
  kdr_buffer h{host.data(), static_cast<int32_t>(host.size())};
  ASSERT_EQ(KDR_OK, kdr_sprintf(m, &t, &h, KDR_VERSION_NEWEST));
  EXPECT_EQ("[Ptrs version=\"12\"]:\n    A=4660 \n    P[2]=16909060 84281096 \n    B=0x2 \n    Q[2]=2571 3085 \n"
            "    L=21845 \n",
            text.substr(0, static_cast<size_t>(t.len)));

  // A null address, or a host field cut short, in each direction.
  struct Case {
    const char* what;
    size_t field;  // host offset of the address to null, or of the cut
    bool cut;
    int rc;
  };
  const Case cases[] = {
      {"P null", 2, false, KDR_ERR_NULL_POINTER},
      {"Q null", 3 + kPtr, false, KDR_ERR_NULL_POINTER},
      {"P cut", 2 + kPtr - 1, true, KDR_ERR_HOST_NO_SPACE},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad(host);
    if (c.cut) {
      bad.resize(c.field);
    } else {
      std::memset(&bad[c.field], 0, kPtr);
    }
    EXPECT_EQ(c.rc, hton("Ptrs", bad, &out)) << c.what;
    std::vector<uint8_t> into(bad);
    EXPECT_EQ(c.rc, ntoh("Ptrs", &into, wire)) << c.what;
    kdr_buffer bt{reinterpret_cast<uint8_t*>(&text[0]), 512};
    kdr_buffer bh{bad.data(), static_cast<int32_t>(bad.size())};
    EXPECT_EQ(c.rc, kdr_sprintf(m, &bt, &bh, KDR_VERSION_NEWEST)) << c.what;
  }

  // Only numbers can lie behind an address.
  for (const char* type : {"string", "Ptrs"}) {
    kdr_entry_def bad = entry("X", type);
    bad.size = "8";
    bad.extra_flags = KDR_ENTRY_POINTER;
    kdr_meta_def def{};
    def.name = "NoPtr";
    def.type_id = KDR_TYPE_STRUCT;
    def.entries = &bad;
    def.entry_count = 1;
    EXPECT_EQ(KDR_ERR_ENTRY_BAD_TYPE, kdr_add_meta(lib(), &def)) << type;
  }
}

}  // namespace
