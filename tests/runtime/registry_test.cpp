// registry_test.cpp -- creator table, live map, exports and the leak report.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/memory_allocator.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

using korvo::IComponent;

std::string LeakLine(uint32_t id, uint32_t creator, const void* p) {
  char buf[256];
  // `%08zx` pads the address to at least eight hex digits, so on a 64-bit build a heap pointer
  // prints with more digits than that.
  std::snprintf(buf, sizeof buf, "Korvo[Error]:ComponentID:0x%08x CreatorID:0x%08x Pointer:0x%08zx\n", id, creator,
                reinterpret_cast<size_t>(p));
  return buf;
}

// Opens and closes the leak report; the count line and one line per live component sit between the
// two separators.
const char kLeakSeparator[] = "Korvo[Error]:=================================================================\n";

TEST_F(RuntimeTest, GetComponentIdsReportsTotalAndCopiesAtMostCapacity) {
  // The first four slots are preset to 7 so the test can tell whether the call wrote to them.
  uint32_t ids[64] = {7, 7, 7, 7};
  // With capacity 0 the call still returns the full number of registered IDs.
  int32_t total = korvo::GetComponentIDs(ids, 0);
  EXPECT_GE(total, 4);  // the allocator and the test registrations at least
  EXPECT_EQ(ids[0], 7u) << "capacity 0 writes nothing";

  EXPECT_EQ(korvo::GetComponentIDs(ids, 1), total);
  EXPECT_NE(ids[0], 7u);
  EXPECT_EQ(ids[1], 7u) << "nothing beyond the capacity";

  // The library's components come first, in table order, the test's after.
  ASSERT_EQ(korvo::GetComponentIDs(ids, 64), total);
  // The library's component IDs in registration order; the IDs returned must appear as a
  // subsequence of this list.
  const std::vector<uint32_t> table = {1382, 1121, 50, 51, 3, 1420, 1427, 1425, 1068, 132, 7,
                                       65, 64, 256, 257, 263, 258, 260, 261, 259, 262};
  size_t next = 0;
  int32_t i = 0;
  // Walks the returned IDs up to the first test ID; every ID before it must belong to the library.
  for (; i < total && ids[i] != static_cast<uint32_t>(kTestThingId); ++i) {
    while (next < table.size() && table[next] != ids[i]) ++next;
    ASSERT_LT(next, table.size()) << "ID " << ids[i] << " out of table order";
  }
  EXPECT_NE(std::find(ids, ids + i, 3u), ids + i) << "the allocator is registered";
  // Finding the test's ID before `total` shows the test registrations come after the library's.
  EXPECT_LT(i, total);
}

TEST_F(RuntimeTest, RegistrationIgnoresZeroIdNullCreatorAndAFullTable) {
  int32_t before = korvo::GetComponentIDs(nullptr, 0);
  // ID 0 and a null creator are both dropped, so the count stays at `before`.
  korvo::RegisterComponentCreator(0, korvo::NewComponent<CTestThing>);
  korvo::RegisterComponentCreator(9100, nullptr);
  EXPECT_EQ(korvo::GetComponentIDs(nullptr, 0), before);

  // Tries to fill up to 600 entries, but the table stops at 512. For example, with `before` at 30,
  // 570 calls are made and only 482 are kept.
  for (int32_t i = before; i < 600; ++i) korvo::RegisterComponentCreator(20000 + i, korvo::NewComponent<CTestThing>);
  EXPECT_EQ(korvo::GetComponentIDs(nullptr, 0), 512);
  // Overflowing the table drops the extra creators and prints nothing.
  EXPECT_TRUE(debug_.texts().empty()) << "ignored silently";
}

TEST_F(RuntimeTest, UnknownComponentGivesNullAndTwoMessages) {
  EXPECT_EQ(Create(9999, 7), nullptr);
  // The second message has no trailing newline, unlike the first.
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                "Korvo[Error]: Can't find the factory method of Component\n",
                                "Korvo[Error]: ComponentID=9999 CreatorID=7",
                            }));
  // A failed create adds nothing to the live map, so unloading is still allowed.
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(RuntimeTest, CreatorReturningNullGivesNullAndTwoMessages) {
  // `kNullCreatorId` (9003) is registered with a creator that returns null; the registry reports
  // this with its own wording.
  EXPECT_EQ(Create(kNullCreatorId, 5), nullptr);
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                "Korvo[Error]:CreateComponent method return NULL.\n",
                                "Korvo[Error]: ComponentID=9003 CreatorID=5",
                            }));
}

