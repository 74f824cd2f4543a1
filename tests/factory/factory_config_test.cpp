// factory_config_test.cpp -- the factory's settings and its registry (991).
#include <gtest/gtest.h>

#include <string>

#include "config_registry.h"
#include "factory_config.h"
#include "korvo/platform/path.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

using korvo_factory::FactoryConfig;

// With no ini path the config falls back to a single library, VelDWC.dll, empty root and log
// paths, and masks of debug 1 and file 0 for any module ID.
TEST(FactoryConfig, DefaultsWithoutAnIni) {
  FactoryConfig config;
  EXPECT_EQ(config.libraries(), std::vector<std::string>{"VelDWC.dll"});
  EXPECT_EQ(config.root_path(), "");
  EXPECT_EQ(config.log_file(), "");
  EXPECT_EQ(config.MasksFor(3).debug_mask, 1u);
  EXPECT_EQ(config.MasksFor(3).file_mask, 0u);
}

TEST(FactoryConfig, ReadsLibrariesPathsAndPerModuleMasks) {
  TempDir dir;
  // The library list is trimmed and the empty item after the trailing comma is dropped; the
  // relative RootPath and File are resolved against the ini's folder; DebugMask takes hex; and
  // [Log.1425] overrides only its own module.
  std::string ini = dir.Write("Korvo.ini",
                              "[Factory]\nLibraries = VelDWC.dll, Other.dll ,\nRootPath=data\n"
                              "[Log]\nFile=logs\\korvo.log\nDebugMask=0x3\nFileMask=1\n"
                              "[Log.1425]\nDebugMask=7\n");
  FactoryConfig config(ini);
  EXPECT_EQ(config.libraries(), (std::vector<std::string>{"VelDWC.dll", "Other.dll"}));
  // The relative "data" is joined to the folder holding Korvo.ini, then separators are turned into
  // the host's.
  EXPECT_EQ(config.root_path(), korvo_test::HostSeparators(dir.path() + "/data"));
  EXPECT_EQ(config.log_file(), korvo_test::HostSeparators(dir.path() + "/logs\\korvo.log"));
  EXPECT_EQ(config.MasksFor(3).debug_mask, 3u);
  // [Log.1425] replaces only DebugMask for module 1425. Module 3 has no section of its own, so it
  // keeps the [Log] value 3, read from 0x3.
  EXPECT_EQ(config.MasksFor(1425).debug_mask, 7u);
  EXPECT_EQ(config.MasksFor(1425).file_mask, 1u) << "not overridden: the default";
}

TEST(FactoryConfig, AbsoluteRootPathIsKept) {
  TempDir dir;
  std::string ini = dir.Write("Korvo.ini", "[Factory]\nRootPath=/srv/game\n");
  // An absolute RootPath is returned as written and is not joined to the ini's folder.
  EXPECT_EQ(FactoryConfig(ini).root_path(), "/srv/game");
}

TEST(ConfigRegistry, AnswersOnlyTheRootPathKey) {
  std::string root = "/srv/game";
  // The registry asks the lambda for the root on every call, so clearing root later changes what
  // OpenKey answers.
  korvo_factory::ConfigRegistry registry([&] { return root; });
  uintptr_t key = 0;
  EXPECT_EQ(registry.OpenKey(0x1, "korvo_rootpath", 1, korvo::kConfigRootKey, &key), 0) << "wrong parent";
  EXPECT_EQ(registry.OpenKey(korvo::kConfigRootKey, "other", 1, korvo::kConfigRootKey, &key), 0);
  // The key name matches regardless of case. Only this one name, opened under kConfigRootKey,
  // succeeds.
  ASSERT_NE(registry.OpenKey(korvo::kConfigRootKey, "KORVO_ROOTPATH", 1, korvo::kConfigRootKey, &key), 0);

  char buf[260];
  uint32_t type = 1, size = sizeof buf;
  ASSERT_NE(registry.QueryValue(key, "korvo_rootpath_data", &type, buf, &size), 0);
  EXPECT_STREQ(buf, "/srv/game");
  // size reports the bytes written including the terminator: the nine characters of "/srv/game"
  // plus one make 10.
  EXPECT_EQ(size, 10u);
  size = 4;
  // A 4-byte buffer is too small, so the call fails and size is set to the 10 bytes needed.
  EXPECT_EQ(registry.QueryValue(key, "korvo_rootpath_data", &type, buf, &size), 0) << "too small";
  EXPECT_EQ(size, 10u) << "the size needed";
  EXPECT_EQ(registry.QueryValue(key, "other", &type, buf, &size), 0);

  // An empty root makes the key itself unopenable.
  root.clear();
  EXPECT_EQ(registry.OpenKey(korvo::kConfigRootKey, "korvo_rootpath", 1, korvo::kConfigRootKey, &key), 0)
      << "no root configured";
  EXPECT_EQ(registry.GetComponentID(), 991u);
}

}  // namespace
}  // namespace korvo_test
