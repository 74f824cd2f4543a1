// local_file_system_test.cpp -- the local file system (258) alone: names under mounts, and what its roots do as native directories.
//
// What it promises of a root as the pack file system does is in
// file_system_contract_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_system_fixture.h"
#include "korvo/platform/error.h"
#include "korvo/platform/file.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"
#include "local_file_system.h"
#include "zlib_filter.h"

namespace korvo_test {
namespace {

namespace fs = std::filesystem;
using korvo::vfs::IRWFilter;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::Owned;
using korvo::vfs::kAttrAbsent;
using korvo::vfs::kAttrDirectory;
using korvo::vfs::kAttrFile;
using korvo::vfs::kLocateAbsent;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenOrCreate;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

constexpr int32_t kAsGiven = IVfsFileSystem::kOpenNameAsGiven;

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

using LocalFsTest = FileSystemTest<IVfsFileSystem::kComponentIdLocal>;

// ---- names under mounts ----

// One mount under the empty prefix, one under data\; the name data\x.txt
// is tried against both in ascending handle order.
struct MountOrderCase {
  const char* label;
  bool plain_first;     // the empty-prefix mount gets the lower handle
  bool plain_has_file;  // plain/data/x.txt exists
  bool data_has_file;   // data/x.txt exists
  const char* expected;
};

class LocalFsMountOrder : public LocalFsTest, public ::testing::WithParamInterface<MountOrderCase> {};

TEST_P(LocalFsMountOrder, FirstExistingFileInHandleOrderWins) {
  const MountOrderCase& c = GetParam();
  if (c.plain_has_file) dir_.Write("plain/data/x.txt", "from plain");
  if (c.data_has_file) dir_.Write("data/x.txt", "from data");
  fs::create_directories(dir_ / "plain");
  fs::create_directories(dir_ / "data");
  const std::string plain = dir_ / "plain";
  const std::string data = dir_ / "data";
  VfsHandle first, second;
  if (c.plain_first) {
    first = fs_->MountPack(plain.c_str(), "");
    second = fs_->MountPack(data.c_str(), "data");
  } else {
    first = fs_->MountPack(data.c_str(), "data\\");
    second = fs_->MountPack(plain.c_str(), "");
  }
  ASSERT_NE(first, kInvalidHandle);
  ASSERT_LT(first, second);
  EXPECT_EQ(Opened("data\\x.txt"), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalFsMountOrder,
    ::testing::Values(MountOrderCase{"both, plain first", true, true, true, "from plain"},
                      MountOrderCase{"both, data first", false, true, true, "from data"},
                      MountOrderCase{"only under data, plain first", true, false, true, "from data"},
                      MountOrderCase{"only under plain, data first", false, true, false, "from plain"},
                      MountOrderCase{"nowhere", true, false, false, "<none>"}));

TEST_F(LocalFsTest, NamesOnlyOpenUnderTheirPrefix) {
  dir_.Write("data/sub/x.txt", "x");
  ASSERT_NE(fs_->MountPack((dir_ / "data").c_str(), "pre"), kInvalidHandle);
  EXPECT_EQ(Opened("pre\\sub\\x.txt"), "x");
  EXPECT_EQ(Opened("sub\\x.txt"), "<none>");
  EXPECT_EQ(Opened("prefix\\sub\\x.txt"), "<none>") << "the prefix ends at its backslash";
  EXPECT_EQ(Opened("pre\\sub"), "<none>") << "a directory is not a file";
  EXPECT_EQ(Opened("pre\\"), "<none>");
}

TEST_F(LocalFsTest, SlashesBackslashesAndTrimmedNamesReachOneCachedFile) {
  dir_.Write("data/sub/x.txt", "slashes");
  const std::string trailing = Backslashed(dir_ / "data") + "\\  ";
  ASSERT_NE(fs_->MountPack(trailing.c_str(), "pre/"), kInvalidHandle);
  const VfsHandle a = fs_->OpenFile("pre\\sub\\x.txt", 0);
  ASSERT_NE(a, kInvalidHandle);
  EXPECT_EQ(Text(fs_->GetFileBuffer(a)), "slashes");
  EXPECT_EQ(fs_->OpenFile("pre/sub/x.txt", 0), a);
  EXPECT_EQ(fs_->OpenFile("\\pre/sub\\x.txt  \r\nignored", 0), a);
  EXPECT_EQ(fs_->CloseFile(a), 1);
  EXPECT_EQ(fs_->CloseFile(a), 1);
  EXPECT_EQ(fs_->CloseFile(a), 0);
}

TEST_F(LocalFsTest, SameNativeFileTwiceGivesOneHandleWithOneMoreReference) {
  const std::string path = dir_.Write("a.txt", "first");
  ASSERT_NE(fs_->MountPack(dir_.path().c_str(), ""), kInvalidHandle);
  const VfsHandle a = fs_->OpenFile("a.txt", 0);
  ASSERT_NE(a, kInvalidHandle);
  EXPECT_EQ(fs_->OpenFile("a.txt", 0), a);
  EXPECT_EQ(fs_->CloseFile(a), 1);
  EXPECT_EQ(fs_->CloseFile(a), 0);
  EXPECT_EQ(fs_->GetFileBuffer(a), nullptr) << "with limit 0 the last close drops it";
  // The name went back to its mount: the next open reads the disk again.
  dir_.Write("a.txt", "second");
  EXPECT_EQ(Opened("a.txt"), "second");
}

TEST_F(LocalFsTest, CacheLimitKeepsClosedFilesUntilLowered) {
  dir_.Write("a.txt", "0123456789");
  ASSERT_NE(fs_->MountPack(dir_.path().c_str(), ""), kInvalidHandle);
  EXPECT_EQ(fs_->SetCacheLimit(1000), 0);
  const VfsHandle a = fs_->OpenFile("a.txt", 0);
  ASSERT_NE(a, kInvalidHandle);
  EXPECT_EQ(fs_->CloseFile(a), 0);
  dir_.Write("a.txt", "changed");
  EXPECT_EQ(fs_->OpenFile("a.txt", 0), a) << "still cached";
  EXPECT_EQ(Text(fs_->GetFileBuffer(a)), "0123456789");
  EXPECT_EQ(fs_->CloseFile(a), 0);
  EXPECT_EQ(fs_->SetCacheLimit(0), 1);
  EXPECT_EQ(Opened("a.txt"), "changed");
}

TEST_F(LocalFsTest, KeepCaseClearFoldsTheNameButNotTheNativeDirectory) {
  dir_.Write("Mixed Case/Sub/File.TXT", "found");
  fs_->SetKeepCase(0);
  EXPECT_EQ(fs_->GetKeepCase(), 0);
  const VfsHandle mount = fs_->MountPack((dir_ / "Mixed Case").c_str(), "Data");
  ASSERT_NE(mount, kInvalidHandle);
  const VfsHandle a = fs_->OpenFile("DATA\\Sub\\File.TXT", 0);
  ASSERT_NE(a, kInvalidHandle) << "the prefix is folded, the rest read as given";
  EXPECT_EQ(Text(fs_->GetFileBuffer(a)), "found");
  EXPECT_EQ(fs_->OpenFile("data\\sub\\file.txt", 0), a) << "cached under the folded name";
  EXPECT_EQ(fs_->CloseFile(a), 1);
  EXPECT_EQ(fs_->CloseFile(a), 0);
  if (korvo_test::CaseSensitiveDisk(dir_.path()))
    EXPECT_EQ(Opened("data\\sub\\file.txt"), "<none>") << "the disk is case-sensitive";
  // The manager hands over a normalised name with its case.
  const VfsHandle b = fs_->LoadFile(mount, "Data\\Sub\\File.TXT", 0, kAsGiven);
  ASSERT_NE(b, kInvalidHandle);
  EXPECT_EQ(Text(fs_->GetFileBuffer(b)), "found");
  EXPECT_EQ(fs_->CloseFile(b), 0);
  EXPECT_EQ(Opened("data\\Sub\\File.TXT", kAsGiven), "found");
}

TEST_F(LocalFsTest, KeepCaseSetComparesThePrefixExactly) {
  dir_.Write("d/x.txt", "x");
  ASSERT_NE(fs_->MountPack((dir_ / "d").c_str(), "Data"), kInvalidHandle);
  EXPECT_EQ(Opened("Data\\x.txt"), "x");
  EXPECT_EQ(Opened("data\\x.txt"), "<none>");
}

TEST_F(LocalFsTest, NameRememberedForAGoneMountOpensFromTheCurrentMounts) {
  dir_.Write("old/x.txt", "old");
  dir_.Write("new/x.txt", "new");
  const VfsHandle old_mount = fs_->MountPack((dir_ / "old").c_str(), "");
  ASSERT_EQ(Opened("x.txt"), "old");  // closing gives the name back to old_mount
  fs_->UnmountAll();
  // The old mount's handle now names a root; the new mount has another.
  const VfsHandle root = Root(dir_.path(), kOpenReadOnly);
  EXPECT_EQ(root, old_mount);
  ASSERT_NE(fs_->MountPack((dir_ / "new").c_str(), ""), kInvalidHandle);
  EXPECT_EQ(Opened("x.txt"), "new");
}

TEST_F(LocalFsTest, UnmountAllLeavesNothingToOpen) {
  dir_.Write("x.txt", "x");
  ASSERT_NE(fs_->MountPack(dir_.path().c_str(), ""), kInvalidHandle);
  fs_->UnmountAll();
  EXPECT_EQ(Opened("x.txt"), "<none>");
}

TEST_F(LocalFsTest, LocatePathGivesThePlatformAttributes) {
  const std::string file = dir_.Write("m/x.txt", "x");
  ASSERT_NE(fs_->MountPack((dir_ / "m").c_str(), "pre"), kInvalidHandle);
  EXPECT_EQ(fs_->LocatePath(file.c_str()), static_cast<int32_t>(KP_FILE_ATTR_NORMAL));
  EXPECT_EQ(fs_->LocatePath(Backslashed(file).c_str()), static_cast<int32_t>(KP_FILE_ATTR_NORMAL));
  EXPECT_EQ(fs_->LocatePath((dir_ / "m").c_str()), static_cast<int32_t>(KP_FILE_ATTR_DIRECTORY));
  EXPECT_EQ(fs_->LocatePath((dir_ / "missing").c_str()), kLocateAbsent);
  EXPECT_EQ(fs_->LocatePath("pre\\x.txt"), static_cast<int32_t>(KP_FILE_ATTR_NORMAL)) << "a mounted name";
  EXPECT_EQ(fs_->LocatePath("pre\\missing.txt"), kLocateAbsent);
}

// ---- roots ----

TEST_F(LocalFsTest, WritesLandAsNativeFilesWithExactlyTheirBytes) {
  const VfsHandle root = Root(dir_.path() + "/", kOpenExisting);
  EXPECT_EQ(Write(root, "a\\b/c.txt", "a long first content"), 1);
  EXPECT_EQ(ReadFile(dir_ / "a/b/c.txt"), "a long first content");
  EXPECT_EQ(Write(root, "a\\b\\c.txt", "short"), 1);
  EXPECT_EQ(ReadFile(dir_ / "a/b/c.txt"), "short");
  EXPECT_EQ(Write(root, "a\\b\\c.txt", ""), 1) << "an empty file";
  EXPECT_TRUE(fs::exists(dir_ / "a/b/c.txt"));
  EXPECT_EQ(ReadFile(dir_ / "a/b/c.txt"), "");
  EXPECT_EQ(Read(root, "a\\b"), "<null>") << "a directory, named without its backslash";
}

TEST_F(LocalFsTest, DeleteDirOfTheRootItselfKeepsItsNativeDirectory) {
  TempDir other;
  other.Write("x.txt", "x");
  other.Write("s/y.txt", "y");
  const VfsHandle root = Root(other.path(), kOpenCreateAlways);
  EXPECT_EQ(fs_->DeleteDir(root, "\\"), 1);
  EXPECT_TRUE(fs::is_directory(other.path()));
  EXPECT_TRUE(fs::is_empty(other.path()));
}

TEST_F(LocalFsTest, DeleteDirRemovesLinksWithoutFollowingThem) {
  TempDir outside;
  outside.Write("precious.txt", "precious");
  outside.Write("more/data.txt", "data");
  dir_.Write("t/own.txt", "own");
  if (!korvo_test::MakeSymlink(outside.path(), dir_ / "t/link", true)) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(korvo_test::MakeSymlink(outside.path(), dir_ / "toplink", true));
  const VfsHandle root = Root(dir_.path(), kOpenExisting);
  EXPECT_EQ(fs_->DeleteDir(root, "t"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "t"));
  EXPECT_EQ(fs_->DeleteDir(root, "toplink"), 1) << "the link itself goes";
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "toplink")));
  EXPECT_EQ(ReadFile(outside / "precious.txt"), "precious");
  EXPECT_EQ(ReadFile(outside / "more/data.txt"), "data");
}

