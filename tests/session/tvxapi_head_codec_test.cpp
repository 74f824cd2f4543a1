// The head's generated conversion: the checked-in source is what the emitter
// writes now, and the functions give what kdr_hton / kdr_ntoh give at version
// 11 (code, lengths, both buffers) for every command, signature type and cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kdr_test/conversion_outcome.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/net.h"
#include "korvo/session/tvxapi_head_codec.h"
#include "korvo/session/tvxapi_plans.h"
#include "korvo/session_gen/tvxapi_head_codec_source.h"

using kdr_test::expect_same;
using kdr_test::Outcome;

namespace {

constexpr int32_t kHostSize = 278;
// Host offsets of the head: the base, then the extension union.
constexpr size_t kVersion = 1, kCmd = 2, kExt = 9;
// The signature-request extension: its type selects the signature member.
constexpr size_t kAuthType = 13, kSignLen = 21, kSign2Len = 150;

TEST(TvxapiHeadCodec, CheckedInSourceIsWhatTheEmitterWritesNow) {
  std::string expected;
  ASSERT_EQ(KDR_OK, korvo_session_gen::tvxapi_head_codec_source(&expected));
  std::ifstream in(TVXAPI_HEAD_CODEC_FILE, std::ios::binary);
  ASSERT_TRUE(in) << TVXAPI_HEAD_CODEC_FILE;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str() == expected)
      << "libs/session/src/tvxapi_head_codec.cpp is stale: build the target regen_tvxapi_head_codec";
}

using Convert = int (*)(kdr_buffer*, kdr_buffer*);

int walk_hton(kdr_buffer* net, kdr_buffer* host) { return kdr_hton(tvxapi_head_meta(), net, host, 11); }
int walk_ntoh(kdr_buffer* host, kdr_buffer* net) { return kdr_ntoh(tvxapi_head_meta(), host, net, 11); }

// Packs host (cut to host_len bytes) into a room of 0xEE bytes.
Outcome pack_with(Convert hton, const std::vector<uint8_t>& host, int32_t room) {
  Outcome o{0, room, static_cast<int32_t>(host.size()), std::vector<uint8_t>(static_cast<size_t>(room), 0xEE), host};
  kdr_buffer n{o.net.data(), o.net_len}, h{o.host.data(), o.host_len};
  o.rc = hton(&n, &h);
  o.net_len = n.len;
  o.host_len = h.len;
  return o;
}

// Unpacks net into a host room of 0xEE bytes.
Outcome unpack_with(Convert ntoh, const std::vector<uint8_t>& net, int32_t room) {
  Outcome o{0, static_cast<int32_t>(net.size()), room, net, std::vector<uint8_t>(static_cast<size_t>(room), 0xEE)};
  kdr_buffer n{o.net.data(), o.net_len}, h{o.host.data(), o.host_len};
  o.rc = ntoh(&h, &n);
  o.net_len = n.len;
  o.host_len = h.len;
  return o;
}

void expect_pack_agrees(const std::vector<uint8_t>& host, int32_t room, const std::string& what) {
  expect_same(pack_with(tvxapi_head_hton, host, room), pack_with(walk_hton, host, room), what);
}

void expect_unpack_agrees(const std::vector<uint8_t>& net, int32_t room, const std::string& what) {
  expect_same(unpack_with(tvxapi_head_ntoh, net, room), unpack_with(walk_ntoh, net, room), what);
}

// A head of one command and signature type, its counts mostly in range
// (now and then one past its array), the rest random.
std::vector<uint8_t> make_head(std::mt19937& rng, int cmd, int32_t auth_type, uint8_t version) {
  std::vector<uint8_t> host(kHostSize);
  for (auto& b : host) b = static_cast<uint8_t>(rng());
  host[0] = 85;
  host[kVersion] = version;
  host[kCmd] = static_cast<uint8_t>(cmd);
  // Counts of every member are small bytes at the extension's start, or
  // after the signature-request's fixed numbers.
  for (size_t at : {kExt, kExt + 1, kExt + 2, kExt + 3}) host[at] = static_cast<uint8_t>(rng() % 8);
  for (size_t at : {kExt + 5, kExt + 6, kExt + 7}) host[at] = 0;
  host[kExt + 4] = static_cast<uint8_t>(rng() % 70);
  host[kExt + 12] = static_cast<uint8_t>(rng() % 70);
  if (cmd == 3) {
    std::memcpy(&host[kAuthType], &auth_type, 4);
    host[kSignLen] = static_cast<uint8_t>(rng() % 8 == 0 ? 129 + rng() % 4 : rng() % 129);
    host[kSign2Len] = static_cast<uint8_t>(rng() % 8 == 0 ? 65 : rng() % 65);
  }
  return host;
}

