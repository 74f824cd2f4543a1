// runtime_fixture.h -- a runtime in the test process, reaching a mock
// factory, with the debugger output captured; and small test components.
#ifndef KORVO_TESTS_RUNTIME_FIXTURE_H
#define KORVO_TESTS_RUNTIME_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "korvo/platform/module.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/registry.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/mock_factory.h"

namespace korvo_test {

// A component with one guarded operation that runs a callback inside the
// call, and counters of what happened to it.
class ITestThing : public korvo::IComponent {
 public:
  static constexpr uint32_t kComponentId = 9001;
  virtual void KORVO_CALL Call(const std::function<void()>* inside) = 0;  // slot 8
};

struct ThingCounters {
  std::atomic<int> finalized{0};
  std::atomic<int> destroyed{0};
  std::function<void(korvo::IComponent*)> on_finalize;
};
ThingCounters& Counters();

template <uint32_t kId, int32_t kReleaseLock>
class TTestThing final : public korvo::TComponentBase<TTestThing<kId, kReleaseLock>, ITestThing, kId> {
 public:
  using Base = korvo::TComponentBase<TTestThing<kId, kReleaseLock>, ITestThing, kId>;
  TTestThing() : Base(kReleaseLock) {}
  ~TTestThing() { ++Counters().destroyed; }
  void KORVO_CALL Call(const std::function<void()>* inside) override {
    auto guard = this->GuardCall("Call");
    if (inside && *inside) (*inside)();
  }
  void KORVO_CALL ComponentFinalize() override {
    ++Counters().finalized;
    if (Counters().on_finalize) Counters().on_finalize(this);
  }
  using Base::IsAlive;
  korvo::ComponentRefCache& Cache() { return this->RefCache(); }
};

using CTestThing = TTestThing<9001, 0>;
using CTestSingleton = TTestThing<9002, 1>;
constexpr int32_t kTestThingId = 9001;
constexpr int32_t kTestSingletonId = 9002;
constexpr int32_t kNullCreatorId = 9003;
constexpr int32_t kTestSourceId = 9010;

// An event source: the sink map is reached through IEventSource.
class CTestSource final : public korvo::TComponentBase<CTestSource, ITestThing, kTestSourceId>,
                          public korvo::TEventSinkMap {
 public:
  void KORVO_CALL Call(const std::function<void()>*) override {}
  void KORVO_CALL ComponentFinalize() override {}
  using TEventSinkMap::EventSinks;
};

inline ITestThing* AsThing(korvo::IComponent* c) { return static_cast<ITestThing*>(c); }

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates through the library's CreateComponent.
  korvo::IComponent* Create(int32_t id, uint32_t creator = 0) { return korvo::CreateComponent(id, creator); }

  DebugCapture debug_;
  kp_module_t mock_ = nullptr;
  MockFactoryControl* control_ = nullptr;
};

}  // namespace korvo_test

#endif
