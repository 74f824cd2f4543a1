// file_system_contract_test.cpp -- what the pack (259) and local (258) file systems both promise of a root: one table of cases over each.
//
// Every case runs over a pack root and over a directory root, through the
// file system's own operations only. What one storage adds or does its own
// way (native files and links, pack blocks, filters, messages, exact
// search order) is tested in pack_file_system_test.cpp and
// local_file_system_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_system_fixture.h"
#include "korvo/platform/file.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kAttrAbsent;
using korvo::vfs::kAttrDirectory;
using korvo::vfs::kAttrFile;
using korvo::vfs::kLocateAbsent;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

using Files = std::vector<std::pair<std::string, std::string>>;
using Names = std::set<std::string>;

// Where a root named name lives in the temporary folder.
struct PackRoots {
  // The pack kind keeps a whole root in one file, named by adding ".vfs" to the root's name inside
  // the temporary folder.
  static constexpr uint32_t kComponentId = IVfsFileSystem::kComponentIdPack;
  static std::string PathOf(const TempDir& dir, const std::string& name) { return dir / (name + ".vfs"); }
};
struct LocalRoots {
  // The local kind maps a root straight onto a directory of that name, so each file of the root is
  // its own native file.
  static constexpr uint32_t kComponentId = IVfsFileSystem::kComponentIdLocal;
  static std::string PathOf(const TempDir& dir, const std::string& name) { return dir / name; }
};

// Roots supplies only the component id for the fixture and the mapping from a root name to a path,
// so each typed test below runs once per storage with identical steps.
template <class Roots>
class FileSystemContract : public FileSystemTest<Roots::kComponentId> {
 protected:
  // A new root holding the files, then the directories (ending in a
  // backslash), reopened in mode.
  VfsHandle Made(const std::string& name, const Files& files, int32_t mode = kOpenExisting,
                 const std::vector<std::string>& directories = {}) {
    // Path and component follow TypeParam, so the same root name gives a ".vfs" file for the pack
    // kind and a folder for the local kind.
    const std::string path = Roots::PathOf(this->dir_, name);
    // kOpenCreateAlways gives an empty root even if an earlier step of the same test used the
    // name.
    const VfsHandle root = this->Root(path, kOpenCreateAlways);
    for (const auto& file : files) EXPECT_GT(this->Write(root, file.first, file.second), 0) << file.first;
    // Directories are made after the files, so an entry such as "d\\e\\" under an existing "d"
    // still works and an empty one stays empty.
    for (const std::string& directory : directories) EXPECT_EQ(this->fs_->CreatePath(root, directory.c_str()), 1);
    // The root is closed and opened again, so every test starts from what the storage kept rather
    // than from what is still held open.
    EXPECT_EQ(this->fs_->ClosePack(root), 1);
    return this->Root(path, mode);
  }
  // Thin wrapper so paths can be passed as std::string.
  int32_t Attributes(VfsHandle root, const std::string& path) {
    return this->fs_->GetAttributes(root, path.c_str());
  }
  // A recursive search from the top, folded into a set: order and repeats are dropped, so tests
  // that check either of those use Search directly.
  Names All(VfsHandle root) {
    const std::vector<std::string> found = this->Search(root, "", true);
    return {found.begin(), found.end()};
  }
};

class RootNames {
 public:
  // Name generator for the typed suite: the index is ignored and each kind is labelled by its
  // component id, giving "Pack" and "Local" in test names.
  template <class T>
  static std::string GetName(int) {
    return T::kComponentId == IVfsFileSystem::kComponentIdPack ? "Pack" : "Local";
  }
};

using RootKinds = ::testing::Types<PackRoots, LocalRoots>;
TYPED_TEST_SUITE(FileSystemContract, RootKinds, RootNames);

// ---- before Init ----