// Every edge of one head: the whole buffers, every net room up to the packed
// length, host buffers cut short, every cut of the packed bytes, small host
// rooms, and the packed bytes with every version indicator.
void check_head_edges(const std::vector<uint8_t>& host, const std::string& what) {
  expect_pack_agrees(host, 1024, what);
  const Outcome packed = pack_with(walk_hton, host, 1024);
  for (int32_t room = 1; room <= packed.net_len; ++room) {
    expect_pack_agrees(host, room, what + " room " + std::to_string(room));
  }
  for (size_t cut = 1; cut < host.size(); cut += 1 + cut / 8) {
    expect_pack_agrees(std::vector<uint8_t>(host.begin(), host.begin() + static_cast<long>(cut)), 1024,
                       what + " host cut " + std::to_string(cut));
  }
  if (packed.rc != KDR_OK) return;
  const std::vector<uint8_t> wire(packed.net.begin(), packed.net.begin() + packed.net_len);
  for (size_t cut = 1; cut <= wire.size(); ++cut) {
    expect_unpack_agrees(std::vector<uint8_t>(wire.begin(), wire.begin() + static_cast<long>(cut)), kHostSize,
                         what + " net cut " + std::to_string(cut));
  }
  for (int32_t room = 1; room <= kHostSize; room += 1 + room / 6) {
    expect_unpack_agrees(wire, room, what + " host room " + std::to_string(room));
  }
  for (uint8_t v : {0, 9, 10, 11, 12}) {
    std::vector<uint8_t> other(wire);
    other[kVersion] = v;
    expect_unpack_agrees(other, kHostSize, what + " net version " + std::to_string(v));
  }
}

// Commands 0 to 10 (and some no member takes) with every version indicator;
// the signature request with the types around its members' IDs.
TEST(TvxapiHeadCodec, MatchesTheWalkOnEveryHeadAndEdge) {
  std::mt19937 rng(11);
  for (int cmd : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 200, 255}) {
    for (uint8_t version : {0, 9, 10, 11, 12}) {
      const std::vector<int32_t> types = cmd == 3 ? std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 256} : std::vector<int32_t>{0};
      for (int32_t type : types) {
        for (int round = 0; round < 3; ++round) {
          const std::string what = "cmd " + std::to_string(cmd) + " v" + std::to_string(version) + " type " +
                                   std::to_string(type) + " #" + std::to_string(round);
          check_head_edges(make_head(rng, cmd, type, version), what);
          if (::testing::Test::HasFailure()) return;  // one case is enough to see
        }
      }
    }
  }
}

