// pack_file_system_test.cpp -- the pack file system (259): mounting and opening by name, what packs add to editing, damage.
//
// What it promises of a root as the local file system does is in
// file_system_contract_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "file_system_fixture.h"
#include "korvo/pack/format.h"
#include "korvo/platform/file.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"
#include "pack_test_support.h"
#include "zlib_filter.h"

namespace korvo_test {
namespace {

using korvo::vfs::IRWFilter;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::Owned;
using korvo::vfs::kAttrAbsent;
using korvo::vfs::kAttrDirectory;
using korvo::vfs::kAttrFile;
using korvo::vfs::kLocateAbsent;
using korvo::vfs::kLocateDirectory;
using korvo::vfs::kLocateFile;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenOrCreate;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;

std::string Compressible(size_t size) {
  std::string s;
  while (s.size() < size) s += "the quick brown fox jumps over the lazy dog " + std::to_string(s.size() % 97) + "\n";
  s.resize(size);
  return s;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteNative(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A host's filter for runs of one byte: it stores the byte once and loads
// it back as many times as the output holds, so one stored byte decodes to
// any size at all.
class RunFilter final : public IRWFilter {
 public:
  uint32_t KORVO_CALL GetComponentID() override { return 0x7F01; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t) override {}
  int32_t KORVO_CALL GetFreeOnUnload() override { return 0; }
  void KORVO_CALL SetFreeOnUnload(int32_t) override {}
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}
  void KORVO_CALL Destroy() override {}
  int32_t KORVO_CALL GetSaveBound(IVfsBuffer* in) override { return in ? 1 : 0; }
  int32_t KORVO_CALL PreSave(IVfsBuffer* in, IVfsBuffer* out) override {
    if (in->GetSize() < 1 || out->GetCapacity() < 1) return 0;
    out->GetData()[0] = in->GetData()[0];
    out->SetSize(1);
    return 1;
  }
  int32_t KORVO_CALL PostLoad(IVfsBuffer* in, IVfsBuffer* out) override {
    if (in->GetSize() != 1) return 0;
    std::fill_n(out->GetData(), out->GetCapacity(), in->GetData()[0]);
    out->SetSize(out->GetCapacity());
    return out->GetSize();
  }
};

class PackFsTest : public FileSystemTest<IVfsFileSystem::kComponentIdPack> {
 protected:
  void TearDown() override {
    fs_.reset();  // before the filters it was given
    filters_.clear();
    FileSystemTest::TearDown();
  }

  IRWFilter* Zlib() {
    filters_.emplace_back(korvo::vfs::CreateZlibFilter(&sink_));
    return filters_.back().get();
  }

  // A new pack holding the files, in the order given.
  std::string Build(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string path = dir_ / name;
    VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
    EXPECT_NE(pack, kInvalidHandle);
    for (const auto& f : files) Write(pack, f.first, f.second);
    EXPECT_EQ(fs_->ClosePack(pack), 1);
    return path;
  }

  std::vector<Owned<IRWFilter>> filters_;
};

// ---- mounting and opening by name ----

TEST_F(PackFsTest, MountedFilesOpenByNameThroughTheCache) {
  const std::string pack = Build("a.vfs", {{"readme.txt", "hello"}, {"maps\\town.map", Compressible(20000)},
                                           {"maps/deep/x.bin", Noise(3000, 1)}});
  VfsHandle root = fs_->MountPack(pack.c_str(), "data");
  ASSERT_NE(root, kInvalidHandle);
  EXPECT_EQ(Opened("data\\readme.txt"), "hello");
  EXPECT_EQ(Opened("DATA/Maps/town.map"), Compressible(20000));
  EXPECT_EQ(Opened("\\data\\maps\\deep\\x.bin"), Noise(3000, 1));
  EXPECT_EQ(Opened("data\\maps\\missing"), "<none>");
  EXPECT_EQ(Opened("readme.txt"), "<none>");  // only under its prefix
}

TEST_F(PackFsTest, ASecondOpenOfACachedFileGivesTheSameHandle) {
  VfsHandle root = fs_->MountPack(Build("a.vfs", {{"f.txt", "content"}}).c_str(), "");
  ASSERT_NE(root, kInvalidHandle);
  VfsHandle first = fs_->OpenFile("f.txt", 0);
  ASSERT_NE(first, kInvalidHandle);
  EXPECT_EQ(fs_->OpenFile("F.TXT", 0), first);
  EXPECT_EQ(fs_->CloseFile(first), 1);
  EXPECT_EQ(fs_->CloseFile(first), 0);
}

TEST_F(PackFsTest, MountingTheSamePackTwiceGivesTheFirstHandle) {
  const std::string pack = Build("a.vfs", {{"f.txt", "x"}});
  VfsHandle root = fs_->MountPack(pack.c_str(), "p");
  EXPECT_EQ(fs_->MountPack(pack.c_str(), "P\\"), root);
  EXPECT_TRUE(ReportedContains("mount more than once"));
  EXPECT_NE(fs_->MountPack(pack.c_str(), "q"), root);
}

TEST_F(PackFsTest, NamesOfAnUnmountedPackNoLongerOpenEvenWhenItsHandleIsReused) {
  const std::string first = Build("one.vfs", {{"old.txt", "old"}, {"same.txt", "from one"}});
  const std::string second = Build("two.vfs", {{"new.txt", "new"}, {"same.txt", "from two"}});
  VfsHandle a = fs_->MountPack(first.c_str(), "m");
  ASSERT_NE(a, kInvalidHandle);
  fs_->UnmountAll();
  EXPECT_EQ(Opened("m\\old.txt"), "<none>");
  EXPECT_TRUE(ReportedContains("error hroot [m\\old.txt] not exist!"));
  VfsHandle b = fs_->MountPack(second.c_str(), "m");
  EXPECT_EQ(b, a);  // the allocator hands the freed handle out again
  // old.txt was record 0 of the first pack; record 0 of this one is new.txt.
  EXPECT_EQ(Opened("m\\old.txt"), "<none>");
  EXPECT_EQ(Opened("m\\new.txt"), "new");
  EXPECT_EQ(Opened("m\\same.txt"), "from two");
}

// ---- damaged packs ----

struct DamageCase {
  const char* what;
  std::vector<uint8_t> (*image)();
  const char* message;
};

std::vector<uint8_t> ShortHead() { return std::vector<uint8_t>(100, 0); }
std::vector<uint8_t> NegativeCount() {
  PackImage img;
  img.Head(156).Put32(156, 0xFFFFFFFFu);
  return img.bytes;
}
std::vector<uint8_t> LinkIntoHead() {
  PackImage img;
  img.Head(156);
  StoredRecord r;
  r.name = "a";
  r.next = 100;
  PutPlainFdt(img, 156, {r});
  return img.bytes;
}
std::vector<uint8_t> BadTailTag() {
  PackImage img;
  img.Head(156);
  StoredRecord r;
  r.name = "a";
  r.tailTag = 0;
  PutPlainFdt(img, 156, {r});
  return img.bytes;
}

TEST_F(PackFsTest, DamagedPacksFailToMountWithTheirMessage) {
  const DamageCase cases[] = {
      {"short head", ShortHead, "error read VFS file head error\n"},
      {"negative count", NegativeCount, "] FDT error\n"},
      {"link into the head", LinkIntoHead, "fdt relink error!\n"},
      {"bad tail tag", BadTailTag, "] FDT error\n"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    sink_.lines.clear();
    const std::string path = dir_ / (std::string(c.what) + ".vfs");
    WriteNative(path, c.image());
    EXPECT_EQ(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
    EXPECT_TRUE(ReportedContains(c.message)) << ::testing::PrintToString(sink_.lines);
  }
  EXPECT_EQ(fs_->MountPack(dir_.path().c_str(), ""), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("] not a fle\n"));
  EXPECT_EQ(fs_->MountPack((dir_ / "absent.vfs").c_str(), ""), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("absent.vfs] not exist\n"));
}

// What the pack format finds reaches the sink as a format and its
// arguments (source, line, text or pack path), like every other message.
TEST_F(PackFsTest, PackMessagesReachTheSinkAsAFormatWithItsArguments) {
  const std::string path = dir_ / "link.vfs";
  WriteNative(path, LinkIntoHead());
  sink_.lines.clear();
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenExisting), kInvalidHandle);
  ASSERT_EQ(sink_.lines.size(), 2u) << ::testing::PrintToString(sink_.lines);
  EXPECT_EQ(sink_.formats[0], "%s(%d) : error %s\n");
  EXPECT_EQ(Shape(sink_.lines[0]), "components/vfs/vfilesys(#) : error fdt data error!\n");
  EXPECT_EQ(sink_.formats[1], "%s(%d) : error VFS[%s] fdt relink error!\n");
  EXPECT_EQ(Shape(sink_.lines[1]), "components/vfs/vfilesys(#) : error VFS[" + path + "] fdt relink error!\n");
}

// A pack opened read-only takes no write: the pack says it cannot write,
// and no entry appears.
TEST_F(PackFsTest, WritingToAReadOnlyPackReportsThatTheRootCannotWrite) {
  const std::string path = Build("r.vfs", {{"old.txt", "old"}});
  const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  for (const char* name : {"old.txt", "new.txt", "d\\new.txt"}) {
    SCOPED_TRACE(name);
    sink_.lines.clear();
    EXPECT_EQ(Write(pack, name, "new"), 0);
    EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("vfilesys", "root couldn't write")});
  }
  sink_.lines.clear();
  EXPECT_EQ(fs_->CopyFile(pack, "old.txt", pack, "copy.txt"), 0);
  EXPECT_TRUE(ReportedContains("error root couldn't write\n")) << ::testing::PrintToString(sink_.lines);
  EXPECT_EQ(Search(pack, "", true), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(Read(pack, "old.txt"), "old");
}

TEST_F(PackFsTest, AnImplausibleDecodedSizeIsRefusedBeforeAnyAllocation) {
  PackImage img;
  img.Head(156 + 512).Block(156, 1, 0, "0123456789");
  StoredRecord r;
  r.name = "bomb.txt";
  r.stored = 10;
  r.decoded = 0x7FFFFFF0u;
  r.first = 156;
  PutPlainFdt(img, 156 + 512, {r});
  const std::string path = dir_ / "bomb.vfs";
  WriteNative(path, img.bytes);
  ASSERT_NE(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
  EXPECT_EQ(fs_->OpenFile("bomb.txt", 0), kInvalidHandle);
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  ASSERT_NE(pack, kInvalidHandle);
  EXPECT_EQ(fs_->ReadFile(pack, "bomb.txt"), nullptr);
}

// The ratio zlib cannot exceed says nothing of a host's filter: a file it
// stores as 1 byte for 5000 reads and loads back whole.
TEST_F(PackFsTest, AHostFilterIsNotHeldToTheZlibRatio) {
  RunFilter runs;
  ASSERT_EQ(fs_->RegisterFilter("run", &runs), 1);
  const std::string content(5000, 'z');
  const std::string path = dir_ / "runs.vfs";
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
  ASSERT_NE(pack, kInvalidHandle);
  EXPECT_EQ(Write(pack, "long.run", content), 1) << "one byte stored";
  EXPECT_EQ(Read(pack, "long.run"), content);
  ASSERT_EQ(fs_->ClosePack(pack), 1);
  ASSERT_NE(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
  EXPECT_EQ(Opened("long.run"), content);
  EXPECT_TRUE(sink_.lines.empty());
  fs_.reset();  // before the filter it was given
}

// Files with nothing stored: without a filter that is an empty file and
// reads as empty; through a filter, which always stores something, it is
// damage, whatever decoded size is recorded, and neither loads nor reads.
TEST_F(PackFsTest, FilteredFilesWithNothingStoredFailToLoadAndRead) {
  struct NothingStored {
    const char* name;
    uint32_t decoded;
    const char* content;  // "<null>" / "<none>" when it fails
  };
  const NothingStored cases[] = {
      {"a.raw", 0, ""},
      {"b.txt", 0, "<null>"},
      {"c.txt", 5, "<null>"},
  };
  PackImage img;
  img.Head(156);
  const std::vector<size_t> lengths(std::size(cases), 5);
  std::vector<StoredRecord> records;
  for (size_t i = 0; i < std::size(cases); ++i) {
    StoredRecord r;
    r.name = cases[i].name;
    r.decoded = cases[i].decoded;
    if (i > 0) r.prev = Position(156, lengths, i - 1);
    if (i + 1 < std::size(cases)) r.next = Position(156, lengths, i + 1);
    records.push_back(r);
  }
  PutPlainFdt(img, 156, records);
  const std::string path = dir_ / "nothing.vfs";
  WriteNative(path, img.bytes);
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  ASSERT_NE(pack, kInvalidHandle) << ::testing::PrintToString(sink_.lines);
  ASSERT_NE(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
  for (const NothingStored& c : cases) {
    const bool fails = std::string(c.content) == "<null>";
    sink_.lines.clear();
    EXPECT_EQ(Read(pack, c.name), c.content) << c.name;
    EXPECT_EQ(ReportedContains("error memory not enough\n"), fails) << c.name;
    sink_.lines.clear();
    EXPECT_EQ(Opened(c.name), fails ? "<none>" : c.content) << c.name;
    EXPECT_EQ(ReportedContains("error create buffer error!\n"), fails) << c.name;
  }
}

TEST_F(PackFsTest, FilesNoPathCanNameStillLeaveTheRestMounted) {
  // Two directories of 259 characters around a file: deeper than any path
  // and than any name the mapper keeps, next to an ordinary file.
  PackImage img;
  img.Head(156 + 512).Block(156, 1, 0, "plain");
  const uint32_t fdt = 156 + 512;
  StoredRecord outer, inner, deep, ok;
  outer.name = std::string(259, 'd');
  outer.kind = korvo::vfs::kPackKindDirectory;
  inner.name = std::string(259, 'e');
  inner.kind = korvo::vfs::kPackKindDirectory;
  deep.name = "f.raw";
  ok.name = "ok.raw";
  ok.stored = ok.decoded = 5;
  ok.first = 156;
  const std::vector<size_t> lengths = {259, 259, 5, 6};
  outer.child = Position(fdt, lengths, 1);
  outer.next = Position(fdt, lengths, 3);
  inner.parent = Position(fdt, lengths, 0);
  inner.child = Position(fdt, lengths, 2);
  deep.parent = Position(fdt, lengths, 1);
  ok.prev = Position(fdt, lengths, 0);
  PutPlainFdt(img, fdt, {outer, inner, deep, ok});
  const std::string path = dir_ / "deep.vfs";
  WriteNative(path, img.bytes);
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  ASSERT_NE(fs_->MountPack(path.c_str(), ""), kInvalidHandle) << ::testing::PrintToString(sink_.lines);
  EXPECT_EQ(Opened("ok.raw"), "plain");
}

// ---- opening packs for editing ----

TEST_F(PackFsTest, OpenPackModes) {
  const std::string missing = dir_ / "missing.vfs";
  EXPECT_EQ(fs_->OpenPack(missing.c_str(), kOpenReadOnly), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("error open root [" + missing + "] not exist\n"));
  EXPECT_EQ(fs_->OpenPack(missing.c_str(), kOpenExisting), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("error root [" + missing + "] write open error, root not exist\n"));
  EXPECT_FALSE(std::filesystem::exists(missing));

  VfsHandle created = fs_->OpenPack(missing.c_str(), kOpenOrCreate);  // mode 2 creates
  ASSERT_NE(created, kInvalidHandle);
  EXPECT_GT(Write(created, "a.txt", "alpha"), 0);
  EXPECT_EQ(fs_->ClosePack(created), 1);
  EXPECT_EQ(fs_->ClosePack(created), 0);

  VfsHandle again = fs_->OpenPack(missing.c_str(), kOpenOrCreate);  // mode 2 keeps what is there
  EXPECT_EQ(Read(again, "a.txt"), "alpha");
  fs_->ClosePack(again);

  VfsHandle reader = fs_->OpenPack(missing.c_str(), kOpenReadOnly);
  EXPECT_EQ(Read(reader, "a.txt"), "alpha");
  EXPECT_EQ(Write(reader, "b.txt", "beta"), 0);
  EXPECT_EQ(fs_->CreatePath(reader, "d\\"), 0);
  EXPECT_EQ(fs_->DeleteFile(reader, "a.txt"), 0);
  fs_->ClosePack(reader);

  VfsHandle fresh = fs_->OpenPack(missing.c_str(), kOpenCreateAlways);  // mode 3 empties
  EXPECT_EQ(fs_->GetAttributes(fresh, "a.txt"), kAttrAbsent);
  fs_->ClosePack(fresh);
  EXPECT_EQ(std::filesystem::file_size(missing), 156u);
  EXPECT_EQ(fs_->CreatePath(12345, "x"), -1);
}

// Two tables of one pack would store over each other: a pack open for
// writing is open nowhere else, as native sharing would have it.
TEST_F(PackFsTest, APackOpenForWritingIsOpenNowhereElse) {
  const std::string path = Build("shared.vfs", {{"a.txt", "alpha"}});
  const VfsHandle writer = fs_->OpenPack(path.c_str(), kOpenExisting);
  ASSERT_NE(writer, kInvalidHandle);
  sink_.lines.clear();
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenExisting), kInvalidHandle);
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenCreateAlways), kInvalidHandle) << "not even emptied under the writer";
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenReadOnly), kInvalidHandle);
  EXPECT_EQ(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("error file [" + path + "] write open error!\n"));
  EXPECT_TRUE(ReportedContains("error root [" + path + "] write open error!\n"));
  EXPECT_TRUE(ReportedContains("error root [" + path + "] open error!\n"));
  EXPECT_TRUE(ReportedContains("error file [" + path + "] open error\n"));
  EXPECT_GT(Write(writer, "b.txt", "beta"), 0);
  EXPECT_EQ(fs_->ClosePack(writer), 1);

  // Readers share; a writer then waits for all of them.
  const VfsHandle mounted = fs_->MountPack(path.c_str(), "");
  const VfsHandle reader = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  ASSERT_NE(mounted, kInvalidHandle);
  ASSERT_NE(reader, kInvalidHandle);
  EXPECT_EQ(Read(reader, "b.txt"), "beta");
  EXPECT_EQ(Opened("a.txt"), "alpha");
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenOrCreate), kInvalidHandle);
  EXPECT_EQ(fs_->ClosePack(reader), 1);
  fs_->UnmountAll();
  const VfsHandle writer_again = fs_->OpenPack(path.c_str(), kOpenOrCreate);
  EXPECT_NE(writer_again, kInvalidHandle);
  EXPECT_EQ(Read(writer_again, "a.txt"), "alpha");
  EXPECT_EQ(fs_->ClosePack(writer_again), 1);
}

