// component_fixture.h -- one utility component, created through the library
// in a test process that reaches the mock factory, error lines captured.
#ifndef KORVO_TESTS_UTIL_COMPONENT_FIXTURE_H
#define KORVO_TESTS_UTIL_COMPONENT_FIXTURE_H

#include <string>

#include "korvo/platform/process.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {

template <class Interface>
class ComponentTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    control_->debug_mask = korvo::kLogError;  // set before creation: the logger asks once
    component_ = static_cast<Interface*>(Create(static_cast<int32_t>(Interface::kComponentId)));
    ASSERT_NE(component_, nullptr);
    debug_.clear();
  }
  void TearDown() override {
    if (component_) component_->Release(0);
    RuntimeTest::TearDown();
  }

  // An error line of this component as the logger writes it.
  static std::string ErrorLine(const std::string& text) {
    return "[T" + std::to_string(kp_thread_id()) + "][M" + std::to_string(Interface::kComponentId) + "][Error]" +
           text + "\n";
  }

  Interface* component_ = nullptr;
};

}  // namespace korvo_test

#endif