TEST_F(RuntimeTest, CreatedComponentIsLiveUntilReleased) {
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
  IComponent* c = Create(kTestThingId, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetComponentID(), 9001u);
  EXPECT_EQ(c->GetVersion(), 1u);
  // One live component is enough to block unloading.
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0);
  // A plain component is destroyed by a release with force 0.
  c->Release(0);
  EXPECT_EQ(Counters().destroyed, 1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(RuntimeTest, SingletonRecordedOnceWithTheLatestCreatorId) {
  IComponent* first = Create(kTestSingletonId, 1);
  // The second request returns the same object and replaces the creator ID on its map record with
  // 2, as the leak line below shows.
  IComponent* second = Create(kTestSingletonId, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The factory hears about the singleton once, when it is first made, not on the second request.
  ASSERT_EQ(control_->singletons.size(), 1u) << "registered with the factory when made";
  EXPECT_EQ(control_->singletons[0].first, 9002u);

  debug_.clear();
  // The singleton is still live, so detaching prints a one-entry report; attaching again restores
  // the library for the rest of the test.
  korvo::LibraryDetach();  // the leak report shows the map's records
  korvo::LibraryAttach(nullptr);
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                kLeakSeparator,
                                "Korvo[Error]:Found leak Korvo components. Count:1\n",
                                LeakLine(9002, 2, first),
                                kLeakSeparator,
                            }));
  first->Release(0);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0) << "a singleton ignores a release with force 0";
  // Only a forced release (force 1) takes a singleton out of the map.
  first->Release(1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

TEST_F(RuntimeTest, DestroyedSingletonIsMadeAnewOnTheNextRequest) {
  IComponent* first = Create(kTestSingletonId);
  first->Release(1);
  // A forced release destroys the singleton.
  EXPECT_EQ(Counters().destroyed, 1);
  IComponent* second = Create(kTestSingletonId);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(AsThing(second)->GetComponentID(), 9002u);
  // The destroyed count stays at 1, so `second` is a newly made object and not a reuse of the
  // freed one.
  EXPECT_EQ(Counters().destroyed, 1);
  second->Release(1);
}

TEST_F(RuntimeTest, LeakReportListsEveryLiveComponentInAddressOrder) {
  IComponent* a = Create(kTestThingId, 0x11);
  IComponent* b = Create(kTestThingId, 0x22);
  debug_.clear();
  korvo::LibraryDetach();
  korvo::LibraryAttach(nullptr);
  // The report lists components by ascending address, so the expected order is worked out from the
  // two pointers.
  IComponent* low = a < b ? a : b;
  IComponent* high = a < b ? b : a;
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{
                                kLeakSeparator,
                                "Korvo[Error]:Found leak Korvo components. Count:2\n",
                                LeakLine(9001, low == a ? 0x11 : 0x22, low),
                                LeakLine(9001, high == a ? 0x11 : 0x22, high),
                                kLeakSeparator,
                            }));
  // Detaching only reports leaks. The objects are released by hand afterwards so the fixture's
  // counters stay consistent.
  EXPECT_EQ(Counters().destroyed, 0) << "leaked objects are left alone";
  a->Release(0);
  b->Release(0);
}

TEST_F(RuntimeTest, DetachWithNothingLiveIsSilent) {
  // With an empty live map, detaching prints neither the separators nor the count line.
  korvo::LibraryDetach();
  korvo::LibraryAttach(nullptr);
  EXPECT_TRUE(debug_.texts().empty());
}