struct RoundTrip {
  const char* path;
  std::string content;
};

TEST_F(PackFsTest, WrittenFilesReadBackBeforeAndAfterClosing) {
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  const RoundTrip cases[] = {
      {"empty.txt", ""},
      {"small.txt", "hello pack"},
      {"dir\\big.txt", Compressible(300000)},
      {"dir\\sub\\noise.bin", Noise(70000, 7)},
      {"plain.raw", "stored as it is"},
      {"empty.raw", ""},
  };
  const std::string path = dir_ / "rt.vfs";
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
  for (const RoundTrip& c : cases) Write(pack, c.path, c.content);
  for (const RoundTrip& c : cases) EXPECT_EQ(Read(pack, c.path), c.content) << c.path;
  // Shorter content over a file keeps it whole.
  Write(pack, "dir\\big.txt", "short now");
  EXPECT_EQ(Read(pack, "dir/big.txt"), "short now");
  Write(pack, "dir\\big.txt", Compressible(300000));
  fs_->ClosePack(pack);
  // The default filter compresses: the big text takes far less room.
  EXPECT_LT(std::filesystem::file_size(path), 70000u + 300000u / 4);

  pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  for (const RoundTrip& c : cases) {
    const Owned<IVfsBuffer> b(fs_->ReadFile(pack, c.path));
    ASSERT_NE(b, nullptr) << c.path;  // an empty file reads as empty, not as a failure
    EXPECT_EQ(Text(b.get()), c.content) << c.path;
  }
  fs_->ClosePack(pack);
  ASSERT_NE(fs_->MountPack(path.c_str(), "m"), kInvalidHandle);
  for (const RoundTrip& c : cases) EXPECT_EQ(Opened(std::string("m\\") + c.path), c.content) << c.path;
}

