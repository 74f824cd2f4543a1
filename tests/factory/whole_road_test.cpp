// whole_road_test.cpp -- the real road: a "Korvo.ini" in a temporary folder
// leads to the real factory library, which loads the real component library
// and creates a component by ID; released, the library is told idle.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "korvo/exports.h"
#include "korvo/memory_allocator.h"
#include "korvo/platform.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

TEST(WholeRoad, IniFactoryLibraryComponentAndBack) {
  TempDir dir;
  // The [361] section's DLL names the factory library built beside the tests. [Factory] names the
  // component library and a root relative to the temporary folder, and [Log] sends errors to
  // korvo.log.
  std::string ini = dir.Write("Korvo.ini",
                              std::string("[361]\nDLL=") + KORVO_BUILD_LIB_DIR + "\\VelFact.dll\n" +
                                  "[Factory]\nLibraries=VelDWC.dll\nRootPath=data\n"
                                  "[Log]\nFile=korvo.log\nDebugMask=1\nFileMask=1\n");
  DebugCapture debug;

  // LoadFactory reads the ini and returns the factory component, ID 361. debug.joined() holds the
  // captured debugger lines for the failure message.
  korvo::IComponentFactory* factory = korvo::LoadFactory(ini.c_str());
  ASSERT_NE(factory, nullptr) << debug.joined();
  EXPECT_EQ(factory->GetComponentID(), 361u);

  // ID 3 is served by VelDWC.dll, which the factory loads on this first request. The ini path
  // passed here becomes the factory's config path, as checked below.
  auto* allocator = static_cast<korvo::IMemoryAllocator*>(factory->CreateComponentById(3, ini.c_str()));
  ASSERT_NE(allocator, nullptr) << debug.joined();
  EXPECT_EQ(allocator->GetComponentID(), 3u);
  EXPECT_EQ(factory->OwnsComponent(allocator), 1) << "the singleton registered itself";
  char config[4096];
  ASSERT_GT(factory->GetConfigPath(config, sizeof config), 0) << "taken from the first request";
  EXPECT_EQ(std::string(config), ini);

  // The factory has already loaded the component library, so it is found by name rather than
  // loaded again, and its exports are called directly.
  kp_module_t library = kp_module_find_loaded("VelDWC.dll");
  ASSERT_NE(library, nullptr);
  auto can_unload = reinterpret_cast<korvo::KorvoDllCanUnloadNowFn>(kp_module_symbol(library, "KorvoDllCanUnloadNow"));
  auto get_ids = reinterpret_cast<korvo::GetComponentIDsFn>(kp_module_symbol(library, "GetComponentIDs"));
  ASSERT_TRUE(can_unload && get_ids);
  // While the allocator lives, the library refuses to unload and the factory does not count it
  // idle.
  EXPECT_EQ(can_unload(), 0);
  EXPECT_EQ(factory->IsLibraryIdle(library), 0);
  // With only VelDWC.dll configured, the factory's ID count equals that library's own count; both
  // are queried with a null buffer for the size alone.
  int32_t total = get_ids(nullptr, 0);
  EXPECT_EQ(factory->GetComponentIDs(nullptr, 0), total);

  // The allocator's error lines go to the debugger and the factory's log file.
  void* block = allocator->Alloc(1425, 32);
  // The first Free of a block the allocator handed out succeeds. The second finds no such block,
  // returns 0 and writes the error line matched below.
  EXPECT_EQ(allocator->Free(block), 1);
  EXPECT_EQ(allocator->Free(block), 0);
  std::string log = ReadFile(dir / "korvo.log");
  // The line holds a number, a time, P and T tags, module 3, the Error level, and the message with
  // the pointer in upper-case hex. Since ^ and $ bind to the whole string, it must be the only
  // line in the file.
  EXPECT_TRUE(std::regex_search(log, std::regex("^\\d+\\t\\d\\d:\\d\\d:\\d\\d\\t\\[P\\d+\\]\\[T\\d+\\]\\[M3\\]\\[Error\\]"
                                                "Try to free memory not alloced by me\\. pMemory=0x[0-9A-F]+\\n$")))
      << log;

  // The root path comes from the factory's registry (991).
  auto* registry = static_cast<korvo::IConfigRegistry*>(factory->CreateComponentById(991, ini.c_str()));
  uintptr_t key = 0;
  ASSERT_NE(registry->OpenKey(korvo::kConfigRootKey, "korvo_rootpath", 1, korvo::kConfigRootKey, &key), 0);
  char root[260];
  uint32_t type = 1, size = sizeof root;
  ASSERT_NE(registry->QueryValue(key, "korvo_rootpath_data", &type, root, &size), 0);
  // Registry 991 answers with the ini's RootPath, resolved against the temporary folder.
  EXPECT_EQ(std::string(root), korvo_test::HostSeparators(dir.path() + "/data"));

  allocator->Release(0);
  EXPECT_EQ(can_unload(), 0) << "a singleton ignores a release with force 0";
  // A forced release destroys the singleton, the library's last component, so the library now
  // reports it can unload.
  allocator->Release(1);
  EXPECT_EQ(can_unload(), 1);
  EXPECT_EQ(factory->IsLibraryIdle(library), 1) << "the library told the factory";
  EXPECT_EQ(factory->OwnsComponent(allocator), 0) << "the singleton record went with the library's last component";

  // An ID that no configured library serves yields null and a debugger line naming that ID.
  EXPECT_EQ(factory->CreateComponentById(9999, ini.c_str()), nullptr);
  EXPECT_NE(debug.joined().find("[VelFact] No component library serves ComponentID=9999\n"), std::string::npos);
}

}  // namespace
}  // namespace korvo_test