// Native directories are known with or without their trailing separator;
// the root's own directory is one.
TEST_F(LocalFsTest, GetAttributesKnowsADirectoryWithoutItsBackslash) {
  dir_.Write("d/x.txt", "x");
  const VfsHandle root = Root(dir_.path(), kOpenReadOnly);
  EXPECT_EQ(fs_->GetAttributes(root, "d"), kAttrDirectory);
  EXPECT_EQ(fs_->GetAttributes(root, ""), kAttrDirectory) << "the root's own directory";
}

TEST_F(LocalFsTest, CreatePathMakesDirectoriesButNoFile) {
  const VfsHandle root = Root(dir_.path(), kOpenOrCreate);
  EXPECT_EQ(fs_->CreatePath(root, "a\\b\\c.txt"), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b"));
  EXPECT_FALSE(fs::exists(dir_ / "a/b/c.txt"));
  EXPECT_EQ(fs_->CreatePath(root + 100, "q\\"), 0) << "unknown root";
}

TEST_F(LocalFsTest, OpenRootOfAMissingDirectoryWorksOnceWritesMakeIt) {
  const VfsHandle root = Root(dir_ / "later/deeper", kOpenOrCreate);
  EXPECT_EQ(Write(root, "x.txt", "x"), 1);
  EXPECT_EQ(ReadFile(dir_ / "later/deeper/x.txt"), "x");
  EXPECT_EQ(fs_->ClosePack(root), 1);
  EXPECT_EQ(fs_->ClosePack(root), 0);
  EXPECT_EQ(Read(root, "x.txt"), "<null>");
}

// Unlike a pack, a native directory named without its separator still
// takes the copy under the source's name.
TEST_F(LocalFsTest, CopyFileIntoADirectoryNamedWithoutItsBackslash) {
  dir_.Write("src/docs/a.txt", "source");
  dir_.Write("dst/into/keep.txt", "keep");
  const VfsHandle source = Root(dir_ / "src", kOpenReadOnly);
  const VfsHandle target = Root(dir_ / "dst", kOpenExisting);
  EXPECT_EQ(fs_->CopyFile(source, "docs\\a.txt", target, "into"), 1);
  EXPECT_EQ(ReadFile(dir_ / "dst/into/a.txt"), "source");
}

TEST_F(LocalFsTest, CopyFileOverwritesAReadOnlyTarget) {
  dir_.Write("src/s.txt", "source");
  const std::string readonly = dir_.Write("dst/ro.txt", "old read-only content");
  fs::permissions(readonly, fs::perms::owner_read | fs::perms::group_read);
  const VfsHandle source = Root(dir_ / "src", kOpenReadOnly);
  const VfsHandle target = Root(dir_ / "dst", kOpenExisting);
  EXPECT_EQ(fs_->CopyFile(source, "s.txt", target, "ro.txt"), 1);
  EXPECT_EQ(ReadFile(readonly), "source");
  EXPECT_EQ(kp_file_attributes(readonly.c_str()) & KP_FILE_ATTR_READONLY, 0u);
}

TEST_F(LocalFsTest, CopyFileOntoItselfLeavesItWhole) {
  dir_.Write("d/s.txt", "must survive");
  const VfsHandle a = Root(dir_ / "d", kOpenExisting);
  const VfsHandle b = Root(dir_.path(), kOpenExisting);
  EXPECT_EQ(fs_->CopyFile(a, "s.txt", a, "s.txt"), 0);
  EXPECT_EQ(fs_->CopyFile(a, "s.txt", b, "d\\s.txt"), 0);
  EXPECT_EQ(fs_->CopyFile(a, "s.txt", b, "d\\..\\d\\"), 0);
  EXPECT_EQ(ReadFile(dir_ / "d/s.txt"), "must survive");
}

// ---- names that would leave their directory ----

// Every file and directory under the folder with its content, but for
// those under skip: what an operation must not have touched.
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& skip) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (path.compare(0, skip.size(), skip) == 0) continue;
    seen[path] = entry.is_regular_file() ? ReadFile(path) : "<dir>";
  }
  return seen;
}

