// file_system_manager_test.cpp -- the file system manager (260): mounts, open by name, roots across file systems.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "buffer.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/temp_dir.h"
#include "manager_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::kAttrFile;
using korvo::vfs::kLocateAbsent;
using korvo::vfs::kLocateFile;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenOrCreate;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

TEST_F(ManagerTest, InitBuildsThePartsAndRegistersPacks) {
  // Beyond succeeding again, the later checks show the second Init left the local file system, the
  // pack registration and the keep-case setting as the first Init made them.
  EXPECT_EQ(manager_->Init(), 1) << "a second Init does nothing and succeeds";
  ASSERT_NE(manager_->GetLocalFileSystem(), nullptr);
  EXPECT_EQ(manager_->GetLocalFileSystem()->GetComponentID(), IVfsFileSystem::kComponentIdLocal);
  IVfsFileSystem* packs = manager_->GetFileSystem("vfs");
  ASSERT_NE(packs, nullptr);
  EXPECT_EQ(packs->GetComponentID(), IVfsFileSystem::kComponentIdPack);
  // The extension lookup ignores ASCII case, so "VFS" gives back the very pointer that "vfs" gave.
  EXPECT_EQ(manager_->GetFileSystem("VFS"), packs);
  // The pack file system and the local one each get a file mapper and a buffer cache of their own;
  // none is shared between them.
  EXPECT_NE(manager_->GetPackFileMapper(), manager_->GetLocalFileMapper());
  EXPECT_NE(manager_->GetPackBufferCache(), manager_->GetLocalBufferCache());
  EXPECT_EQ(manager_->GetKeepCase(), 1);
  // Registry route: the same object for every request.
  const auto again = Make<korvo::vfs::IVfsFileSystemManager>();  // its Destroy leaves the singleton alive
  // Comparing raw pointers is enough, since the registry hands back the object the fixture already
  // holds.
  EXPECT_EQ(again.get(), manager_.get());
}

TEST_F(ManagerTest, MountTakesDirectoriesAndRegisteredFilesOnly) {
  dir_.Write("d/a.txt", "a");
  dir_.Write("notes.zip", "not a pack");
  DebugCapture debug;
  const VfsHandle plain = manager_->Mount((dir_ / "d").c_str(), "");
  // The same directory mounts again with a trailing slash, and again with a trailing backslash
  // under the mount point "x"; neither form is refused as a different path.
  const VfsHandle slashed = manager_->Mount((dir_.path() + "/d/").c_str(), "");
  const VfsHandle backslashed = manager_->Mount((dir_.path() + "/d\\").c_str(), "x");
  EXPECT_NE(plain, kInvalidHandle);
  EXPECT_NE(slashed, kInvalidHandle);
  EXPECT_NE(backslashed, kInvalidHandle);
  EXPECT_NE(plain, slashed) << "every mount gets its own handle";
  EXPECT_EQ(manager_->GetHandleFileSystem(plain), manager_->GetLocalFileSystem());
  // The trace text is compared exactly, so any change to its wording or an added line break fails
  // here.
  const std::vector<std::string> success(3, "[VFS_TRACE]mount sucess");
  EXPECT_EQ(debug.texts(), success) << "one trace line per mount, without a line break";
  debug.clear();
  // notes.zip exists but no file system is registered for "zip", so it fails just like a path that
  // does not exist.
  EXPECT_EQ(manager_->Mount((dir_ / "notes.zip").c_str(), ""), kInvalidHandle);
  EXPECT_EQ(manager_->Mount((dir_ / "missing").c_str(), ""), kInvalidHandle);
  const std::vector<std::string> failure(2, "[VFS_TRACE]mount fails");
  EXPECT_EQ(debug.texts(), failure);
  // Of the three refused mounts, only the null path reaches the error sink; the two earlier
  // failures leave just a trace line.
  EXPECT_EQ(manager_->Mount(nullptr, ""), kInvalidHandle);
  EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("filesysmgr", "param error!")});
}