TEST_F(RuntimeTest, SetDllRegistryKeeps259CharactersAndEmptiesOnLonger) {
  char path[korvo::kPathBufferSize];
  std::string fits(259, 'p');
  // The setter returns 0 whether it keeps the path or clears it.
  EXPECT_EQ(korvo::SetDLLRegistry(fits.c_str()), 0);
  korvo::CopyRegistryPath(path);
  EXPECT_EQ(std::string(path), fits);

  std::string too_long(260, 'q');
  // One character over the limit clears the stored path instead of cutting it short.
  EXPECT_EQ(korvo::SetDLLRegistry(too_long.c_str()), 0);
  korvo::CopyRegistryPath(path);
  EXPECT_EQ(std::string(path), "");

  // A non-empty path is set first so the null case below has something to clear.
  korvo::SetDLLRegistry("cfg\\my.ini");
  // A null path also leaves an empty string.
  EXPECT_EQ(korvo::SetDLLRegistry(nullptr), 0);
  korvo::CopyRegistryPath(path);
  EXPECT_EQ(std::string(path), "");
}

TEST_F(RuntimeTest, FactoryIsToldOnceWhenTheLastComponentGoes) {
  // The module handle given at attach is what the factory later receives when it is told the
  // library can be freed.
  korvo::LibraryAttach(reinterpret_cast<kp_module_t>(0x1234));
  IComponent* a = Create(kTestThingId);
  IComponent* b = Create(kTestThingId);
  a->Release(0);
  // `b` is still live, so the factory has not been told yet.
  EXPECT_TRUE(control_->released_libraries.empty());
  b->Release(0);
  // When the last live component goes, the factory is told exactly once.
  ASSERT_EQ(control_->released_libraries.size(), 1u);
  EXPECT_EQ(control_->released_libraries[0], reinterpret_cast<kp_module_t>(0x1234));
  // Resets the module handle so later tests attach with null.
  korvo::LibraryAttach(nullptr);
}

TEST_F(RuntimeTest, RemovingAnUnknownPointerReportsItAndStillNotifies) {
  int dummy = 0;
  auto* unknown = reinterpret_cast<IComponent*>(&dummy);
  // Flag 1 asks for factory notification. The pointer is not in the map, yet the factory is still
  // told, because the live map is empty.
  korvo::RemoveComponent(unknown, 1);
  char expected[128];
  // The second message prints the pointer through the platform's pointer format macros.
  std::snprintf(expected, sizeof expected, "Korvo[Error]: IComponent* = 0x" KP_PRIPTR "\n", KP_PTRARG(unknown));
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{"Korvo[Error]: To remove a component not exist\n", expected}));
  EXPECT_EQ(control_->released_libraries.size(), 1u);

  // With flag 0 the factory is not notified; the count stays at 1.
  korvo::RemoveComponent(unknown, 0);  // notify-factory clear: the factory's own removal
  EXPECT_EQ(control_->released_libraries.size(), 1u);
}

TEST_F(RuntimeTest, FreeMapReleasesExactlyTheFlaggedComponents) {
  IComponent* flagged1 = Create(kTestThingId);
  IComponent* kept = Create(kTestThingId);
  IComponent* flagged2 = Create(kTestThingId);
  IComponent* singleton = Create(kTestSingletonId);
  flagged1->SetFreeOnUnload(1);
  flagged2->SetFreeOnUnload(1);
  // A singleton ignores a release with force 0, so the sweep leaves it live.
  singleton->SetFreeOnUnload(1);  // its release with force 0 does nothing: stepped over

  // The sweep releases each flagged component with force 0; only the two plain flagged ones are
  // destroyed.
  korvo::KorvoDllFreeMap();
  EXPECT_EQ(Counters().destroyed, 2);
  EXPECT_EQ(kept->GetFreeOnUnload(), 0);
  // `kept` and the singleton are still in the map.
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0);

  kept->Release(0);
  singleton->Release(1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
  // Runs the sweep on an empty map to show it does nothing there.
  korvo::KorvoDllFreeMap();  // empty map: nothing to do
}

TEST_F(RuntimeTest, DllSafeZeroTurnsReleaseIntoNothing) {
  IComponent* c = Create(kTestThingId);
  // With the safe flag at 0, even a forced release does nothing: the object is neither finalized
  // nor removed.
  korvo::KorvoSetDllSafe(0);
  c->Release(1);
  EXPECT_EQ(Counters().finalized, 0);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 0);
  // Setting the flag back to 1 makes release work again, and the same object is then destroyed
  // normally.
  korvo::KorvoSetDllSafe(1);
  c->Release(0);
  EXPECT_EQ(Counters().destroyed, 1);
  EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
}

}  // namespace
}  // namespace korvo_test