struct EscapeCase {
  const char* label;
  const char* name;  // relative to the root r (or the mount m)
};

// Names that reach outside.txt, outdir\ or the folder itself from r\ or
// m\, or a drive.
const EscapeCase kEscapes[] = {
    {"parent file", "..\\outside.txt"},
    {"down then up past the top", "in\\..\\..\\outside.txt"},
    {"slashes", "../outside.txt"},
    {"leading backslash", "\\..\\outside.txt"},
    {"parent itself", ".."},
    {"parent as a directory", "..\\"},
    {"into a sibling", "..\\outdir\\o.txt"},
    {"far above", "..\\..\\..\\..\\..\\..\\..\\..\\etc\\hostname"},
    {"drive", "c:\\outside.txt"},
};

class LocalFsEscape : public LocalFsTest, public ::testing::WithParamInterface<EscapeCase> {
 protected:
  void SetUp() override {
    LocalFsTest::SetUp();
    dir_.Write("outside.txt", "outside");
    dir_.Write("outdir/o.txt", "o");
    dir_.Write("r/in/s.txt", "s");
    dir_.Write("m/in.txt", "m");
    root_ = Root(dir_ / "r", kOpenExisting);
    ASSERT_NE(fs_->MountPack((dir_ / "m").c_str(), ""), kInvalidHandle);
    before_ = Snapshot(dir_.path(), dir_ / "r");
    kp_set_last_error(0);
  }
  // The call failed for the name, said so, and touched nothing outside r.
  void ExpectRefused(bool failed, const char* operation) {
    EXPECT_TRUE(failed) << operation;
    EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_NAME) << operation;
    EXPECT_TRUE(ReportedContains("] refused: outside its directory")) << operation;
    EXPECT_EQ(Snapshot(dir_.path(), dir_ / "r"), before_) << operation;
    sink_.lines.clear();
    kp_set_last_error(0);
  }
  VfsHandle root_ = kInvalidHandle;
  std::map<std::string, std::string> before_;
};