TEST_F(ManagerTest, NameInDirectoryAndPackFollowsTheOrder) {
  dir_.Write("d/readme.txt", "from the directory");
  const std::string pack = MakePack("p.vfs", {{"readme.txt", "from the pack"}, {"only\\pack.txt", "pack only"}});
  ASSERT_NE(manager_->Mount(pack.c_str(), ""), kInvalidHandle);
  ASSERT_NE(manager_->Mount((dir_ / "d").c_str(), ""), kInvalidHandle);

  // The pack was mounted before the directory, yet the directory answers, so the lookup order
  // comes from SetPackFirst and not from the order of mounting.
  EXPECT_EQ(OpenRead("readme.txt"), "from the directory") << "native files first by default";
  // The pack stores the name with a backslash, and the forward slashes of the request still find
  // it.
  EXPECT_EQ(OpenRead("only/pack.txt"), "pack only") << "then the packs";
  manager_->SetPackFirst(1);
  EXPECT_EQ(OpenRead("readme.txt"), "from the pack");
  EXPECT_EQ(OpenRead("README.TXT"), "from the pack") << "the pack mapper compares names without case";
  manager_->SetPackFirst(0);
  // A name found in neither source gives OpenRead's empty string, with pack-first back at its
  // default.
  EXPECT_EQ(OpenRead("no/such.txt"), "");
}

TEST_F(ManagerTest, PackFileStillCachedOpensAsTheSameHandle) {
  const std::string pack = MakePack("p.vfs", {{"a\\b.txt", "bee"}});
  ASSERT_NE(manager_->Mount(pack.c_str(), "data"), kInvalidHandle);
  // With the mount point "data", the pack's entries are opened under data\.
  const VfsHandle first = manager_->OpenFile("data\\a\\b.txt", 0);
  ASSERT_NE(first, kInvalidHandle);
  const VfsHandle second = manager_->OpenFile("data/a/b.txt", 0);
  // The second open reuses the cached entry and adds a reference instead of making a new handle.
  EXPECT_EQ(second, first);
  IVfsBuffer* content = manager_->GetFileBuffer(second);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(Text(content), "bee");
  EXPECT_EQ(manager_->Locate("data\\a\\b.txt"), kLocateFile);
  // Two opens mean two references: the first close leaves one and answers 1, the second drops the
  // last and answers 0.
  EXPECT_EQ(manager_->CloseFile(first), 1) << "one reference left";
  EXPECT_EQ(manager_->CloseFile(first), 0);
  EXPECT_EQ(manager_->GetFileBuffer(first), nullptr) << "closed for good with the cache limit at 0";
  EXPECT_EQ(manager_->CloseFile(first), 0);
  // Only the third close is reported; a last close that answers 0 is not an error.
  EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("filesysmgr", "file handle not exist")});
  EXPECT_EQ(manager_->Locate("data\\a\\b.txt"), kLocateFile) << "the mounted pack answers once the cache let go";
  // A name beside b.txt that the pack lacks is absent, not an error.
  EXPECT_EQ(manager_->Locate("data\\a\\c.txt"), kLocateAbsent);
}

TEST_F(ManagerTest, CachedPackFileReopensAfterItsLastCloseWhileTheCacheKeepsIt) {
  const std::string pack = MakePack("p.vfs", {{"k.txt", "kept"}});
  ASSERT_NE(manager_->Mount(pack.c_str(), ""), kInvalidHandle);
  // The first limit stays 0 and the second becomes 1 << 20, that is 1048576, so the closed file's
  // bytes stay cached.
  manager_->SetCacheLimits(0, 1 << 20);
  const VfsHandle file = manager_->OpenFile("k.txt", 0);
  ASSERT_NE(file, kInvalidHandle);
  // Even with the bytes kept, the last close answers 0, as it does when nothing is cached.
  EXPECT_EQ(manager_->CloseFile(file), 0);
  // The cache still holds the bytes: the name leads to the same handle,
  // which must serve its buffer and close again.
  const VfsHandle again = manager_->OpenFile("k.txt", 0);
  EXPECT_EQ(again, file);
  EXPECT_EQ(Text(manager_->GetFileBuffer(again)), "kept");
  EXPECT_EQ(manager_->CloseFile(again), 0);
}

