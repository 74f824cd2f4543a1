// korvo_ptr_test.cpp -- smart pointers, the component cache and factory loading.
#include <string>
#include <vector>

#include "korvo/memory_allocator.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/korvo_ptr.h"
#include "korvo/runtime/module_logger.h"
#include "korvo/runtime/ref_cache.h"
#include "korvo_test/runtime_fixture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

using korvo::TKorvoPtr;

// The id-only constructor asks the factory once, with the library path from SetDLLRegistry, and
// leaves the free-on-unload flag at 0. At scope exit it releases the component, so it is destroyed
// and the library may unload.
TEST_F(RuntimeTest, StandardPointerClearsTheFlagAndGivesTheComponentBack) {
  korvo::SetDLLRegistry("lib.ini");
  {
    TKorvoPtr ptr(kTestThingId);
    ASSERT_TRUE(ptr);
    EXPECT_EQ(ptr->GetFreeOnUnload(), 0);
    ASSERT_EQ(control_->requests.size(), 1u);
    EXPECT_EQ(control_->requests[0], std::make_pair(9001u, std::string("lib.ini"))) << "default form: library path";
  }
  EXPECT_EQ(Counters().destroyed, 1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

// A component the factory lists in owned is not released by the pointer's destructor. The test
// releases it by hand afterwards.
TEST_F(RuntimeTest, PointerDoesNotReleaseWhatTheFactoryOwns) {
  korvo::IComponent* kept = nullptr;
  {
    TKorvoPtr ptr("explicit.ini", kTestThingId);
    kept = ptr.Get();
    control_->owned.insert(kept);
    EXPECT_EQ(control_->requests.back().second, "explicit.ini");
  }
  EXPECT_EQ(Counters().destroyed, 0);
  kept->Release(0);
}

// kLibraryHeld sets the flag to 1 and skips the release at scope exit.
TEST_F(RuntimeTest, LibraryHeldPointerSetsTheFlagAndReleasesNothing) {
  korvo::IComponent* held = nullptr;
  {
    TKorvoPtr ptr(nullptr, kTestThingId, TKorvoPtr::kLibraryHeld);
    held = ptr.Get();
    EXPECT_EQ(held->GetFreeOnUnload(), 1);
  }
  EXPECT_EQ(Counters().destroyed, 0);
  held->Release(0);
}

// Id 0 gives an empty pointer, and this exact error is the first debug text.
TEST_F(RuntimeTest, PointerWithIdZeroIsReported) {
  TKorvoPtr ptr(nullptr, 0);
  EXPECT_FALSE(ptr);
  EXPECT_EQ(debug_.texts().at(0), "[Korvo_Error] TKorvoPtr with ComponentId = 0\n");
}

struct FactoryFailureCase {
  const char* name;
  std::vector<std::string> expected;
};

// When CreateComponent returns null, the pointer stays empty and two errors are written in this
// order. Both name ComponentId 361, not the requested 9001.
TEST_F(RuntimeTest, FactoryThatReturnsNullIsReported) {
  control_->refuse_factory = true;
  TKorvoPtr ptr(kTestThingId);
  EXPECT_FALSE(ptr);
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                "[Korvo_Error] CreateComponent(ComponentId=361) return null.\n",
                                "[Korvo_Error] Create ComponentFactory in VelFact.dll Fail\n",
                            }));
}

// A handle to a module without the export fails at the symbol lookup, followed by the same second
// message.
TEST_F(RuntimeTest, FactoryModuleWithoutTheExportIsReported) {
  // The platform library is a module without "CreateComponent".
  korvo::SetFactoryHandle(kp_module_of_address(reinterpret_cast<const void*>(&kp_module_load)));
  TKorvoPtr ptr(kTestThingId);
  EXPECT_FALSE(ptr);
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                "[Korvo_Error] Can't find CreateComponent().\n",
                                "[Korvo_Error] Create ComponentFactory in VelFact.dll Fail\n",
                            }));
}