TEST_F(PackFsTest, FilterLookupByExtension) {
  IRWFilter* zlib = fs_->GetFilter(nullptr);
  ASSERT_NE(zlib, nullptr);
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  EXPECT_EQ(fs_->GetFilter("a\\b.txt"), zlib);
  EXPECT_EQ(fs_->GetFilter("a\\b"), zlib);
  EXPECT_EQ(fs_->GetFilter("a.d\\b"), zlib);
  EXPECT_EQ(fs_->GetFilter("x.RAW"), nullptr);
  EXPECT_EQ(fs_->GetFilter("x.?fdt"), nullptr);
  IRWFilter* other = Zlib();
  fs_->RegisterFilter("?fdt", other);
  EXPECT_EQ(fs_->GetFilter(".?fdt"), other);
}

// ---- paths, deletion ----

TEST_F(PackFsTest, CreatePathMakesDirectoriesAndFiles) {
  VfsHandle pack = fs_->OpenPack((dir_ / "p.vfs").c_str(), kOpenCreateAlways);
  EXPECT_EQ(fs_->CreatePath(pack, "a\\b\\"), 1);
  EXPECT_EQ(fs_->GetAttributes(pack, "a\\b\\"), kAttrDirectory);
  EXPECT_EQ(fs_->GetAttributes(pack, "a\\b"), kAttrAbsent);  // a directory only with its backslash
  EXPECT_EQ(fs_->CreatePath(pack, "/a/b/c.txt"), 1);
  EXPECT_EQ(fs_->GetAttributes(pack, "A\\B\\C.TXT"), kAttrFile);
  EXPECT_EQ(fs_->CreatePath(pack, "a\\b\\c.txt\\"), 0);  // a file is no directory
  EXPECT_EQ(fs_->CreatePath(pack, "a"), 0);              // nor a directory a file
  EXPECT_EQ(fs_->CreatePath(pack, "a\\b\\"), 1);         // found again
  fs_->ClosePack(pack);
  pack = fs_->OpenPack((dir_ / "p.vfs").c_str(), kOpenReadOnly);
  EXPECT_EQ(fs_->GetAttributes(pack, "a\\b\\c.txt"), kAttrFile);  // entries without data are kept
}

