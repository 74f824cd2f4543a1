// The session's compiled head plan: one plan for the process, built once
// whatever the number of threads asking, and packing as kdr_hton does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "korvo/kdr/error.h"
#include "korvo/kdr/net.h"
#include "korvo/session/tvxapi_metalib.h"
#include "korvo/session/tvxapi_plans.h"

namespace {

TEST(TvxapiHeadPlan, OnePlanForAllThreads) {
  std::vector<const kdr_plan*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = tvxapi_head_plan(); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(nullptr, seen[0]);
  for (const kdr_plan* p : seen) EXPECT_EQ(seen[0], p);
  EXPECT_EQ(seen[0], tvxapi_head_plan());
  EXPECT_EQ(kdr_get_meta_by_name(tvxapi_get_meta(), "TPDUHead"), kdr_plan_meta(seen[0]));
  EXPECT_EQ(11, kdr_plan_version(seen[0]));
}

// A signature-request head packs and unpacks as the walk does at version 11.
TEST(TvxapiHeadPlan, PacksAsTheWalkDoes) {
  std::vector<uint8_t> host(278, 0);
  const uint8_t base[] = {85, 11, 3, 0, 4, 0, 0, 1, 0};
  std::memcpy(host.data(), base, sizeof base);
  const int32_t enc = 3, type = 1, uin = 123456789;
  std::memcpy(&host[9], &enc, 4);
  std::memcpy(&host[13], &type, 4);
  std::memcpy(&host[17], &uin, 4);
  host[21] = 64;
  host[150] = 32;
  for (int i = 0; i < 64; ++i) host[static_cast<size_t>(22 + i)] = static_cast<uint8_t>(i * 3);
  std::vector<uint8_t> by_plan(512, 0), by_walk(512, 0);
  kdr_buffer pn{by_plan.data(), 512}, ph{host.data(), 278};
  kdr_buffer wn{by_walk.data(), 512}, wh{host.data(), 278};
  ASSERT_EQ(KDR_OK, kdr_plan_hton(tvxapi_head_plan(), &pn, &ph));
  ASSERT_EQ(KDR_OK, kdr_hton(kdr_plan_meta(tvxapi_head_plan()), &wn, &wh, 11));
  EXPECT_EQ(119, pn.len);
  EXPECT_EQ(wn.len, pn.len);
  EXPECT_EQ(wh.len, ph.len);
  EXPECT_EQ(by_walk, by_plan);
  std::vector<uint8_t> back(278, 0xEE);
  kdr_buffer bn{by_plan.data(), pn.len}, bh{back.data(), 278};
  ASSERT_EQ(KDR_OK, kdr_plan_ntoh(tvxapi_head_plan(), &bh, &bn));
  EXPECT_EQ(119, bn.len);
  host[3] = 119;  // HeadLen, written by the packing
  // Array bytes beyond the counts are not on the wire and stay as they were.
  const auto same = [&](size_t from, size_t to) {
    return std::equal(host.begin() + static_cast<long>(from), host.begin() + static_cast<long>(to),
                      back.begin() + static_cast<long>(from));
  };
  EXPECT_TRUE(same(0, 22 + 64));
  EXPECT_TRUE(same(150, 151 + 32));
  EXPECT_EQ(0xEE, back[22 + 64]);
}

}  // namespace