TEST_P(LocalFsEscape, NoOperationReachesOutsideItsRootOrMount) {
  const std::string name = GetParam().name;
  const char* n = name.c_str();
  ExpectRefused(Read(root_, name) == "<null>", "ReadFile");
  ExpectRefused(Write(root_, name, "overwritten") == 0, "WriteFile");
  ExpectRefused(fs_->GetAttributes(root_, n) == kAttrAbsent, "GetAttributes");
  ExpectRefused(fs_->DeleteFile(root_, n) == 0, "DeleteFile");
  ExpectRefused(fs_->DeleteDir(root_, n) == 0, "DeleteDir");
  ExpectRefused(fs_->CreatePath(root_, (name + "\\made\\").c_str()) == 0, "CreatePath");
  ExpectRefused(fs_->FindFirst(root_, n, 1) == kInvalidHandle, "FindFirst");
  ExpectRefused(fs_->CopyFile(root_, n, root_, "copied.txt") == 0, "CopyFile from");
  ExpectRefused(fs_->CopyFile(root_, "in\\s.txt", root_, n) == 0, "CopyFile onto");
  ExpectRefused(Opened(name) == "<none>", "OpenFile under a mount");
  EXPECT_FALSE(fs::exists(dir_ / "r/copied.txt"));
}