// Names compare without case in the client's double-byte code page: A-Z
// fold in single-byte characters only, never in the trail byte of a
// double-byte one (which may look like a letter).
TEST_F(PackFsTest, NamesCompareWithoutCaseButTrailBytesAsTheyAre) {
  VfsHandle pack = fs_->OpenPack((dir_ / "n.vfs").c_str(), kOpenCreateAlways);
  for (const char* f : {"\x81\x41.txt", "D\xB0\x61\\x.txt", "end\x81"}) EXPECT_GT(Write(pack, f, "x"), 0) << f;
  struct Case {
    const char* path;
    int32_t attributes;
  };
  const Case cases[] = {
      {"\x81\x41.txT", kAttrFile},        {"\x81\x61.txt", kAttrAbsent},
      {"d\xB0\x61\\X.TXT", kAttrFile},   {"d\xB0\x41\\", kAttrAbsent},
      {"d\xB0\x61\\", kAttrDirectory},   {"END\x81", kAttrFile},  // a lead byte with nothing after it
  };
  for (const Case& c : cases) EXPECT_EQ(fs_->GetAttributes(pack, c.path), c.attributes) << c.path;
  // A different name is a new file.
  EXPECT_GT(Write(pack, "\x81\x61.txt", "other"), 0);
  EXPECT_EQ(Read(pack, "\x81\x41.TXT"), "x");
  EXPECT_EQ(Read(pack, "\x81\x61.TXT"), "other");
  EXPECT_EQ(fs_->ClosePack(pack), 1);
}