TEST_F(RuntimeTest, FactoryFoundThroughTheIniOfTheRegistryPath) {
  TempDir dir;
  korvo::SetFactoryHandle(nullptr);
  std::string ini = dir.Write("cfg/Korvo.ini", std::string("[361]\nDLL=") + KORVO_MOCK_FACTORY_PATH + "\n");
  TKorvoPtr ptr(ini.c_str(), kTestThingId);
  EXPECT_TRUE(ptr);
  EXPECT_TRUE(debug_.texts().empty());
}

// If the named library cannot be loaded, only one error is written.
TEST_F(RuntimeTest, MissingFactoryLibraryLeavesThePointerEmpty) {
  TempDir dir;
  korvo::SetFactoryHandle(nullptr);
  std::string ini = dir.Write("Korvo.ini", "[361]\nDLL=missing.dll\n");
  TKorvoPtr ptr(ini.c_str(), kTestThingId);
  EXPECT_FALSE(ptr);
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{"[Korvo_Error] Load VelFact.dll Fail.\n"}));
}

// The cache asks the factory once per id and hands out the same pointer each time. An unknown id
// returns false and sets the out pointer to null. ReleaseCached releases what the cache holds,
// destroying the component.
TEST_F(RuntimeTest, RefCacheAsksOnceAndGivesBackOnRelease) {
  korvo::ComponentRefCache cache;
  korvo::IComponent* first = nullptr;
  korvo::IComponent* second = nullptr;
  ASSERT_TRUE(cache.GetCached(kTestThingId, nullptr, &first));
  ASSERT_TRUE(cache.GetCached(kTestThingId, nullptr, &second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(control_->requests.size(), 1u);
  korvo::IComponent* none = first;
  EXPECT_FALSE(cache.GetCached(4242, nullptr, &none));
  EXPECT_EQ(none, nullptr);
  cache.ReleaseCached();
  EXPECT_EQ(Counters().destroyed, 1);
}

// A component's own cache is released with it: releasing the owner finalizes and destroys both, so
// the counters reach 2.
TEST_F(RuntimeTest, CachedComponentsAreGivenBackWhenTheOwnerIsReleased) {
  auto* owner = static_cast<CTestThing*>(Create(kTestThingId));
  korvo::IComponent* used = nullptr;
  ASSERT_TRUE(owner->Cache().GetCached(kTestThingId, nullptr, &used));
  ASSERT_NE(used, owner);
  owner->Release(0);
  EXPECT_EQ(Counters().finalized, 2);
  EXPECT_EQ(Counters().destroyed, 2);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

// TrackedAlloc with true zero-fills, so 16 zero bytes are read back. The last argument is the
// creator tag: 50 appears as 0x00000032 in the leak report. A second free of the same block
// returns 0.
TEST_F(RuntimeTest, TrackedMemoryGoesThroughTheAllocatorWithTheCreatorTag) {
  control_->debug_mask = korvo::kLogError;
  korvo::ComponentRefCache cache;
  void* block = nullptr;
  ASSERT_EQ(cache.TrackedAlloc(&block, 16, true, 1425), 1);
  EXPECT_EQ(std::string(static_cast<char*>(block), 16), std::string(16, '\0'));
  void* leaked = nullptr;
  ASSERT_EQ(cache.TrackedAlloc(&leaked, 8, false, 50), 1);
  EXPECT_EQ(cache.TrackedFree(block), 1);
  EXPECT_EQ(cache.TrackedFree(block), 0) << "second free of the same block";

  korvo::IMemoryAllocator* allocator = nullptr;
  ASSERT_TRUE(cache.Get(&allocator));
  cache.ReleaseCached();  // a release with force 0: the singleton stays
  debug_.clear();
  allocator->Release(1);  // the leak report names the creator tag
  EXPECT_NE(debug_.joined().find("Creator:0x00000032 Size:8 Location:0x"), std::string::npos) << debug_.joined();
  // The block left outstanding is returned with std::free after the report.
  std::free(leaked);
}

}  // namespace
}  // namespace korvo_test
