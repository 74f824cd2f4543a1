// What one net/host conversion gave (code, lengths, both buffers), and the
// check that two converters gave the same, for the equivalence tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kdr_test {

struct Outcome {
  int rc;
  int32_t net_len, host_len;
  std::vector<uint8_t> net, host;
};

inline void expect_same(const Outcome& fast, const Outcome& plain, const std::string& what) {
  EXPECT_EQ(plain.rc, fast.rc) << what;
  EXPECT_EQ(plain.net_len, fast.net_len) << what;
  EXPECT_EQ(plain.host_len, fast.host_len) << what;
  EXPECT_TRUE(plain.net == fast.net) << what << ": net bytes differ";
  EXPECT_TRUE(plain.host == fast.host) << what << ": host bytes differ";
}

}  // namespace kdr_test