TEST_F(PackFsTest, DeleteFileFreesItsBlocksForReuse) {
  const std::string path = dir_ / "d.vfs";
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
  Write(pack, "big.bin", Noise(40000, 3));
  Write(pack, "keep.txt", "keep");
  fs_->CreatePath(pack, "dir\\");
  EXPECT_EQ(fs_->DeleteFile(pack, "dir\\"), 0);
  EXPECT_TRUE(ReportedContains("error target is dir\n"));
  EXPECT_EQ(fs_->DeleteFile(pack, "nothing"), 0);
  EXPECT_TRUE(ReportedContains("error del file not exist\n"));
  EXPECT_EQ(fs_->DeleteFile(pack, "big.bin"), 1);
  EXPECT_EQ(fs_->GetAttributes(pack, "big.bin"), kAttrAbsent);
  fs_->ClosePack(pack);
  const auto size = std::filesystem::file_size(path);
  pack = fs_->OpenPack(path.c_str(), kOpenExisting);
  Write(pack, "again.bin", Noise(40000, 4));  // fits in the freed blocks
  EXPECT_EQ(Read(pack, "keep.txt"), "keep");
  fs_->ClosePack(pack);
  EXPECT_LT(std::filesystem::file_size(path), size + 1024);  // not appended: at most a unit more
  pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  EXPECT_EQ(Read(pack, "again.bin"), Noise(40000, 4));
}

