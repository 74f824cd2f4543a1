// logger_without_factory_test.cpp -- a logger made before the factory library
// is loaded stays silent for good (a program of its own: nothing may load the
// factory before the first logger).
#include <gtest/gtest.h>

#include "korvo/platform/module.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/mock_factory.h"

namespace korvo_test {
namespace {

TEST(LoggerWithoutFactory, StaysSilentEvenAfterTheFactoryIsLoaded) {
  DebugCapture debug;
  ASSERT_EQ(kp_module_find_loaded("VelFact.dll"), nullptr);
  korvo::ModuleLogger early(9001);

  kp_module_t mock = kp_module_load(KORVO_MOCK_FACTORY_PATH);
  ASSERT_NE(mock, nullptr);
  EXPECT_EQ(kp_module_find_loaded("VelFact.dll"), mock) << "found by module name once loaded";
  MockFactoryControl* control = reinterpret_cast<MockFactoryControlFn>(kp_module_symbol(mock, "mock_factory_control"))();
  control->debug_mask = 7;

  early.Error("never shown");
  EXPECT_TRUE(debug.texts().empty());
  korvo::ModuleLogger late(9001);
  late.Error("shown");
  EXPECT_EQ(debug.texts().size(), 1u);
  EXPECT_EQ(control->log_modules, std::vector<uint32_t>{9001});
}

}  // namespace
}  // namespace korvo_test
