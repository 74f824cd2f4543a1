// file_system_manager_names_test.cpp -- the manager (260) refuses a copy or move onto its own source, and names that leave a directory root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korvo/platform/error.h"
#include "korvo/vfs/file_system_manager.h"
#include "manager_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

struct SameFileCase {
  const char* label;
  bool pack;         // a pack root, else a directory root
  bool two_handles;  // the target root is a second handle on the same storage
  const char* source;
  const char* target;
  bool refused;
};

// a.txt and d\x.txt exist in each root. Packs compare names without regard
// to ASCII case; directories compare native paths, and on this host a.txt
// and A.TXT are two files. Two handles on one directory are one storage.
const SameFileCase kSameFileCases[] = {
    {"pack same name", true, false, "a.txt", "a.txt", true},
    {"pack other case", true, false, "a.txt", "A.TXT", true},
    {"pack leading backslash", true, false, "a.txt", "\\a.txt", true},
    {"pack slashes and case", true, false, "d\\x.txt", "D/X.TXT", true},
    {"pack into its own directory", true, false, "d\\x.txt", "d\\", true},
    {"pack no target name", true, false, "a.txt", "", true},
    {"pack other name", true, false, "a.txt", "b.txt", false},
    {"directory same name", false, false, "a.txt", "a.txt", true},
    {"directory leading backslash", false, false, "a.txt", "\\a.txt", true},
    {"directory dot", false, false, "d\\x.txt", "d\\.\\x.txt", true},
    {"directory into its own directory", false, false, "d\\x.txt", "d\\", true},
    {"directory two handles", false, true, "a.txt", "a.txt", true},
    {"directory other name", false, false, "a.txt", "b.txt", false},
};

class ManagerSameFile : public ManagerTest, public ::testing::WithParamInterface<SameFileCase> {
 protected:
  // The root for the case, holding a.txt and d\x.txt.
  std::string MakeRoot() {
    if (GetParam().pack) return MakePack("p.vfs", {{"a.txt", "alpha"}, {"d\\x.txt", "ex"}});
    dir_.Write("r/a.txt", "alpha");
    dir_.Write("r/d/x.txt", "ex");
    return dir_ / "r";
  }
};

TEST_P(ManagerSameFile, CopyAndMoveOntoTheSourceAreRefusedAndDeleteNothing) {
  const SameFileCase& c = GetParam();
  const std::string path = MakeRoot();
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "MoveFile" : "CopyFile");
    const VfsHandle source = manager_->OpenRoot(path.c_str(), kOpenExisting);
    const VfsHandle target = c.two_handles ? manager_->OpenRoot(path.c_str(), kOpenExisting) : source;
    ASSERT_NE(source, kInvalidHandle);
    ASSERT_NE(target, kInvalidHandle);
    const std::string content = Read(source, c.source);
    ASSERT_FALSE(content.empty());
    kp_set_last_error(0);
    const int32_t done = move ? manager_->MoveFile(source, c.source, target, c.target)
                              : manager_->CopyFile(source, c.source, target, c.target);
    if (c.refused) {
      EXPECT_EQ(done, 0);
      EXPECT_EQ(kp_last_error(), KP_ERROR_SAME_FILE);
      EXPECT_TRUE(ReportedContains("] is its own target")) << ::testing::PrintToString(sink_.lines);
    } else {
      EXPECT_EQ(done, 1);
    }
    if (c.two_handles) {
      EXPECT_EQ(manager_->CloseRoot(target), 1);
    }
    EXPECT_EQ(manager_->CloseRoot(source), 1);
    const VfsHandle again = manager_->OpenRoot(path.c_str(), kOpenExisting);
    if (c.refused || !move) {
      EXPECT_EQ(Read(again, c.source), content) << "the source is whole";
    }
    if (!c.refused) {
      EXPECT_EQ(Read(again, c.target), content);
    }
    if (!c.refused && move) {
      // Put back what the move took, for the next pass.
      EXPECT_EQ(Write(again, c.source, content), 1);
    }
    EXPECT_EQ(manager_->CloseRoot(again), 1);
    sink_.lines.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ManagerSameFile, ::testing::ValuesIn(kSameFileCases), RowLabel());

// Two handles on one pack would each store their own table; a pack open
// for writing is not shared, so the second is never had and no copy can
// run between them.
TEST_F(ManagerTest, APackOpenForWritingGivesNoSecondHandle) {
  const std::string pack = MakePack("p.vfs", {{"a.txt", "alpha"}});
  const VfsHandle first = manager_->OpenRoot(pack.c_str(), kOpenExisting);
  ASSERT_NE(first, kInvalidHandle);
  for (const int32_t mode : {kOpenExisting, kOpenReadOnly})
    EXPECT_EQ(manager_->OpenRoot(pack.c_str(), mode), kInvalidHandle) << mode;
  const std::string link = dir_ / "q.vfs";
  if (!korvo_test::MakeSymlink(pack, link, false)) GTEST_SKIP() << "no symbolic links here";
  EXPECT_EQ(manager_->OpenRoot(link.c_str(), kOpenExisting), kInvalidHandle) << "nor under another name";
  EXPECT_EQ(manager_->CloseRoot(first), 1);
}

// Through the manager as `korvo vfs` drives it: a directory mount or root
// gives nothing above it.
TEST_F(ManagerTest, DirectoryMountsAndRootsKeepNamesInside) {
  dir_.Write("outside.txt", "outside");
  dir_.Write("d/in/s.txt", "s");
  ASSERT_NE(manager_->Mount((dir_ / "d").c_str(), ""), kInvalidHandle);
  const VfsHandle root = manager_->OpenRoot((dir_ / "d").c_str(), kOpenExisting);
  ASSERT_NE(root, kInvalidHandle);
  kp_set_last_error(0);
  EXPECT_EQ(OpenRead("..\\outside.txt"), "");
  EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_NAME);
  EXPECT_EQ(Read(root, "..\\outside.txt"), "");
  EXPECT_EQ(manager_->FindFirst(root, "..", 0), kInvalidHandle);
  kp_set_last_error(0);
  EXPECT_EQ(manager_->CopyFile(root, "in\\s.txt", root, "..\\outside.txt"), 0);
  EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_NAME);
  EXPECT_EQ(manager_->MoveFile(root, "in\\s.txt", root, "..\\moved.txt"), 0);
  EXPECT_EQ(manager_->DeleteFile(root, "..\\outside.txt"), 0);
  EXPECT_EQ(manager_->CloseRoot(root), 1);
  EXPECT_EQ(ReadFile(dir_ / "outside.txt"), "outside");
  EXPECT_EQ(ReadFile(dir_ / "d/in/s.txt"), "s") << "a refused move keeps its source";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "moved.txt"));
}

}  // namespace
}  // namespace korvo_test