// Every signature type from -1 to 256, whole buffers both ways.
TEST(TvxapiHeadCodec, MatchesTheWalkOnEverySignatureType) {
  std::mt19937 rng(12);
  for (int32_t type = -1; type <= 256; ++type) {
    for (int round = 0; round < 4; ++round) {
      const std::vector<uint8_t> host = make_head(rng, 3, type, 11);
      const std::string what = "type " + std::to_string(type) + " #" + std::to_string(round);
      expect_pack_agrees(host, 1024, what);
      const Outcome packed = pack_with(walk_hton, host, 1024);
      if (packed.rc == KDR_OK) {
        expect_unpack_agrees(std::vector<uint8_t>(packed.net.begin(), packed.net.begin() + packed.net_len),
                             kHostSize, what + " unpacked");
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Network bytes from nowhere: any command byte, length byte and version
// indicator, any net length and host room.
TEST(TvxapiHeadCodec, MatchesTheWalkOnRandomNetworkBytes) {
  std::mt19937 rng(13);
  const uint8_t versions[] = {0, 9, 10, 11, 12};
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> net(rng() % 200 + 1);
    const bool small = rng() % 2 == 0;
    for (auto& b : net) b = static_cast<uint8_t>(small ? rng() % 12 : rng());
    if (net.size() > kVersion && rng() % 4 != 0) net[kVersion] = versions[rng() % 5];
    if (net.size() > kCmd && rng() % 2 == 0) net[kCmd] = static_cast<uint8_t>(rng() % 11);
    if (net.size() > 3 && rng() % 2 == 0) net[3] = static_cast<uint8_t>(rng() % (net.size() + 4));
    const int32_t room = rng() % 4 == 0 ? static_cast<int32_t>(rng() % kHostSize + 1) : kHostSize;
    expect_unpack_agrees(net, room, "round " + std::to_string(round));
    if (::testing::Test::HasFailure()) return;
  }
}

// Missing or empty buffers are the walk's errors too.
TEST(TvxapiHeadCodec, BadBuffersGiveTheWalksErrors) {
  std::vector<uint8_t> host(kHostSize, 0), net(512, 0);
  host[kVersion] = 11;
  const struct {
    bool net_ptr, host_ptr;
    int32_t net_len, host_len;
  } cases[] = {{false, true, 512, kHostSize}, {true, false, 512, kHostSize}, {true, true, 0, kHostSize},
               {true, true, 512, 0},          {true, true, -1, kHostSize},   {true, true, 512, -5}};
  for (const auto& c : cases) {
    for (bool packing : {true, false}) {
      std::vector<uint8_t> h1(host), h2(host), n1(net), n2(net);
      kdr_buffer a{c.net_ptr ? n1.data() : nullptr, c.net_len}, ah{c.host_ptr ? h1.data() : nullptr, c.host_len};
      kdr_buffer b{c.net_ptr ? n2.data() : nullptr, c.net_len}, bh{c.host_ptr ? h2.data() : nullptr, c.host_len};
      const int fast = packing ? tvxapi_head_hton(&a, &ah) : tvxapi_head_ntoh(&ah, &a);
      const int walk = packing ? walk_hton(&b, &bh) : walk_ntoh(&bh, &b);
      EXPECT_EQ(walk, fast);
      EXPECT_NE(KDR_OK, fast);
      EXPECT_EQ(b.len, a.len);
      EXPECT_EQ(bh.len, ah.len);
    }
  }
  EXPECT_EQ(KDR_ERR_BAD_ARG, tvxapi_head_hton(nullptr, nullptr));
  EXPECT_EQ(KDR_ERR_BAD_ARG, tvxapi_head_ntoh(nullptr, nullptr));
}

// A 0xDE signature of 255 bytes makes a head longer than its one-byte
// HeadLen can say: every way of packing refuses it with the same code, and
// one byte less packs.
TEST(TvxapiHeadCodec, HeadLongerThanHeadLenCanHoldIsRefused) {
  std::vector<uint8_t> host(kHostSize, 0);
  host[0] = 85;
  host[kVersion] = 11;
  host[kCmd] = 3;
  const int32_t unified = 3;
  std::memcpy(&host[kAuthType], &unified, 4);
  // Uin, Len, then SigInfo: 9 + 12 + 1 + 233 = 255 bytes, one more is 256.
  for (const auto& [len, expected] : {std::pair<uint8_t, int>{233, KDR_OK}, {234, KDR_ERR_LENGTH_FIELD_TOO_NARROW},
                                      {255, KDR_ERR_LENGTH_FIELD_TOO_NARROW}}) {
    host[kSignLen] = len;
    const Outcome fast = pack_with(tvxapi_head_hton, host, 1024);
    EXPECT_EQ(expected, fast.rc) << int{len};
    expect_same(fast, pack_with(walk_hton, host, 1024), "sign len " + std::to_string(len));
    std::vector<uint8_t> h(host), net(1024);
    kdr_buffer n{net.data(), 1024}, hb{h.data(), kHostSize};
    EXPECT_EQ(expected, kdr_plan_hton(tvxapi_head_plan(), &n, &hb)) << int{len};
  }
}

}  // namespace