INSTANTIATE_TEST_SUITE_P(Names, LocalFsEscape, ::testing::ValuesIn(kEscapes), RowLabel());

TEST_F(LocalFsTest, NamesWithDotsThatStayInsideAreTaken) {
  fs::create_directories(dir_ / "r");
  const VfsHandle root = Root(dir_ / "r", kOpenExisting);
  // Windows keeps no name ending in a dot ("..." among them).
#ifdef _WIN32
  for (const char* name : {"..name.txt", "a..b.txt", "sub\\.\\x.txt", "sub\\..x\\y.txt"}) {
#else
  for (const char* name : {"..name.txt", "a..b.txt", "sub\\.\\x.txt", "...", "sub\\..x\\y.txt"}) {
#endif
    EXPECT_EQ(Write(root, name, name), 1) << name;
    EXPECT_EQ(Read(root, name), name);
  }
  EXPECT_EQ(ReadFile(dir_ / "r/sub/x.txt"), "sub\\.\\x.txt");
}

// ---- searches ----

class LocalFsSearch : public LocalFsTest {
 protected:
  void SetUp() override {
    LocalFsTest::SetUp();
    dir_.Write("top.txt", "t");
    dir_.Write("start/a.txt", "a");
    dir_.Write("start/b.txt", "b");
    dir_.Write("start/.dotfile", "d");
    dir_.Write("start/s1/c.txt", "c");
    dir_.Write("start/s1/t/d.txt", "d");
    dir_.Write("start/s2/e.txt", "e");
    dir_.Write("start/.hidden/z.txt", "z");
    fs::create_directories(dir_ / "start/empty");
    root_ = Root(dir_.path(), kOpenReadOnly);
  }
  static std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

  VfsHandle root_ = kInvalidHandle;
};

// Files whose names start with a dot are found; directories whose names
// do are kept out of sight.
TEST_F(LocalFsSearch, DotFilesAreFoundAndDotDirectoriesSkipped) {
  const std::vector<std::string> relative = Search(root_, "start", true, true);
  EXPECT_TRUE(BreadthFirst(relative)) << ::testing::PrintToString(relative);
  EXPECT_EQ(Set(relative),
            (std::set<std::string>{"a.txt", "b.txt", ".dotfile", "s1\\c.txt", "s2\\e.txt", "s1\\t\\d.txt"}));
  EXPECT_EQ(relative.size(), 6u) << "each file once";
  EXPECT_EQ(Set(Search(root_, "start/", false, true)), (std::set<std::string>{"a.txt", "b.txt", ".dotfile"}));
  EXPECT_EQ(Search(root_, "", false), (std::vector<std::string>{"top.txt"}));
  EXPECT_EQ(fs_->FindFirst(root_, "start\\empty", 1), kInvalidHandle);
}

TEST_F(LocalFsSearch, ALoopOfLinksEnds) {
  if (!korvo_test::MakeSymlink(dir_ / "start", dir_ / "start/s2/back", true)) GTEST_SKIP() << "no symbolic links here";
  const std::vector<std::string> found = Search(root_, "start", true, true);
  EXPECT_TRUE(BreadthFirst(found));
  EXPECT_GT(found.size(), 6u) << "files met again through the link";
}

// ---- filters, head info, creation ----

TEST_F(LocalFsTest, FiltersAreKeptAndAnyUnregisteredExtensionGivesTheDefault) {
  const Owned<IRWFilter> zlib_owner(korvo::vfs::CreateZlibFilter(&sink_));
  IRWFilter* zlib = zlib_owner.get();
  ASSERT_NE(zlib, nullptr);
  EXPECT_EQ(fs_->GetFilter("a.txt"), nullptr) << "no default filter of its own";
  EXPECT_EQ(fs_->RegisterFilter("", zlib), 1);
  EXPECT_EQ(fs_->RegisterFilter("raw", nullptr), 1);
  EXPECT_EQ(fs_->GetFilter("a.txt"), zlib);
  EXPECT_EQ(fs_->GetFilter("a.?fdt"), zlib);
  EXPECT_EQ(fs_->GetFilter("dir.x\\noext"), zlib);
  EXPECT_EQ(fs_->GetFilter("a.RAW"), nullptr);
  EXPECT_EQ(fs_->GetFilter(nullptr), zlib);
  // Reads and writes never pass through them.
  const VfsHandle root = Root(dir_.path(), kOpenExisting);
  EXPECT_EQ(Write(root, "x.txt", "plain bytes"), 1);
  EXPECT_EQ(ReadFile(dir_ / "x.txt"), "plain bytes");
  fs_.reset();  // before the filter it was given
}

TEST_F(LocalFsTest, HeadInfoSucceedsWithoutTouchingAnything) {
  const std::string path = dir_.Write("pack.vfs", "not a pack at all");
  const kp_file_t file = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(file, KP_INVALID_FILE);
  uint32_t a = 0xAAAAAAAAu, b = 0xBBBBBBBBu;
  char text[8] = "unset";
  EXPECT_EQ(fs_->ReadHeadInfo(file, &a, &b, text, sizeof text), 1);
  EXPECT_EQ(a, 0xAAAAAAAAu);
  EXPECT_EQ(b, 0xBBBBBBBBu);
  EXPECT_STREQ(text, "unset");
  EXPECT_EQ(fs_->ReadHeadInfo(file, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(fs_->WriteHeadInfo(file, 1, 2, "label"), 1);
  kp_file_close(file);
  EXPECT_EQ(ReadFile(path), "not a pack at all");
}

TEST_F(LocalFsTest, CreationFunctionMakesAnInitialisedComponentThatOwnsItsParts) {
  Owned<IVfsFileSystem> made(korvo::vfs::CreateLocalFileSystem(nullptr, &sink_));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetComponentID(), IVfsFileSystem::kComponentIdLocal);
  EXPECT_EQ(made->OwnsFileMapper(), 1);
  EXPECT_EQ(made->OwnsHandleAllocator(), 1);
  EXPECT_EQ(made->GetKeepCase(), 1);
  EXPECT_EQ(made->Init(nullptr), 0) << "once only";
  dir_.Write("x.txt", "x");
  EXPECT_NE(made->MountPack(dir_.path().c_str(), ""), kInvalidHandle);
  const VfsHandle file = made->OpenFile("x.txt", 0);
  EXPECT_NE(file, kInvalidHandle);
  made.reset();  // with the file still open
  EXPECT_TRUE(sink_.lines.empty());
}

// ---- failures ----

// Every operation fails on a component that has not been initialised.
TEST_F(LocalFsTest, EverythingFailsBeforeInit) {
  dir_.Write("x.txt", "x");
  const Owned<IVfsFileSystem> raw = Make();
  ASSERT_NE(raw, nullptr);
  const std::string where = dir_.path();
  const char* path = where.c_str();
  const Owned<IVfsBuffer> owned_content = Buf("x");
  IVfsBuffer* content = owned_content.get();
  uint32_t a = 0, b = 0;
  EXPECT_EQ(raw->MountPack(path, ""), kInvalidHandle);
  EXPECT_EQ(raw->OpenFile("x.txt", 0), kInvalidHandle);
  EXPECT_EQ(raw->LoadFile(0, "x.txt", 0, 0), kInvalidHandle);
  EXPECT_EQ(raw->GetFileBuffer(0), nullptr);
  EXPECT_EQ(raw->CloseFile(0), 0);
  EXPECT_EQ(raw->SetCacheLimit(10), 0);
  EXPECT_EQ(raw->OpenPack(path, kOpenExisting), kInvalidHandle);
  EXPECT_EQ(raw->ClosePack(0), 0);
  EXPECT_EQ(raw->CopyFile(0, "x.txt", 0, "y.txt"), 0);
  EXPECT_EQ(raw->ReadFile(0, "x.txt"), nullptr);
  EXPECT_EQ(raw->WriteFile(0, "x.txt", content), 0);
  EXPECT_EQ(raw->DeleteFile(0, "x.txt"), 0);
  EXPECT_EQ(raw->DeleteDir(0, ""), 0);
  EXPECT_EQ(raw->GetAttributes(0, ""), kAttrAbsent);
  EXPECT_EQ(raw->FindFirst(0, "", 1), kInvalidHandle);
  EXPECT_EQ(raw->FindNext(0), 0);
  EXPECT_EQ(raw->FindClose(0), 0);
  EXPECT_EQ(raw->GetFindPack(0), kInvalidHandle);
  EXPECT_EQ(raw->GetFindPath(0), nullptr);
  EXPECT_EQ(raw->GetFindRelativeName(0), nullptr);
  EXPECT_EQ(raw->CreatePath(0, "a\\"), 0);
  EXPECT_EQ(raw->RegisterFilter("x", nullptr), 0);
  EXPECT_EQ(raw->ReadHeadInfo(0, &a, &b, nullptr, 0), 0);
  EXPECT_EQ(raw->WriteHeadInfo(0, 1, 2, ""), 0);
  EXPECT_EQ(raw->LocatePath(path), kLocateAbsent);
  EXPECT_EQ(raw->OwnsFileMapper(), 0);
  EXPECT_EQ(raw->OwnsHandleAllocator(), 0);
  EXPECT_EQ(ReadFile(dir_ / "x.txt"), "x");
}

TEST_F(LocalFsTest, InvalidHandlesAndNullPathsFail) {
  dir_.Write("x.txt", "x");
  const VfsHandle root = Root(dir_.path(), kOpenCreateAlways);
  const Owned<IVfsBuffer> owned_content = Buf("x");
  IVfsBuffer* content = owned_content.get();
  EXPECT_EQ(fs_->MountPack(nullptr, ""), kInvalidHandle);
  EXPECT_EQ(fs_->MountPack(dir_.path().c_str(), nullptr), kInvalidHandle);
  EXPECT_EQ(fs_->MountPack("", ""), kInvalidHandle);
  EXPECT_EQ(fs_->OpenFile(nullptr, 0), kInvalidHandle);
  EXPECT_EQ(fs_->LoadFile(kInvalidHandle, "x.txt", 0, 0), kInvalidHandle);
  EXPECT_EQ(fs_->LoadFile(root, nullptr, 0, 0), kInvalidHandle);
  EXPECT_EQ(fs_->GetFileBuffer(kInvalidHandle), nullptr);
  EXPECT_EQ(fs_->CloseFile(kInvalidHandle), 0);
  EXPECT_EQ(fs_->OpenPack(nullptr, kOpenExisting), kInvalidHandle);
  EXPECT_EQ(fs_->OpenPack(dir_.path().c_str(), 4), kInvalidHandle);
  EXPECT_EQ(fs_->OpenPack("\t", kOpenExisting), kInvalidHandle);
  EXPECT_EQ(fs_->ClosePack(kInvalidHandle), 0);
  EXPECT_EQ(fs_->CopyFile(kInvalidHandle, "x.txt", root, "y.txt"), 0);
  EXPECT_EQ(fs_->CopyFile(root, "x.txt", kInvalidHandle, "y.txt"), 0);
  EXPECT_EQ(fs_->CopyFile(root, nullptr, root, "y.txt"), 0);
  EXPECT_EQ(fs_->CopyFile(root, "x.txt", root, nullptr), 0);
  EXPECT_EQ(fs_->ReadFile(kInvalidHandle, "x.txt"), nullptr);
  EXPECT_EQ(fs_->ReadFile(root, nullptr), nullptr);
  EXPECT_EQ(fs_->WriteFile(kInvalidHandle, "x.txt", content), 0);
  EXPECT_EQ(fs_->WriteFile(root, nullptr, content), 0);
  EXPECT_EQ(fs_->WriteFile(root, "x.txt", nullptr), 0);
  EXPECT_EQ(fs_->DeleteFile(kInvalidHandle, "x.txt"), 0);
  EXPECT_EQ(fs_->DeleteFile(root, nullptr), 0);
  EXPECT_EQ(fs_->DeleteDir(kInvalidHandle, ""), 0);
  EXPECT_EQ(fs_->DeleteDir(root, nullptr), 0);
  EXPECT_EQ(fs_->GetAttributes(kInvalidHandle, "x.txt"), kAttrAbsent);
  EXPECT_EQ(fs_->GetAttributes(root, nullptr), kAttrAbsent);
  EXPECT_EQ(fs_->FindFirst(kInvalidHandle, "", 1), kInvalidHandle);
  EXPECT_EQ(fs_->FindFirst(root, nullptr, 1), kInvalidHandle);
  EXPECT_EQ(fs_->FindNext(kInvalidHandle), 0);
  EXPECT_EQ(fs_->FindClose(kInvalidHandle), 0);
  EXPECT_EQ(fs_->GetFindPack(kInvalidHandle), kInvalidHandle);
  EXPECT_EQ(fs_->GetFindPath(kInvalidHandle), nullptr);
  EXPECT_EQ(fs_->GetFindRelativeName(kInvalidHandle), nullptr);
  EXPECT_EQ(fs_->CreatePath(kInvalidHandle, "a\\"), 0);
  EXPECT_EQ(fs_->CreatePath(root, nullptr), 0);
  EXPECT_EQ(fs_->RegisterFilter(nullptr, nullptr), 0);
  EXPECT_EQ(fs_->ReadHeadInfo(KP_INVALID_FILE, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(fs_->WriteHeadInfo(KP_INVALID_FILE, 0, 0, nullptr), 0);
  EXPECT_EQ(fs_->LocatePath(nullptr), kLocateAbsent);
  EXPECT_EQ(ReadFile(dir_ / "x.txt"), "x");
  EXPECT_FALSE(sink_.lines.empty());
  for (const std::string& line : Reported())
    EXPECT_EQ(line, ErrorShape("localfs", "param error!")) << "argument errors only";
}

}  // namespace
}  // namespace korvo_test
