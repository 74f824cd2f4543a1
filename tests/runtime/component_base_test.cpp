// component_base_test.cpp -- two-stage release, the call guard, event sinks
// and the registry path copy.
#include <cstring>
#include <string>

#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

using korvo::IComponent;

// Release(0) inside a Call runs finalization at once but keeps the object alive until Call
// returns. Until then KorvoDllCanUnloadNow answers 0; it answers 1 once the object is destroyed.
TEST_F(RuntimeTest, ReleaseDuringAGuardedCallFinalizesNowAndDestroysAfterTheCall) {
  auto* thing = AsThing(Create(kTestThingId));
  std::function<void()> inside = [&] {
    thing->Release(0);
    EXPECT_EQ(Counters().finalized, 1) << "finalized at once";
    EXPECT_EQ(Counters().destroyed, 0) << "the object survives its own call";
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0);
  };
  thing->Call(&inside);
  EXPECT_EQ(Counters().finalized, 1);
  EXPECT_EQ(Counters().destroyed, 1) << "destroyed when the call returned";
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

// Destruction waits for the outermost Call to return, not the inner Call during which Release ran.
TEST_F(RuntimeTest, NestedCallsDeferDestructionToTheOutermost) {
  auto* thing = AsThing(Create(kTestThingId));
  std::function<void()> innermost = [&] { thing->Release(0); };
  std::function<void()> inner = [&] {
    thing->Call(&innermost);
    EXPECT_EQ(Counters().destroyed, 0);
  };
  thing->Call(&inner);
  EXPECT_EQ(Counters().destroyed, 1);
}

// A Call made after Release, while the object still exists, runs the function anyway and writes an
// error naming ComponentID 9001. Clearing debug_ just before it leaves only that message to
// search.
TEST_F(RuntimeTest, CallOnAReleasedComponentIsReportedAndRuns) {
  auto* thing = AsThing(Create(kTestThingId));
  bool ran = false;
  std::function<void()> late = [&] { ran = true; };
  std::function<void()> inside = [&] {
    thing->Release(0);
    debug_.clear();
    thing->Call(&late);
  };
  thing->Call(&inside);
  EXPECT_TRUE(ran);
  std::string text = debug_.joined();
  EXPECT_NE(text.find("[Korvo_Error] Call called on a released component. ComponentID=9001"), std::string::npos)
      << text;
}

// A Release made from within finalization is absorbed: the counters show exactly one finalize and
// one destroy.
TEST_F(RuntimeTest, ReleaseFromInsideFinalizeDoesNotFinalizeOrDestroyTwice) {
  Counters().on_finalize = [](IComponent* self) { self->Release(0); };
  IComponent* c = Create(kTestThingId);
  c->Release(0);
  EXPECT_EQ(Counters().finalized, 1);
  EXPECT_EQ(Counters().destroyed, 1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

// The forced release, argument 1, of the singleton inside a Call still ends in exactly one
// finalize and one destroy once the call returns.
TEST_F(RuntimeTest, ForcedReleaseOfASingletonDuringACallCompletesAfterIt) {
  auto* single = AsThing(Create(kTestSingletonId));
  std::function<void()> inside = [&] { single->Release(1); };
  single->Call(&inside);
  EXPECT_EQ(Counters().finalized, 1);
  EXPECT_EQ(Counters().destroyed, 1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

// The flag starts at 0 and reads back what was set. The three reserved slots are only shown to be
// callable.
TEST_F(RuntimeTest, FreeOnUnloadFlagIsStoredAndReservedSlotsDoNothing) {
  IComponent* c = Create(kTestThingId);
  EXPECT_EQ(c->GetFreeOnUnload(), 0);
  c->SetFreeOnUnload(1);
  EXPECT_EQ(c->GetFreeOnUnload(), 1);
  c->Reserved1();
  c->Reserved2();
  c->Reserved3();
  c->Release(0);
}

// Sinks map a pointer to a value. Adding a pointer again overwrites its value, a null sink is not
// stored, and removing an absent sink is harmless.
TEST_F(RuntimeTest, EventSinkMapAddReplacesRemoveErasesNullIsIgnored) {
  auto* source = static_cast<CTestSource*>(AsThing(Create(kTestSourceId)));
  ASSERT_NE(source, nullptr);
  korvo::IEventSource* events = source;
  int a = 0, b = 0;
  events->AddEventSink(&a, 1);
  events->AddEventSink(&b, 2);
  events->AddEventSink(&a, 3);  // a second registration replaces the value
  events->AddEventSink(nullptr, 4);
  std::map<void*, uint32_t> expected = {{&a, 3}, {&b, 2}};
  EXPECT_EQ(source->EventSinks(), expected);
  events->RemoveEventSink(&b);
  // The second removal finds nothing and leaves the map unchanged.
  events->RemoveEventSink(&b);
  expected.erase(&b);
  EXPECT_EQ(source->EventSinks(), expected);
  source->Release(0);
}

struct RegistryPathCase {
  const char* given;
  int32_t size;
  const char* expected;  // buffer content afterwards
};

class GetRegistryPathTest : public RuntimeTest, public ::testing::WithParamInterface<RegistryPathCase> {};

// A non-empty given path wins; a null or empty one falls back to the library path set by
// SetDLLRegistry. The copy is made only if the text and its NUL fit in size, so "given.ini" (9
// characters) needs 10, and size 9 leaves "untouched".
TEST_P(GetRegistryPathTest, CopiesTheGivenOrTheLibraryPathWhenItFits) {
  korvo::SetDLLRegistry("lib.ini");
  auto* thing = static_cast<CTestThing*>(Create(kTestThingId));
  char out[32];
  std::strcpy(out, "untouched");
  const RegistryPathCase& c = GetParam();
  // Size 0 passes a null buffer, which must not be written.
  thing->GetRegistryPath(c.given, c.size ? out : nullptr, c.size);
  EXPECT_STREQ(out, c.expected);
  thing->Release(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetRegistryPathTest,
                         ::testing::Values(RegistryPathCase{"given.ini", 32, "given.ini"},
                                           RegistryPathCase{"", 32, "lib.ini"},
                                           RegistryPathCase{nullptr, 32, "lib.ini"},
                                           RegistryPathCase{"given.ini", 9, "untouched"},  // no room for the NUL
                                           RegistryPathCase{"given.ini", 0, "untouched"}));

}  // namespace
}  // namespace korvo_test