// A pack knows a directory only by a path ending in a backslash, and a
// file only by one without: the wrong spelling names nothing.
TEST_F(PackFsTest, DeletesAndCopiesFindADirectoryOnlyThroughItsBackslash) {
  struct Case {
    const char* what;
    int32_t (*call)(IVfsFileSystem*, VfsHandle, const char*);
    const char* path;
    int32_t answer;
    const char* message;
  };
  auto del_file = [](IVfsFileSystem* fs, VfsHandle p, const char* path) { return fs->DeleteFile(p, path); };
  auto del_dir = [](IVfsFileSystem* fs, VfsHandle p, const char* path) { return fs->DeleteDir(p, path); };
  auto copy_onto = [](IVfsFileSystem* fs, VfsHandle p, const char* path) { return fs->CopyFile(p, "f.txt", p, path); };
  const Case cases[] = {
      {"DeleteFile", del_file, "d", 0, "error del file not exist\n"},
      {"DeleteFile", del_file, "d\\", 0, "error target is dir\n"},
      {"DeleteFile", del_file, "f.txt\\", 0, "error del file not exist\n"},
      {"DeleteDir", del_dir, "d", 0, "error del dir not exist\n"},
      {"DeleteDir", del_dir, "/d", 0, "error del dir not exist\n"},
      {"DeleteDir", del_dir, "f.txt\\", 0, "error del dir not exist\n"},
      {"DeleteDir", del_dir, "f.txt", 0, "error target is file\n"},
      {"CopyFile", copy_onto, "d", 0, "error create path d error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.path);
    VfsHandle pack = fs_->OpenPack((dir_ / "b.vfs").c_str(), kOpenCreateAlways);
    Write(pack, "f.txt", "f");
    Write(pack, "d\\in.txt", "in");
    sink_.lines.clear();
    EXPECT_EQ(c.call(fs_.get(), pack, c.path), c.answer);
    EXPECT_TRUE(ReportedContains(c.message)) << (sink_.lines.empty() ? "nothing reported" : sink_.lines.back());
    EXPECT_EQ(Search(pack, "", true), (std::vector<std::string>{"f.txt", "d\\in.txt"})) << "nothing changed";
    EXPECT_EQ(fs_->ClosePack(pack), 1);
  }
}

// The removal is stored with the pack; what cannot be deleted is reported.
TEST_F(PackFsTest, DeleteDirReportsWhatItCannotDeleteAndTheRemovalIsStored) {
  const std::string path = dir_ / "t.vfs";
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
  for (const char* f : {"top.txt", "a\\x.txt", "a\\b\\y.txt", "a\\b\\c\\z.txt", "a\\w.txt", "e\\v.txt"})
    Write(pack, f, f);
  fs_->CreatePath(pack, "a\\empty\\");
  EXPECT_EQ(fs_->DeleteDir(pack, "top.txt"), 0);
  EXPECT_TRUE(ReportedContains("error target is file\n"));
  EXPECT_EQ(fs_->DeleteDir(pack, "zz"), 0);
  EXPECT_TRUE(ReportedContains("error del dir not exist\n"));
  EXPECT_EQ(fs_->DeleteDir(pack, "a\\"), 1);
  EXPECT_EQ(fs_->GetAttributes(pack, "a\\"), kAttrAbsent);
  EXPECT_EQ(Search(pack, "", true), (std::vector<std::string>{"top.txt", "e\\v.txt"}));
  fs_->ClosePack(pack);
  pack = fs_->OpenPack(path.c_str(), kOpenExisting);
  EXPECT_EQ(Search(pack, "", true), (std::vector<std::string>{"top.txt", "e\\v.txt"}));
  EXPECT_EQ(Read(pack, "e\\v.txt"), "e\\v.txt");
  EXPECT_EQ(fs_->DeleteDir(pack, "\\"), 1);  // a lone backslash empties the pack
  EXPECT_EQ(fs_->FindFirst(pack, "", 1), kInvalidHandle);
  Write(pack, "new.txt", "new");
  fs_->ClosePack(pack);
  pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  EXPECT_EQ(Search(pack, "", true), (std::vector<std::string>{"new.txt"}));
}

// The offsets on the free list of the pack file at path, head first.
std::vector<uint32_t> FreeList(const std::string& path) {
  const std::string bytes = ReadNative(path);
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return v;
  };
  std::vector<uint32_t> offsets;
  for (uint32_t at = word(20); at != 0 && offsets.size() < 100; at = word(at + 8)) offsets.push_back(at);
  return offsets;
}