TEST_F(ManagerTest, OpenRootCreatesWhatIsMissingInModesTwoAndThree) {
  const std::string new_pack = dir_ / "made/deeper/new.vfs";
  // kOpenExisting neither opens nor creates a missing pack, and it does not leave the parent
  // folders behind either.
  EXPECT_EQ(manager_->OpenRoot(new_pack.c_str(), kOpenExisting), kInvalidHandle);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "made"));
  // kOpenOrCreate makes the pack together with its missing parent folders made/deeper.
  const VfsHandle pack_root = manager_->OpenRoot(new_pack.c_str(), kOpenOrCreate);
  ASSERT_NE(pack_root, kInvalidHandle);
  EXPECT_EQ(manager_->GetHandleFileSystem(pack_root), manager_->GetFileSystem("vfs"));
  EXPECT_EQ(Write(pack_root, "x\\y.txt", "inside"), 1);
  EXPECT_EQ(manager_->CloseRoot(pack_root), 1);
  // A root closes once; a second close of the same handle answers 0.
  EXPECT_EQ(manager_->CloseRoot(pack_root), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(new_pack));

  const std::string new_dir = dir_ / "fresh/folder";
  // kOpenReadOnly creates nothing for a missing directory, while kOpenCreateAlways makes the whole
  // nested path.
  EXPECT_EQ(manager_->OpenRoot(new_dir.c_str(), kOpenReadOnly), kInvalidHandle);
  const VfsHandle dir_root = manager_->OpenRoot(new_dir.c_str(), kOpenCreateAlways);
  ASSERT_NE(dir_root, kInvalidHandle);
  EXPECT_TRUE(std::filesystem::is_directory(new_dir));
  EXPECT_EQ(manager_->GetHandleFileSystem(dir_root), manager_->GetLocalFileSystem());
  EXPECT_EQ(manager_->CloseRoot(dir_root), 1);

  // Reopened read-only, the pack shows what was written.
  const VfsHandle reread = manager_->OpenRoot(new_pack.c_str(), kOpenReadOnly);
  ASSERT_NE(reread, kInvalidHandle);
  EXPECT_EQ(Read(reread, "x\\y.txt"), "inside");
  EXPECT_EQ(manager_->CloseRoot(reread), 1);
}

