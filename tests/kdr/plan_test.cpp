// Compiled conversion plans: building them, what their own steps cover, and
// what they hand to the generic walk (the results never differ from it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kdr_test/test_metalib.h"
#include "kdr_test/test_plan.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "net_plan.h"

using kdr_test::add_meta;
using kdr_test::entry;
using kdr_test::Plan;

namespace {

struct Result {
  int rc;
  int32_t net_len, host_len;
  std::vector<uint8_t> net, host;
  bool operator==(const Result& o) const {
    return rc == o.rc && net_len == o.net_len && host_len == o.host_len && net == o.net && host == o.host;
  }
};

Result pack(const kdr_plan* plan, const kdr_meta* m, int32_t version, std::vector<uint8_t> host, int32_t room) {
  Result r{0, room, static_cast<int32_t>(host.size()), std::vector<uint8_t>(static_cast<size_t>(room), 0xEE), host};
  kdr_buffer n{r.net.data(), r.net_len}, h{r.host.data(), r.host_len};
  r.rc = plan ? kdr_plan_hton(plan, &n, &h) : kdr_hton(m, &n, &h, version);
  r.net_len = n.len;
  r.host_len = h.len;
  return r;
}

Result unpack(const kdr_plan* plan, const kdr_meta* m, int32_t version, std::vector<uint8_t> net, int32_t room) {
  Result r{0, static_cast<int32_t>(net.size()), room, net, std::vector<uint8_t>(static_cast<size_t>(room), 0xEE)};
  kdr_buffer n{r.net.data(), r.net_len}, h{r.host.data(), r.host_len};
  r.rc = plan ? kdr_plan_ntoh(plan, &h, &n) : kdr_ntoh(m, &h, &n, version);
  r.net_len = n.len;
  r.host_len = h.len;
  return r;
}

// A TPDUHead in host form: the base, then the extension bytes.
std::vector<uint8_t> head(uint8_t version, uint8_t cmd, std::initializer_list<std::pair<int, int32_t>> ints = {},
                          std::initializer_list<std::pair<int, uint8_t>> bytes = {}) {
  std::vector<uint8_t> h(278, 0);
  h[0] = 85;
  h[1] = version;
  h[2] = cmd;
  for (const auto& i : ints) std::memcpy(&h[static_cast<size_t>(i.first)], &i.second, 4);
  for (const auto& b : bytes) h[static_cast<size_t>(b.first)] = b.second;
  return h;
}

class SessionPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    img_ = kdr_test::make_session_lib();
    head_ = kdr_get_meta_by_name(img_.lib(), "TPDUHead");
    ASSERT_NE(nullptr, head_);
  }
  kdr_test::Image img_;
  const kdr_meta* head_ = nullptr;
};

TEST_F(SessionPlan, BuildAndArguments) {
  kdr_plan* plan = reinterpret_cast<kdr_plan*>(&img_);  // must stay untouched
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_build(nullptr, 11, &plan));
  EXPECT_EQ(reinterpret_cast<kdr_plan*>(&img_), plan);
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_build(head_, 11, nullptr));
  Plan p(head_, 11);
  ASSERT_NE(nullptr, p.p);
  EXPECT_EQ(head_, kdr_plan_meta(p.p));
  EXPECT_EQ(11, kdr_plan_version(p.p));
  EXPECT_EQ(nullptr, kdr_plan_meta(nullptr));
  EXPECT_EQ(0, kdr_plan_version(nullptr));
  kdr_plan_free(nullptr);

  std::vector<uint8_t> host = head(11, 0), net(64);
  kdr_buffer n{net.data(), 64}, h{host.data(), 278};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_hton(nullptr, &n, &h));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_ntoh(nullptr, &h, &n));
  // Bad buffers get the walk's own answer.
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_hton(p.p, nullptr, &h));
  kdr_buffer empty{net.data(), 0};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_plan_ntoh(p.p, &h, &empty));
}

