// A compiled plan owned by a test.
#pragma once

#include <gtest/gtest.h>

#include "korvo/kdr/error.h"
#include "korvo/kdr/plan.h"

namespace kdr_test {

struct Plan {
  kdr_plan* p = nullptr;
  Plan(const kdr_meta* m, int32_t version) { EXPECT_EQ(KDR_OK, kdr_plan_build(m, version, &p)); }
  ~Plan() { kdr_plan_free(p); }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

}  // namespace kdr_test