TEST_F(ManagerTest, CopyAndMoveWithinAndAcrossFileSystems) {
  dir_.Write("src/one.txt", "first");
  dir_.Write("src/two.txt", "second");
  dir_.Write("src/empty.txt", "");
  std::filesystem::create_directories(dir_ / "dst/existing");
  const VfsHandle src = manager_->OpenRoot((dir_ / "src").c_str(), kOpenExisting);
  const VfsHandle dst = manager_->OpenRoot((dir_ / "dst").c_str(), kOpenOrCreate);
  const VfsHandle pack = manager_->OpenRoot((dir_ / "p.vfs").c_str(), kOpenCreateAlways);
  ASSERT_NE(src, kInvalidHandle);
  ASSERT_NE(dst, kInvalidHandle);
  ASSERT_NE(pack, kInvalidHandle);

  // Within the local file system.
  EXPECT_EQ(manager_->MoveFile(src, "one.txt", dst, "moved.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "src/one.txt"));
  EXPECT_EQ(ReadFile(dir_ / "dst/moved.txt"), "first");

  // Directory to pack, into a pack directory under the source's name; a
  // pack knows the directory only by its trailing backslash.
  ASSERT_EQ(manager_->GetFileSystem("vfs")->CreatePath(pack, "sub\\"), 1);
  // Without the trailing backslash the target names a file, and the pack already holds a directory
  // by that name.
  EXPECT_EQ(manager_->CopyFile(src, "two.txt", pack, "sub"), 0) << "no file can be named sub";
  EXPECT_EQ(manager_->CopyFile(src, "two.txt", pack, "sub\\"), 1);
  EXPECT_EQ(Read(pack, "sub\\two.txt"), "second");
  EXPECT_EQ(manager_->CopyFile(src, "empty.txt", pack, "sub\\"), 1) << "empty files copy too";
  // A zero-length source still becomes an entry that reads back as a plain file.
  EXPECT_EQ(manager_->GetFileSystem("vfs")->GetAttributes(pack, "sub\\empty.txt"), kAttrFile);

  // Pack to an existing directory of the local file system.
  EXPECT_EQ(manager_->CopyFile(pack, "sub\\two.txt", dst, "existing"), 1);
  EXPECT_EQ(ReadFile(dir_ / "dst/existing/two.txt"), "second");

  // Across, moving: only the target is left.
  EXPECT_EQ(manager_->MoveFile(src, "two.txt", pack, "moved\\two.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "src/two.txt"));
  EXPECT_EQ(Read(pack, "moved\\two.txt"), "second");

  // A missing source name, a root handle that was never opened and a null source name each make
  // the copy answer 0.
  EXPECT_EQ(manager_->CopyFile(src, "missing.txt", pack, "m.txt"), 0);
  EXPECT_EQ(manager_->CopyFile(src, "one.txt", 12345, "m.txt"), 0);
  EXPECT_EQ(manager_->CopyFile(src, nullptr, dst, "m.txt"), 0);
  // Each of the three roots is still open after the failed calls and closes with 1.
  for (VfsHandle root : {src, dst, pack}) EXPECT_EQ(manager_->CloseRoot(root), 1);
}

TEST_F(ManagerTest, RootOperationsForwardToTheOwner) {
  dir_.Write("tree/a.txt", "a");
  dir_.Write("tree/sub/b.txt", "b");
  dir_.Write("tree/sub/deeper/c.txt", "c");
  dir_.Write("tree/other/d.txt", "d");
  const VfsHandle root = manager_->OpenRoot(dir_.path().c_str(), kOpenExisting);
  ASSERT_NE(root, kInvalidHandle);

  // The search is recursive (1) and starts at the tree folder, so the names come back relative to
  // tree.
  const VfsHandle find = manager_->FindFirst(root, "tree", 1);
  ASSERT_NE(find, kInvalidHandle);
  // The search remembers which root it was started on.
  EXPECT_EQ(manager_->GetFindRoot(find), root);
  std::vector<std::string> found;
  do found.push_back(manager_->GetFindRelativeName(find));
  while (manager_->FindNext(find));
  EXPECT_EQ(manager_->FindClose(find), 1);
  EXPECT_EQ(manager_->FindNext(find), 0) << "closed searches are forgotten";
  // The four files a.txt, sub\b.txt, sub\deeper\c.txt and other\d.txt are each reported once.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0], "a.txt") << "the start directory's files before any subdirectory's";
  EXPECT_EQ(found[3], "sub\\deeper\\c.txt") << "breadth first: the deepest file last";

  EXPECT_EQ(manager_->DeleteFile(root, "tree/a.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tree/a.txt"));
  // DeleteDir removes tree even though sub, sub\deeper and other still hold files.
  EXPECT_EQ(manager_->DeleteDir(root, "tree"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tree"));
  EXPECT_EQ(manager_->ReadFile(kInvalidHandle, "x"), nullptr);
  EXPECT_EQ(manager_->DeleteFile(root, nullptr), 0);
  EXPECT_EQ(manager_->ReadFile(999999, "x"), nullptr) << "unknown roots fail quietly";
  // Both the invalid handle and the null name are reported as parameter errors; the unknown handle
  // 999999 adds no third line.
  EXPECT_EQ(Reported(), std::vector<std::string>(2, ErrorShape("filesysmgr", "param error!")));
  EXPECT_EQ(manager_->CloseRoot(root), 1);
}

TEST_F(ManagerTest, KeepCaseClearFoldsNamesButNotNativePaths) {
  dir_.Write("Mixed/Data/ReadMe.TXT", "mixed");
  // Clearing keep-case on the manager passes the setting on to both the local file system and the
  // pack file system.
  manager_->SetKeepCase(0);
  EXPECT_EQ(manager_->GetLocalFileSystem()->GetKeepCase(), 0);
  EXPECT_EQ(manager_->GetFileSystem("vfs")->GetKeepCase(), 0);
  ASSERT_NE(manager_->Mount((dir_ / "Mixed").c_str(), "Game"), kInvalidHandle);
  // The mount point "Game" is matched folded as "game", while Data\ReadMe.TXT below it must keep
  // the case the disk has.
  const VfsHandle file = manager_->OpenFile("game\\Data\\ReadMe.TXT", 0);
  ASSERT_NE(file, kInvalidHandle) << "the native part keeps its case";
  // Open files are looked up by the folded name, so a name spelt in other case finds the handle
  // already open.
  EXPECT_EQ(manager_->OpenFile("GAME/data/readme.txt", 0), file) << "the open name is found folded";
  EXPECT_EQ(Text(manager_->GetFileBuffer(file)), "mixed");
  EXPECT_EQ(manager_->CloseFile(file), 1);
  // The two opens of one file need two closes, and only the last one answers 0.
  EXPECT_EQ(manager_->CloseFile(file), 0);
}

TEST_F(ManagerTest, UnmountAllForgetsEveryMount) {
  dir_.Write("d/a.txt", "a");
  const std::string pack = MakePack("p.vfs", {{"b.txt", "b"}});
  ASSERT_NE(manager_->Mount((dir_ / "d").c_str(), ""), kInvalidHandle);
  ASSERT_NE(manager_->Mount(pack.c_str(), ""), kInvalidHandle);
  EXPECT_EQ(OpenRead("a.txt"), "a");
  EXPECT_EQ(OpenRead("b.txt"), "b");
  manager_->UnmountAll();
  // After UnmountAll neither the directory's name nor the pack's name opens any more.
  EXPECT_EQ(manager_->OpenFile("a.txt", 0), kInvalidHandle);
  EXPECT_EQ(manager_->OpenFile("b.txt", 0), kInvalidHandle) << "stale pack names lead nowhere";
}

TEST_F(ManagerTest, ReleasedFileSystemsAreNoLongerCalled) {
  // Releasing drops the pack file system, so the "vfs" extension then finds nothing.
  ASSERT_EQ(manager_->ReleaseFileSystems(), 1);
  EXPECT_EQ(manager_->GetFileSystem("vfs"), nullptr);
  // The released pack file system must not be reached by the calls that go
  // to every file system (the sanitizers watch this).
  manager_->SetKeepCase(0);
  manager_->UnmountAll();
  // With no file system for packs, a missing "p.vfs" is just a directory.
  const VfsHandle root = manager_->OpenRoot((dir_ / "p.vfs").c_str(), kOpenCreateAlways);
  ASSERT_NE(root, kInvalidHandle);
  // The new root belongs to the local file system, and a real folder named p.vfs is made on disk.
  EXPECT_EQ(manager_->GetHandleFileSystem(root), manager_->GetLocalFileSystem());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "p.vfs"));
  EXPECT_EQ(manager_->CloseRoot(root), 1);
  // A zero handle with null outputs gives 0 from ReadHeadInfo once the file systems are released.
  EXPECT_EQ(manager_->ReadHeadInfo(0, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(ManagerTest, RegisteredFileSystemServesItsExtension) {
  IVfsFileSystem* packs = manager_->GetFileSystem("vfs");
  // The pack file system is registered a second time, under "dat", beside its "vfs" registration.
  ASSERT_EQ(manager_->RegisterFileSystem(packs, "dat"), 1);
  const std::string pack = MakePack("p.vfs", {{"z.txt", "zed"}});
  // A byte-for-byte copy of the pack under the .dat name mounts only through that new
  // registration.
  std::filesystem::copy_file(pack, dir_ / "p.dat");
  ASSERT_NE(manager_->Mount((dir_ / "p.dat").c_str(), "alt"), kInvalidHandle);
  EXPECT_EQ(OpenRead("alt\\z.txt"), "zed");
  ASSERT_EQ(manager_->UnregisterFileSystem(packs), 1);
  EXPECT_EQ(manager_->GetFileSystem("dat"), nullptr);
  EXPECT_EQ(manager_->GetFileSystem("vfs"), nullptr) << "every extension naming it goes";
  // With no extension left for packs, the .vfs file is refused like any other unregistered file.
  EXPECT_EQ(manager_->Mount(pack.c_str(), ""), kInvalidHandle);
}

}  // namespace
}  // namespace korvo_test