// The heads the session sends and receives at version 11 run on the plan's
// own steps, and give the walk's bytes.
TEST_F(SessionPlan, HeadsRunOnTheStepsAlone) {
  Plan p(head_, 11);
  struct Case {
    const char* what;
    std::vector<uint8_t> host;
    int32_t net_len;
  };
  const Case cases[] = {
      {"data packet", head(11, 0, {{5, 100}}), 9},
      {"signature request, 0x82", head(11, 3, {{9, 3}, {13, 1}, {17, 7}}, {{21, 64}, {150, 32}}), 9 + 8 + 4 + 1 + 64 + 1 + 32},
      {"signature request, 0xDE", head(11, 3, {{9, 3}, {13, 3}, {17, 7}}, {{21, 200}}), 9 + 8 + 4 + 1 + 200},
      {"signature request, no signature", head(11, 3, {{9, 3}, {13, 9}}), 17},
      {"handshake answer", head(11, 9, {}, {{9, 32}}), 9 + 1 + 32},
      {"queue information", head(11, 2, {{9, 5}, {13, 50}}), 17},
      {"reconnect", head(11, 6, {{21, 24}}), 9 + 16 + 24},
      {"unknown command", head(11, 200), 9},
  };
  for (const Case& c : cases) {
    const Result walk = pack(nullptr, head_, 11, c.host, 512);
    ASSERT_EQ(KDR_OK, walk.rc) << c.what;
    EXPECT_EQ(c.net_len, walk.net_len) << c.what;
    EXPECT_EQ(walk.net_len, walk.net[3]) << c.what;  // HeadLen
    Result steps = walk;
    std::fill(steps.net.begin(), steps.net.end(), 0xEE);
    kdr_buffer n{steps.net.data(), 512}, h{steps.host.data(), 278};
    ASSERT_TRUE(kdr_internal::plan_try_hton(p.p, &n, &h)) << c.what;
    EXPECT_EQ(walk.net_len, n.len) << c.what;
    EXPECT_EQ(walk.host_len, h.len) << c.what;
    EXPECT_EQ(walk.net, steps.net) << c.what;

    const std::vector<uint8_t> wire(walk.net.begin(), walk.net.begin() + walk.net_len);
    const Result back = unpack(nullptr, head_, 11, wire, 278);
    ASSERT_EQ(KDR_OK, back.rc) << c.what;
    std::vector<uint8_t> host(278, 0xEE), in = wire;
    kdr_buffer bn{in.data(), static_cast<int32_t>(in.size())}, bh{host.data(), 278};
    ASSERT_TRUE(kdr_internal::plan_try_ntoh(p.p, &bh, &bn)) << c.what;
    EXPECT_EQ(back.net_len, bn.len) << c.what;
    EXPECT_EQ(back.host_len, bh.len) << c.what;
    EXPECT_EQ(back.host, host) << c.what;
  }
}

// Data whose version indicator cuts entries the plan holds, errors and
// versions the plan cannot serve all end in the walk, with its results.
TEST_F(SessionPlan, WhatTheStepsLeaveToTheWalk) {
  Plan p11(head_, 11);
  const std::vector<uint8_t> old = head(10, 0, {{5, 7}}, {{4, 4}});
  std::vector<uint8_t> net(64), host = old;
  kdr_buffer n{net.data(), 64}, h{host.data(), 278};
  EXPECT_FALSE(kdr_internal::plan_try_hton(p11.p, &n, &h));
  const Result walk = pack(nullptr, head_, 11, old, 64);
  EXPECT_EQ(KDR_OK, walk.rc);
  EXPECT_EQ(8, walk.net_len);  // no EncHeadLen in version 10
  EXPECT_TRUE(walk == pack(p11.p, head_, 11, old, 64));
  const std::vector<uint8_t> wire(walk.net.begin(), walk.net.begin() + 8);
  EXPECT_TRUE(unpack(nullptr, head_, 11, wire, 278) == unpack(p11.p, head_, 11, wire, 278));

  // A count above its bound, a net buffer too small, a version below the
  // head's base version, a union as the root.
  const std::vector<uint8_t> syn = head(11, 8, {}, {{9, 129}});
  EXPECT_EQ(KDR_ERR_BAD_REFER, pack(p11.p, head_, 11, syn, 512).rc);
  EXPECT_TRUE(pack(nullptr, head_, 11, syn, 512) == pack(p11.p, head_, 11, syn, 512));
  const std::vector<uint8_t> auth = head(11, 3, {{13, 1}}, {{21, 64}, {150, 32}});
  for (int32_t room : {1, 9, 16, 17, 40, 118}) {
    EXPECT_TRUE(pack(nullptr, head_, 11, auth, room) == pack(p11.p, head_, 11, auth, room)) << room;
  }
  Plan p9(head_, 9);
  const Result cut = pack(p9.p, head_, 9, auth, 512);
  EXPECT_EQ(KDR_ERR_CUT_VERSION, cut.rc);
  EXPECT_EQ(0, cut.net_len);
  EXPECT_EQ(0, cut.host_len);
  Plan ext(kdr_get_meta_by_name(img_.lib(), "TPDUExt"), 11);
  EXPECT_EQ(KDR_ERR_BAD_ARG, pack(ext.p, nullptr, 11, auth, 512).rc);
}

