// runtime_fixture.cpp -- registration of the test components and the fixture.
#include "korvo_test/runtime_fixture.h"

#include "korvo/library/component_table.h"

namespace korvo_test {

// One function-local instance is shared by every TTestThing instantiation; RuntimeTest::SetUp
// zeroes it before each test.
ThingCounters& Counters() {
  static ThingCounters counters;
  return counters;
}

namespace {
korvo::IComponent* NullCreator() { return nullptr; }

// The flag keeps registration to once per process, so a later SetUp does not register the same IDs
// again. ID 9003 gets a creator that returns null, so creating it yields no component.
void RegisterTestComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  korvo::RegisterLibraryComponents();
  korvo::RegisterComponentCreator(kTestThingId, korvo::NewComponent<CTestThing>);
  korvo::RegisterComponentCreator(kTestSingletonId, korvo::SingletonComponent<CTestSingleton>);
  korvo::RegisterComponentCreator(kNullCreatorId, NullCreator);
  korvo::RegisterComponentCreator(kTestSourceId, korvo::NewComponent<CTestSource>);
}
}  // namespace

// Order matters here: register the creators, load the mock library (a failed load ends SetUp
// through the assertion), fetch and reset its control, and route unknown IDs back into this
// process's CreateComponent. Only then does the library get the mock's handle.
void RuntimeTest::SetUp() {
  RegisterTestComponents();
  mock_ = kp_module_load(KORVO_MOCK_FACTORY_PATH);
  ASSERT_NE(mock_, nullptr) << kp_module_last_error();
  control_ = reinterpret_cast<MockFactoryControlFn>(kp_module_symbol(mock_, "mock_factory_control"))();
  control_->Reset();
  control_->create = [](uint32_t id, const char*) { return korvo::CreateComponent(static_cast<int32_t>(id), 0); };
  korvo::SetFactoryHandle(mock_);
  korvo::KorvoSetDllSafe(1);
  korvo::SetDLLRegistry(nullptr);
  Counters().finalized = 0;
  Counters().destroyed = 0;
  Counters().on_finalize = nullptr;
  debug_.clear();
}

// The finalize callback is cleared first so that a component finalized later cannot call into a
// lambda from the test that just ended.
void RuntimeTest::TearDown() {
  Counters().on_finalize = nullptr;
  korvo::KorvoSetDllSafe(1);
  korvo::SetFactoryHandle(nullptr);
  control_->Reset();
}

}  // namespace korvo_test