// A component not yet initialised answers every operation with its failure
// value and touches nothing: filters are neither taken nor given, and the
// head info of a real pack (or file) is neither read nor written.
TYPED_TEST(FileSystemContract, EveryOperationFailsBeforeInit) {
  // For a pack the root file itself holds f.txt; for a directory root the bytes live in r/f.txt,
  // so native is whichever file must come out of the probe unchanged.
  const bool pack = TypeParam::kComponentId == IVfsFileSystem::kComponentIdPack;
  const VfsHandle made = this->Made("r", {{"f.txt", "kept"}});
  // The made root is closed before the uninitialised component is probed, so the native file is
  // opened later with no root of the fixture's component still holding it.
  ASSERT_EQ(this->fs_->ClosePack(made), 1);
  const std::string root_path = TypeParam::PathOf(this->dir_, "r");
  const std::string native = pack ? root_path : root_path + "/f.txt";
  const std::string bytes = ReadFile(native);

  // A second component of the same kind that never gets Init; every call up to Init must return
  // its failure value.
  typename TestFixture::template Owned<IVfsFileSystem> raw = this->Make();
  ASSERT_NE(raw, nullptr);
  const auto content = this->Buf("x");
  EXPECT_EQ(raw->MountPack(root_path.c_str(), ""), this->kInvalidHandle);
  EXPECT_EQ(raw->OpenFile("f.txt", 0), this->kInvalidHandle);
  EXPECT_EQ(raw->LoadFile(0, "f.txt", 0, 0), this->kInvalidHandle);
  EXPECT_EQ(raw->GetFileBuffer(0), nullptr);
  EXPECT_EQ(raw->CloseFile(0), 0);
  EXPECT_EQ(raw->SetCacheLimit(10), 0);
  EXPECT_EQ(raw->OpenPack(root_path.c_str(), kOpenExisting), this->kInvalidHandle);
  EXPECT_EQ(raw->ClosePack(0), 0);
  EXPECT_EQ(raw->CopyFile(0, "f.txt", 0, "g.txt"), 0);
  EXPECT_EQ(raw->ReadFile(0, "f.txt"), nullptr);
  EXPECT_EQ(raw->WriteFile(0, "f.txt", content.get()), 0);
  EXPECT_EQ(raw->DeleteFile(0, "f.txt"), 0);
  EXPECT_EQ(raw->DeleteDir(0, ""), 0);
  EXPECT_EQ(raw->GetAttributes(0, "f.txt"), kAttrAbsent);
  EXPECT_EQ(raw->FindFirst(0, "", 1), this->kInvalidHandle);
  EXPECT_EQ(raw->FindNext(0), 0);
  EXPECT_EQ(raw->FindClose(0), 0);
  EXPECT_EQ(raw->GetFindPack(0), this->kInvalidHandle);
  EXPECT_EQ(raw->GetFindPath(0), nullptr);
  EXPECT_EQ(raw->GetFindRelativeName(0), nullptr);
  // With no root known the component may answer 0 or -1, and both count as failure here.
  EXPECT_LE(raw->CreatePath(0, "a\\"), 0) << "no root is known: 0 or -1";
  EXPECT_EQ(raw->LocatePath(root_path.c_str()), kLocateAbsent);
  EXPECT_EQ(raw->OwnsFileMapper(), 0);
  EXPECT_EQ(raw->OwnsHandleAllocator(), 0);

  // Filters are neither stored nor looked up before Init, for an empty extension or a null filter
  // alike.
  EXPECT_EQ(raw->RegisterFilter("txt", nullptr), 0);
  EXPECT_EQ(raw->RegisterFilter("", nullptr), 0);
  EXPECT_EQ(raw->GetFilter("f.txt"), nullptr);
  EXPECT_EQ(raw->GetFilter(nullptr), nullptr);

  // A real native file is opened for reading and writing so the head info calls have something
  // they could read or damage.
  const kp_file_t file = kp_file_open(native.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(file, KP_INVALID_FILE);
  // Sentinel values in every output argument show that ReadHeadInfo wrote nothing into them.
  uint32_t a = 0xAAAAAAAAu, b = 0xBBBBBBBBu;
  char text[16] = "unset";
  EXPECT_EQ(raw->ReadHeadInfo(file, &a, &b, text, sizeof text), 0);
  EXPECT_EQ(raw->WriteHeadInfo(file, 1, 2, "label"), 0);
  kp_file_close(file);
  EXPECT_EQ(a, 0xAAAAAAAAu);
  EXPECT_EQ(b, 0xBBBBBBBBu);
  EXPECT_STREQ(text, "unset");
  // Comparing with the bytes saved before the probe shows WriteHeadInfo left the file untouched.
  EXPECT_EQ(ReadFile(native), bytes);

  // Nothing offered before Init lingers after it: ".txt" still takes the
  // default filter (a pack's zlib filter; none for a directory).
  ASSERT_EQ(raw->Init(nullptr), 1);
  // After Init, ".txt" resolves to the same filter as the default lookup with a null name, so
  // nothing registered before Init survived.
  EXPECT_EQ(raw->GetFilter("f.txt"), raw->GetFilter(nullptr));
  // The default is a real filter only for the pack kind; a directory root has none.
  EXPECT_EQ(raw->GetFilter(nullptr) != nullptr, pack);
}

// ---- reading and writing ----

TYPED_TEST(FileSystemContract, WriteMakesDirectoriesAndAShorterRewriteLeavesExactlyTheNewBytes) {
  const VfsHandle root = this->Made("w", {});
  // Mixed separators in one path are accepted, and the missing directories a and b are made by the
  // write.
  EXPECT_GT(this->Write(root, "a\\b/c.txt", "a long first content"), 0);
  EXPECT_EQ(this->Read(root, "a\\b\\c.txt"), "a long first content");
  // A shorter rewrite must not leave the tail of the longer first content behind.
  EXPECT_GT(this->Write(root, "a\\b\\c.txt", "short"), 0);
  EXPECT_EQ(this->Read(root, "a/b/c.txt"), "short");
  EXPECT_GT(this->Write(root, "a\\b\\c.txt", ""), 0) << "an empty file";
  EXPECT_EQ(this->Attributes(root, "a\\b\\c.txt"), kAttrFile);
  // The fixture reads an empty file as "", while a failed read comes back as "<null>".
  EXPECT_EQ(this->Read(root, "a\\b\\c.txt"), "") << "reads as empty, not as a failure";
  EXPECT_EQ(this->Read(root, "a\\b\\missing.txt"), "<null>");
  EXPECT_EQ(this->Read(root, "a\\b\\"), "<null>") << "a directory";
  EXPECT_EQ(this->fs_->ClosePack(root), 1);
  // Reopening read only checks that the empty content was kept by the storage, not just by the
  // open root.
  const VfsHandle again = this->Root(TypeParam::PathOf(this->dir_, "w"), kOpenReadOnly);
  EXPECT_EQ(this->Read(again, "a\\b\\c.txt"), "") << "kept when the root closes";
}

TYPED_TEST(FileSystemContract, WriteFailsWhereAFileStandsInTheWay) {
  const VfsHandle root = this->Made("w", {{"f", "file"}});
  // "f" is a file, so nothing can be made beneath it, and a path ending in a separator names no
  // file to write.
  EXPECT_EQ(this->Write(root, "f\\x.txt", "x"), 0);
  EXPECT_EQ(this->Write(root, "d\\", "x"), 0) << "a path naming a directory";
  EXPECT_EQ(this->Read(root, "f"), "file");
}

TYPED_TEST(FileSystemContract, ReadOnlyRootRefusesEveryChangeAndLeavesTheFiles) {
  // Both roots are written first and then reopened read only; source exists only to try a copy
  // into root.
  const VfsHandle root = this->Made("ro", {{"keep.txt", "kept"}, {"tree\\x.txt", "x"}}, kOpenReadOnly);
  const VfsHandle source = this->Made("src", {{"s.txt", "s"}}, kOpenReadOnly);
  EXPECT_EQ(this->fs_->DeleteFile(root, "keep.txt"), 0);
  EXPECT_EQ(this->fs_->DeleteDir(root, "tree"), 0);
  EXPECT_EQ(this->fs_->DeleteDir(root, ""), 0);
  EXPECT_EQ(this->Write(root, "keep.txt", "changed"), 0);
  EXPECT_EQ(this->fs_->CreatePath(root, "new\\dir\\"), 0);
  EXPECT_EQ(this->fs_->CopyFile(source, "s.txt", root, "copy.txt"), 0);
  EXPECT_EQ(this->Read(root, "keep.txt"), "kept") << "reading is allowed";
  EXPECT_EQ(this->Read(root, "tree\\x.txt"), "x");
  // The refused CreatePath and CopyFile must leave nothing behind in the read-only root.
  EXPECT_EQ(this->Attributes(root, "new\\"), kAttrAbsent);
  EXPECT_EQ(this->Attributes(root, "copy.txt"), kAttrAbsent);
}

// ---- attributes and paths ----

struct AttributeCase {
  const char* path;
  int32_t expected;
};

TYPED_TEST(FileSystemContract, GetAttributesTellsDirectoryFileAndAbsent) {
  // "d\\e\\" is made as an empty directory so the cases see a directory with no files.
  const VfsHandle root = this->Made("a", {{"d\\x.txt", "x"}}, kOpenReadOnly, {"d\\e\\"});
  // A leading separator is accepted; a trailing separator after a file name makes it absent; x.txt
  // exists only under d.
  const AttributeCase cases[] = {
      {"d\\", kAttrDirectory}, {"/d/e/", kAttrDirectory}, {"d/x.txt", kAttrFile},   {"\\d\\x.txt", kAttrFile},
      {"d\\missing", kAttrAbsent}, {"d\\x.txt\\", kAttrAbsent}, {"x.txt", kAttrAbsent},
  };
  for (const AttributeCase& c : cases) EXPECT_EQ(this->Attributes(root, c.path), c.expected) << c.path;
  // Adding 100 to the only root gives a handle taken as unknown.
  EXPECT_EQ(this->fs_->GetAttributes(root + 100, "d\\"), kAttrAbsent) << "unknown root";
  EXPECT_EQ(this->fs_->GetAttributes(root, nullptr), kAttrAbsent);
}

TYPED_TEST(FileSystemContract, CreatePathMakesTheDirectoriesAlongThePath) {
  const VfsHandle root = this->Made("c", {{"file", "f"}});
  EXPECT_EQ(this->fs_->CreatePath(root, "a\\b\\"), 1);
  EXPECT_EQ(this->Attributes(root, "a\\b\\"), kAttrDirectory);
  EXPECT_EQ(this->fs_->CreatePath(root, "x/y/"), 1);
  EXPECT_EQ(this->Attributes(root, "x\\y\\"), kAttrDirectory);
  EXPECT_EQ(this->fs_->CreatePath(root, "a\\b\\"), 1) << "already there";
  // A final part without a trailing separator is taken as a file name, so only p and p\\q are made
  // as directories.
  EXPECT_EQ(this->fs_->CreatePath(root, "p\\q\\r.txt"), 1);
  EXPECT_EQ(this->Attributes(root, "p\\q\\"), kAttrDirectory);
  // The failure must also leave the existing file "file" as it was.
  EXPECT_EQ(this->fs_->CreatePath(root, "file\\z\\"), 0) << "a file in the way";
  EXPECT_EQ(this->Read(root, "file"), "f");
}

// ---- deleting ----

TYPED_TEST(FileSystemContract, DeleteFileRemovesFilesOnly) {
  const VfsHandle root = this->Made("d", {{"x.txt", "x"}, {"d\\y.txt", "y"}});
  EXPECT_EQ(this->fs_->DeleteFile(root, "x.txt"), 1);
  EXPECT_EQ(this->Attributes(root, "x.txt"), kAttrAbsent);
  EXPECT_EQ(this->fs_->DeleteFile(root, "x.txt"), 0) << "gone";
  // DeleteFile refuses a directory whether or not its name ends in a separator.
  EXPECT_EQ(this->fs_->DeleteFile(root, "d"), 0) << "a directory";
  EXPECT_EQ(this->fs_->DeleteFile(root, "d\\"), 0);
  EXPECT_EQ(this->Read(root, "d\\y.txt"), "y");
}

// The tree goes whatever the spelling of its path, hidden entries and
// empty directories included; what is beside it stays.
TYPED_TEST(FileSystemContract, DeleteDirRemovesTheWholeTree) {
  // The tree holds hidden entries and a nested hidden directory; "tx" shares a prefix with "t" and
  // must survive the delete.
  const Files files = {{"keep.txt", "keep"},      {"t\\a.txt", "a"},         {"t\\.hidden", "h"},
                       {"t\\s\\b.txt", "b"},      {"t\\s\\deep\\c.txt", "c"}, {"t\\.git\\config", "g"},
                       {"tx\\near.txt", "near"}};
  const char* const spellings[] = {"t\\", "\\t\\", "/t/"};
  for (size_t i = 0; i < std::size(spellings); ++i) {
    const char* spelling = spellings[i];
    SCOPED_TRACE(spelling);
    // Each spelling gets its own root (del0, del1, del2), so one run cannot affect the next.
    const VfsHandle root = this->Made("del" + std::to_string(i), files, kOpenExisting, {"t\\empty\\"});
    EXPECT_EQ(this->fs_->DeleteDir(root, spelling), 1);
    EXPECT_EQ(this->Attributes(root, "t\\"), kAttrAbsent);
    EXPECT_EQ(this->Attributes(root, "t\\s\\deep\\"), kAttrAbsent);
    // Only the two files outside the tree remain; the empty directory t\\empty went with the rest.
    EXPECT_EQ(this->All(root), (Names{"keep.txt", "tx\\near.txt"}));
    EXPECT_EQ(this->fs_->DeleteDir(root, spelling), 0) << "gone";
    EXPECT_EQ(this->fs_->DeleteDir(root, "keep.txt"), 0) << "a file is not a directory";
    EXPECT_EQ(this->Read(root, "keep.txt"), "keep");
  }
}

TYPED_TEST(FileSystemContract, DeleteDirOfTheRootItselfEmptiesItAndKeepsItOpen) {
  const VfsHandle root = this->Made("r", {{"x.txt", "x"}, {"s\\y.txt", "y"}}, kOpenExisting, {"e\\"});
  // "\\" names the top of the root: its contents go, but the root handle stays usable.
  EXPECT_EQ(this->fs_->DeleteDir(root, "\\"), 1);
  EXPECT_EQ(this->fs_->FindFirst(root, "", 1), this->kInvalidHandle) << "nothing left";
  EXPECT_EQ(this->Attributes(root, "s\\"), kAttrAbsent);
  EXPECT_EQ(this->Attributes(root, "e\\"), kAttrAbsent);
  EXPECT_GT(this->Write(root, "again.txt", "again"), 0) << "still open";
  EXPECT_EQ(this->Read(root, "again.txt"), "again");
  // An empty path also names the top, and deleting a root that is already empty still succeeds.
  EXPECT_EQ(this->fs_->DeleteDir(root, ""), 1);
  EXPECT_EQ(this->All(root), Names{});
  EXPECT_EQ(this->fs_->ClosePack(root), 1);
}

// ---- copies ----

TYPED_TEST(FileSystemContract, CopyFileBetweenRoots) {
  // The source is read only; copying out of it must still work.
  const VfsHandle source = this->Made("src", {{"docs\\a.txt", "source"}, {"t.bin", "other"}, {"empty.txt", ""}},
                                      kOpenReadOnly);
  const VfsHandle target = this->Made("dst", {}, kOpenExisting, {"into\\"});
  struct CopyCase {
    const char* from;
    const char* to;
    const char* lands;  // where the copy is found
  };
  // Where the target ends in a separator it is a directory and the copy keeps the source's file
  // name.
  const CopyCase cases[] = {
      {"docs\\a.txt", "b.txt", "b.txt"},
      {"docs\\a.txt", "new\\dirs\\copy.txt", "new\\dirs\\copy.txt"},
      {"docs/a.txt", "into\\", "into\\a.txt"},  // a directory gets the source's name
      {"t.bin", "made\\", "made\\t.bin"},
      {"empty.txt", "empty.txt", "empty.txt"},
  };
  for (const CopyCase& c : cases) {
    EXPECT_EQ(this->fs_->CopyFile(source, c.from, target, c.to), 1) << c.from << " -> " << c.to;
    // The copy is compared with a fresh read of the source, which the empty file case also goes
    // through.
    EXPECT_EQ(this->Read(target, c.lands), this->Read(source, c.from)) << c.lands;
  }
  EXPECT_EQ(this->fs_->CopyFile(source, "docs\\none.txt", target, "m.txt"), 0);
  EXPECT_EQ(this->Attributes(target, "m.txt"), kAttrAbsent);
  EXPECT_EQ(this->fs_->CopyFile(source, "docs\\", target, "m.txt"), 0) << "a directory is not copied";
  // The sum of both handles plus 100 is used as a source root that was never opened.
  EXPECT_EQ(this->fs_->CopyFile(target + source + 100, "t.bin", target, "u.bin"), 0) << "unknown source root";
  // The direction is reversed so the read-only source becomes the target, and the refusal must
  // create no file.
  EXPECT_EQ(this->fs_->CopyFile(target, "b.txt", source, "x.txt"), 0) << "target root opened read only";
  EXPECT_EQ(this->Attributes(source, "x.txt"), kAttrAbsent);
}

// ---- searches ----

// Files of a tree three levels deep, written out of breadth-first order.
Files SearchTree() {
  // Order of writing is mixed so the search cannot pass just by replaying the order of writes.
  return {{"r1", "r1"},     {"d1\\f1", "f1"}, {"d1\\e1\\g1", "g1"}, {"d1\\f2", "f2"},
          {"d2\\h1", "h1"}, {"r2", "r2"},     {"d2\\k\\m1", "m1"}};
}

struct SearchCase {
  const char* start;
  bool recursive;
  // When set, results are given relative to start: under start "\\d1\\" the file d1\\e1\\g1 comes
  // back as "e1\\g1".
  bool relative;  // names after start rather than paths
  Names expected;
};

TYPED_TEST(FileSystemContract, SearchesReportEachFileOnceBreadthFirst) {
  // The empty directory d3 must add nothing to any result.
  const VfsHandle root = this->Made("s", SearchTree(), kOpenReadOnly, {"d3\\"});
  const SearchCase cases[] = {
      {"", true, false, {"r1", "r2", "d1\\f1", "d1\\f2", "d2\\h1", "d1\\e1\\g1", "d2\\k\\m1"}},
      {"\\", false, false, {"r1", "r2"}},
      {"", false, true, {"r1", "r2"}},
      {"d1", true, false, {"d1\\f1", "d1\\f2", "d1\\e1\\g1"}},
      {"\\d1\\", true, true, {"f1", "f2", "e1\\g1"}},
      {"d1/", false, true, {"f1", "f2"}},
      {"d2\\k", false, false, {"d2\\k\\m1"}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string("start \"") + c.start + "\"" + (c.recursive ? " recursive" : ""));
    const std::vector<std::string> found = this->Search(root, c.start, c.recursive, c.relative);
    // Three checks in turn: the fixture's order test, the set of names found, and a count that
    // would catch any file reported twice.
    EXPECT_TRUE(this->BreadthFirst(found)) << ::testing::PrintToString(found);
    EXPECT_EQ(Names(found.begin(), found.end()), c.expected);
    EXPECT_EQ(found.size(), c.expected.size()) << "each file once";
  }
  // The search's paths are what the root's operations take.
  for (const std::string& path : this->Search(root, "", true)) EXPECT_NE(this->Read(root, path), "<null>") << path;
}

TYPED_TEST(FileSystemContract, NothingToFindGivesNoSearch) {
  const VfsHandle root = this->Made("n", SearchTree(), kOpenReadOnly, {"d3\\"});
  // An empty directory, a missing start and an unknown root give no search handle rather than a
  // search that ends at once.
  EXPECT_EQ(this->fs_->FindFirst(root, "d3", 1), this->kInvalidHandle) << "empty";
  EXPECT_EQ(this->fs_->FindFirst(root, "missing", 1), this->kInvalidHandle);
  EXPECT_EQ(this->fs_->FindFirst(root + 100, "", 1), this->kInvalidHandle) << "unknown root";
  const VfsHandle empty = this->Made("e", {}, kOpenReadOnly);
  EXPECT_EQ(this->fs_->FindFirst(empty, "", 1), this->kInvalidHandle) << "an empty root";
}

TYPED_TEST(FileSystemContract, ClosingTheRootEndsItsSearches) {
  const VfsHandle root = this->Made("c", SearchTree(), kOpenReadOnly);
  const VfsHandle find = this->fs_->FindFirst(root, "d1", 1);
  ASSERT_NE(find, this->kInvalidHandle);
  EXPECT_EQ(this->fs_->GetFindPack(find), root);
  EXPECT_NE(this->fs_->GetFindPath(find), nullptr);
  // Closing the root must end the open search: every later query on it answers with its failure
  // value.
  EXPECT_EQ(this->fs_->ClosePack(root), 1);
  EXPECT_EQ(this->fs_->FindNext(find), 0);
  EXPECT_EQ(this->fs_->GetFindPath(find), nullptr);
  EXPECT_EQ(this->fs_->GetFindRelativeName(find), nullptr);
  EXPECT_EQ(this->fs_->GetFindPack(find), this->kInvalidHandle);
  // The search was already ended by ClosePack, so closing it again reports failure.
  EXPECT_EQ(this->fs_->FindClose(find), 0);
}

}  // namespace
}  // namespace korvo_test