// DeleteDir frees the chains list by list below the directory (a directory's
// entries when its own list is done), so the free list, last freed first,
// and where the next write lands follow that order.
TEST_F(PackFsTest, DeleteDirFreesChainsListByList) {
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  // One unit each, in this order from offset 156.
  const char* const files[] = {"d\\s\\c.raw", "d\\a.raw", "d\\b.raw", "top.raw"};
  struct Case {
    const char* dir;
    std::vector<uint32_t> free;        // after the delete
    std::vector<uint32_t> after_write; // after one more one-unit file
  };
  const Case cases[] = {
      {"d\\", {156, 1180, 668}, {1180, 668}},
      {"\\", {156, 1180, 668, 1692}, {1180, 668, 1692}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    const std::string path = dir_ / "l.vfs";
    VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
    for (const char* f : files) EXPECT_EQ(Write(pack, f, std::string(100, 'x')), 100) << f;
    EXPECT_EQ(fs_->DeleteDir(pack, c.dir), 1);
    EXPECT_EQ(fs_->ClosePack(pack), 1);
    EXPECT_EQ(FreeList(path), c.free);
    pack = fs_->OpenPack(path.c_str(), kOpenExisting);
    EXPECT_EQ(Write(pack, "new.raw", "new"), 3);
    EXPECT_EQ(fs_->ClosePack(pack), 1);
    EXPECT_EQ(FreeList(path), c.after_write) << "the write took the last chain freed";
  }
}

// ---- searches ----

// A directory's files in the order the FDT holds them, its subdirectories
// after them in the same order.
TEST_F(PackFsTest, SearchesFollowTheOrderOfTheFdt) {
  VfsHandle pack = fs_->OpenPack((dir_ / "s.vfs").c_str(), kOpenCreateAlways);
  for (const char* f : {"r1", "d1\\f1", "d1\\e1\\g1", "d1\\f2", "d2\\h1", "r2", "d2\\k\\m1"}) Write(pack, f, f);
  fs_->CreatePath(pack, "d3\\");
  EXPECT_EQ(Search(pack, "", true),
            (std::vector<std::string>{"r1", "r2", "d1\\f1", "d1\\f2", "d2\\h1", "d1\\e1\\g1", "d2\\k\\m1"}));
  EXPECT_EQ(Search(pack, "\\", false), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(Search(pack, "d1", true), (std::vector<std::string>{"d1\\f1", "d1\\f2", "d1\\e1\\g1"}));
  EXPECT_EQ(Search(pack, "d1\\", true, true), (std::vector<std::string>{"f1", "f2", "e1\\g1"}));
  EXPECT_EQ(fs_->FindFirst(pack, "d3", 1), kInvalidHandle);  // empty
  EXPECT_TRUE(ReportedContains("error start path not found!\n"));
  EXPECT_EQ(fs_->FindNext(12345), 0);
  EXPECT_TRUE(ReportedContains("error hfind not exist\n"));
}

// A search goes on after deletes in its pack, the current match's included:
// FindNext resumes after the current match and never reports what is gone.
TEST_F(PackFsTest, SearchesGoOnAfterDeletesInTheirPack) {
  const std::vector<std::string> files = {"a", "b", "c", "d\\x", "d\\y", "d\\g\\z", "e\\w"};
  struct Case {
    const char* stop_at;                  // the match the deletes happen on
    std::vector<std::string> dirs;        // deleted with DeleteDir, then
    std::vector<std::string> deleted;     // deleted with DeleteFile
    std::vector<std::string> rest;        // what FindNext reports after
  };
  const Case cases[] = {
      {"a", {}, {"a"}, {"b", "c", "d\\x", "d\\y", "e\\w", "d\\g\\z"}},  // the current match
      {"a", {}, {"b"}, {"c", "d\\x", "d\\y", "e\\w", "d\\g\\z"}},       // the next one
      {"a", {}, {"b", "c"}, {"d\\x", "d\\y", "e\\w", "d\\g\\z"}},       // the rest of the list
      {"c", {"d\\"}, {}, {"e\\w"}},                                   // a directory still queued
      {"d\\x", {"d\\"}, {}, {"e\\w"}},                              // the directory being walked
      {"d\\x", {"d\\g\\"}, {"d\\y"}, {"e\\w"}},
      {"b", {"\\"}, {}, {}},                                           // everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_at);
    VfsHandle pack = fs_->OpenPack((dir_ / "s.vfs").c_str(), kOpenCreateAlways);
    for (const std::string& f : files) Write(pack, f, f);
    const VfsHandle find = fs_->FindFirst(pack, "", 1);
    ASSERT_NE(find, kInvalidHandle);
    auto at = [&] {
      const char* p = fs_->GetFindPath(find);
      return std::string(p ? p : "<ended>");
    };
    while (at() != c.stop_at) ASSERT_EQ(fs_->FindNext(find), 1);
    for (const std::string& d : c.dirs) EXPECT_EQ(fs_->DeleteDir(pack, d.c_str()), 1) << d;
    for (const std::string& f : c.deleted) EXPECT_EQ(fs_->DeleteFile(pack, f.c_str()), 1) << f;
    EXPECT_EQ(at(), c.stop_at) << "the current match stays";
    std::vector<std::string> rest;
    while (fs_->FindNext(find)) rest.push_back(at());
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(fs_->FindClose(find), 1);
    EXPECT_EQ(fs_->ClosePack(pack), 1);
  }
}

// Deleting every match as the search reports it empties the tree.
TEST_F(PackFsTest, ALoopDeletingEachMatchDeletesThemAll) {
  VfsHandle pack = fs_->OpenPack((dir_ / "s.vfs").c_str(), kOpenCreateAlways);
  for (const char* f : {"a", "d\\b", "c", "d\\e\\f", "d\\g"}) Write(pack, f, f);
  const VfsHandle find = fs_->FindFirst(pack, "", 1);
  ASSERT_NE(find, kInvalidHandle);
  std::vector<std::string> deleted;
  do {
    const char* p = fs_->GetFindPath(find);
    ASSERT_NE(p, nullptr);
    deleted.push_back(p);
    EXPECT_EQ(fs_->DeleteFile(pack, deleted.back().c_str()), 1) << deleted.back();
  } while (fs_->FindNext(find));
  EXPECT_EQ(deleted, (std::vector<std::string>{"a", "c", "d\\b", "d\\g", "d\\e\\f"}));
  EXPECT_EQ(fs_->FindClose(find), 1);
  EXPECT_EQ(fs_->FindFirst(pack, "", 1), kInvalidHandle) << "no file left";
  EXPECT_EQ(fs_->ClosePack(pack), 1);
}

// ---- copies ----

// A copy under another filter is stored decoded and encoded again; the
// failures are reported.
TEST_F(PackFsTest, CopyFileAcrossFiltersAndItsMessages) {
  IRWFilter* none = nullptr;
  fs_->RegisterFilter("raw", none);
  VfsHandle src = fs_->OpenPack((dir_ / "src.vfs").c_str(), kOpenCreateAlways);
  VfsHandle dst = fs_->OpenPack((dir_ / "dst.vfs").c_str(), kOpenCreateAlways);
  const std::string text = Compressible(5000);
  Write(src, "docs\\a.txt", text);
  Write(src, "empty.txt", "");
  EXPECT_EQ(fs_->CopyFile(src, "docs\\a.txt", dst, "b.txt"), 1);   // the stored bytes as they are
  EXPECT_EQ(fs_->CopyFile(src, "docs\\a.txt", dst, "as.raw"), 1);  // another filter: stored decoded
  EXPECT_EQ(fs_->CopyFile(src, "empty.txt", dst, "empty.raw"), 1);
  EXPECT_EQ(fs_->CopyFile(src, "docs\\none.txt", dst, "x"), 0);
  EXPECT_TRUE(ReportedContains("error file docs\\none.txt not found\n"));
  EXPECT_EQ(fs_->CopyFile(99, "a", dst, "b"), 0);
  EXPECT_TRUE(ReportedContains("error invalid src root handle\n"));
  fs_->ClosePack(dst);
  dst = fs_->OpenPack((dir_ / "dst.vfs").c_str(), kOpenReadOnly);
  for (const char* p : {"b.txt", "as.raw"}) EXPECT_EQ(Read(dst, p), text) << p;
  EXPECT_EQ(Read(dst, "empty.raw"), "");
  EXPECT_LT(std::filesystem::file_size(dir_ / "dst.vfs"), 156u + 5000u + 5000u / 2) << "b.txt stays compressed";
  fs_->ClosePack(dst);
  fs_->ClosePack(src);
}

// ---- the FDT through a filter ----

TEST_F(PackFsTest, CompressedFdtThroughTheFilterRegisteredForIt) {
  const std::string path = dir_ / "c.vfs";
  fs_->RegisterFilter("?fdt", Zlib());
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
  Write(pack, "dir\\one.txt", "one");
  Write(pack, "two.txt", "two");
  fs_->ClosePack(pack);
  const std::string bytes = ReadNative(path);
  const uint32_t dataEnd = korvo::vfs::PackGet32(reinterpret_cast<const uint8_t*>(bytes.data()) + 24);
  ASSERT_LT(dataEnd + 12u, bytes.size());
  const auto* fdt = reinterpret_cast<const uint8_t*>(bytes.data()) + dataEnd;
  EXPECT_EQ(korvo::vfs::PackGet32(fdt), 3u);                            // count stays plain
  EXPECT_EQ(korvo::vfs::PackGet32(fdt + 8), 60u + 3u);                  // plainLength of "dir"
  EXPECT_NE(korvo::vfs::PackGet32(fdt + 4), korvo::vfs::kPackHeadTag);  // encodedLength, not a plain record
  ASSERT_NE(fs_->MountPack(path.c_str(), ""), kInvalidHandle);
  EXPECT_EQ(Opened("dir\\one.txt"), "one");

  // Without the filter the same pack cannot be read.
  const Owned<IVfsFileSystem> plain = Open();
  ASSERT_NE(plain, nullptr);
  sink_.lines.clear();
  EXPECT_EQ(plain->MountPack(path.c_str(), ""), kInvalidHandle);
  EXPECT_TRUE(ReportedContains("] FDT error\n"));
}

// ---- lookups and head info ----

TEST_F(PackFsTest, LocatePathLooksInOpenedPacksThenMountedOnes) {
  const std::string mounted = Build("m.vfs", {{"maps\\a.map", "a"}});
  ASSERT_NE(fs_->MountPack(mounted.c_str(), "data"), kInvalidHandle);
  VfsHandle pack = fs_->OpenPack((dir_ / "w.vfs").c_str(), kOpenCreateAlways);
  Write(pack, "cfg\\game.ini", "x");
  EXPECT_EQ(fs_->LocatePath("cfg\\game.ini"), kLocateFile);
  EXPECT_EQ(fs_->LocatePath("cfg\\"), kLocateDirectory);
  EXPECT_EQ(fs_->LocatePath("data\\maps\\a.map"), kLocateFile);
  EXPECT_EQ(fs_->LocatePath("data\\maps\\"), kLocateDirectory);
  EXPECT_EQ(fs_->LocatePath("maps\\a.map"), kLocateAbsent);
  EXPECT_EQ(fs_->LocatePath("cfg\\none"), kLocateAbsent);
}

TEST_F(PackFsTest, HeadInfoIsWrittenWithoutLosingThePack) {
  const std::string path = Build("h.vfs", {{"f.txt", "kept"}});
  kp_file_t file = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(file, KP_INVALID_FILE);
  EXPECT_EQ(fs_->WriteHeadInfo(file, 7, 0x01020304, "a label that is far too long to fit"), 1);
  uint32_t a = 0, b = 0;
  char text[64];
  EXPECT_EQ(fs_->ReadHeadInfo(file, &a, &b, text, sizeof text), 1);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 0x01020304u);
  EXPECT_EQ(std::string(text), std::string("a label that is far too long to fit").substr(0, 29));
  char tiny[5];
  EXPECT_EQ(fs_->ReadHeadInfo(file, &a, &b, tiny, sizeof tiny), 1);
  EXPECT_EQ(std::string(tiny), "a la");
  // The caller's handle is left just after the head, as a read of it would.
  uint64_t at = 0;
  ASSERT_TRUE(kp_file_seek(file, 0, KP_SEEK_CURRENT, &at));
  EXPECT_EQ(at, korvo::vfs::kPackHeadSize);
  kp_file_close(file);
  VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenReadOnly);
  EXPECT_EQ(Read(pack, "f.txt"), "kept");
}

TEST_F(PackFsTest, OwnsThePartsItObtainedItself) {
  EXPECT_EQ(fs_->OwnsFileMapper(), 1);
  EXPECT_EQ(fs_->OwnsHandleAllocator(), 1);
  EXPECT_EQ(fs_->GetKeepCase(), 1);
}

}  // namespace
}  // namespace korvo_test