// Version 0 is the newest; a plan of 0 and one of 11 agree on the head.
TEST_F(SessionPlan, VersionZeroIsTheNewest) {
  Plan p0(head_, 0), p11(head_, 11);
  const std::vector<uint8_t> auth = head(11, 3, {{9, 3}, {13, 2}}, {{21, 10}, {150, 5}});
  const Result a = pack(p0.p, head_, 0, auth, 256), b = pack(p11.p, head_, 11, auth, 256);
  EXPECT_EQ(KDR_OK, a.rc);
  EXPECT_TRUE(a == b);
}

// A meta whose plan would be huge (unions of unions, each member a copy of
// the level below) and deeper than the frame limit: the build stays small
// and fast, and the results are the walk's.
TEST(PlanLimits, HugeAndDeepMetas) {
  kdr_test::Image img = kdr_test::make_empty(64, 11);
  kdr_metalib* lib = img.lib();
  add_meta(lib, "L0", KDR_TYPE_STRUCT, {entry("K", "tinyuint"), entry("V", "short")});
  std::string below = "L0";
  for (int i = 1; i <= 20; ++i) {
    const std::string u = "U" + std::to_string(i), s = "L" + std::to_string(i);
    kdr_entry_def a = entry("A", below.c_str()), b = entry("B", below.c_str());
    a.id = "0";
    b.id = "1";
    add_meta(lib, u.c_str(), KDR_TYPE_UNION, {a, b});
    kdr_entry_def sel = entry("U", u.c_str());
    sel.select = "K";
    add_meta(lib, s.c_str(), KDR_TYPE_STRUCT, {entry("K", "tinyuint"), sel});
    below = s;
  }
  const kdr_meta* top = kdr_get_meta_by_name(lib, below.c_str());
  ASSERT_NE(nullptr, top);
  Plan p(top, KDR_VERSION_NEWEST);
  ASSERT_NE(nullptr, p.p);
  EXPECT_LE(p.p->steps.size(), size_t{1} << 16);
  for (uint8_t k : {0, 1, 2}) {
    const std::vector<uint8_t> host(static_cast<size_t>(top->host_unit), k);
    const Result walk = pack(nullptr, top, 0, host, 4096);
    EXPECT_TRUE(walk == pack(p.p, top, 0, host, 4096)) << int(k);
    if (walk.rc == KDR_OK) {
      const std::vector<uint8_t> wire(walk.net.begin(), walk.net.begin() + walk.net_len);
      EXPECT_TRUE(unpack(nullptr, top, 0, wire, top->host_unit) == unpack(p.p, top, 0, wire, top->host_unit));
    }
  }
}

// An array of plain structures counted by a field runs as one step, and
// stops short exactly as the walk does when the buffers end inside it.
TEST(PlanLimits, ArraysOfPlainStructures) {
  kdr_test::Image img = kdr_test::make_empty(8, 11);
  kdr_metalib* lib = img.lib();
  add_meta(lib, "Item", KDR_TYPE_STRUCT, {entry("Id", "int"), entry("Kind", "short"), entry("Tag", "char", "3")});
  add_meta(lib, "List", KDR_TYPE_STRUCT,
           {entry("N", "tinyuint"), entry("Items", "Item", "6", "N"), entry("Tail", "short")});
  const kdr_meta* list = kdr_get_meta_by_name(lib, "List");
  ASSERT_NE(nullptr, list);
  Plan p(list, KDR_VERSION_NEWEST);
  std::vector<uint8_t> host(static_cast<size_t>(list->host_unit));
  for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<uint8_t>(i * 7);
  for (uint8_t count : {0, 1, 4, 6, 7}) {
    host[0] = count;
    for (int32_t room : {1, 10, 30, 40, 61, 64, 128}) {
      const Result walk = pack(nullptr, list, 0, host, room);
      EXPECT_TRUE(walk == pack(p.p, list, 0, host, room)) << int(count) << " room " << room;
      if (walk.rc != KDR_OK) continue;
      const std::vector<uint8_t> wire(walk.net.begin(), walk.net.begin() + walk.net_len);
      for (int32_t host_room : {1, 20, 40, list->host_unit}) {
        EXPECT_TRUE(unpack(nullptr, list, 0, wire, host_room) == unpack(p.p, list, 0, wire, host_room))
            << int(count) << " host " << host_room;
      }
    }
  }
  host[0] = 4;
  std::vector<uint8_t> net(128), h = host;
  kdr_buffer n{net.data(), 128}, hb{h.data(), static_cast<int32_t>(h.size())};
  EXPECT_TRUE(kdr_internal::plan_try_hton(p.p, &n, &hb));
  EXPECT_EQ(1 + 4 * 9 + 2, n.len);
}

}  // namespace
