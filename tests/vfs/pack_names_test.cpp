// pack_names_test.cpp -- which names become pack entries through the pack file system (259), and that a refused one changes nothing.
//
// A name is stored whole or refused: never cut at a tab or line end, never
// shortened to fit, never one that extracting the pack would refuse.
// Packs written elsewhere may hold any name, and those stay readable.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_system_fixture.h"
#include "korvo/pack/pack_path.h"
#include "korvo/platform/error.h"
#include "korvo/vfs/file_system.h"
#include "pack_file_system_paths.h"
#include "vfs_paths.h"

namespace korvo_test {
namespace {

using korvo::vfs::CheckPackEntryName;
using korvo::vfs::CheckPackEntryPath;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kAttrFile;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::PackNameProblem;
using korvo::vfs::VfsHandle;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct NameCase {
  const char* label;
  std::string name;  // as the caller gives it
  bool refused;
};

// Leading separators and separators in a row are one separator, as the
// path walk has always read them; slashes are separators too.
const NameCase kNames[] = {
    {"plain", "plain.txt", false},
    {"in a directory", "dir\\file.txt", false},
    {"leading backslash", "\\lead.txt", false},
    {"backslashes in a row", "two\\\\seps.txt", false},
    {"slashes", "s/l/ash.txt", false},
    {"blanks inside", "with blanks.txt", false},
    {"trailing blanks dropped", "blank.txt  ", false},
    {"dots inside", "a.b.c", false},
    {"GBK characters", "\xB0\xA1\xB0\xA2.txt", false},
    {"GBK trail byte '|'", "\x81\x7C.txt", false},
    {"259 bytes", std::string(255, 'n') + ".txt", false},
    {"empty", "", true},
    {"separators alone", "\\\\", true},
    {"dot", ".", true},
    {"dot dot", "..", true},
    {"dot dot first", "..\\x.txt", true},
    {"dot inside", "a\\.\\x.txt", true},
    {"dot dot inside", "a\\..\\x.txt", true},
    {"drive", "c:\\x.txt", true},
    {"drive relative", "c:x.txt", true},
    {"stream", "a:b.txt", true},
    {"tab", "a\tb.txt", true},
    {"trailing tab", "tab.txt\t", true},
    {"carriage return", "a\rb.txt", true},
    {"line feed", "a\nb.txt", true},
    {"control byte", "a\x01.txt", true},
    {"delete byte", "a\x7F.txt", true},
    {"less than", "a<b.txt", true},
    {"greater than", "a>b.txt", true},
    {"double quote", "a\"b.txt", true},
    {"bar", "a|b.txt", true},
    {"question mark", "a?b.txt", true},
    {"star", "a*.txt", true},
    {"in a refused directory", "bad|dir\\x.txt", true},
    {"GBK lead byte then a control byte", "\x81\x1F.txt", true},
    {"GBK lead byte then '<'", "\x81<.txt", true},
    {"260 bytes", std::string(256, 'n') + ".txt", true},
    {"260 bytes under a directory", "dir\\" + std::string(252, 'n') + ".txt", true},
};

class PackNamesTest : public FileSystemTest<IVfsFileSystem::kComponentIdPack>,
                      public ::testing::WithParamInterface<NameCase> {
 protected:
  // A pack holding keep.txt and the directory dir\, closed.
  std::string MakePack() {
    const std::string path = dir_ / "p.vfs";
    const VfsHandle root = Root(path, kOpenCreateAlways);
    EXPECT_GT(Write(root, "keep.txt", "kept"), 0);
    EXPECT_EQ(fs_->CreatePath(root, "dir\\"), 1);
    EXPECT_EQ(fs_->ClosePack(root), 1);
    return path;
  }
  // The operation refused the name it was given: it failed, said why, and
  // named it as normalised.
  void ExpectRefused(int32_t result, const std::string& given, const char* operation) {
    EXPECT_EQ(result, 0) << operation;
    EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_NAME) << operation;
    const std::string shown = korvo::vfs::NormalisePath(given.c_str());
    EXPECT_TRUE(ReportedContains("error name [" + shown + "] refused: "))
        << operation << ": " << ::testing::PrintToString(sink_.lines);
    sink_.lines.clear();
    kp_set_last_error(0);
  }
};

TEST_P(PackNamesTest, WriteCreatePathAndCopyTakeANameWholeOrRefuseIt) {
  const NameCase& c = GetParam();
  const std::string path = MakePack();
  const std::string before = Bytes(path);
  const VfsHandle root = Root(path, kOpenExisting);
  kp_set_last_error(0);
  const int32_t written = Write(root, c.name, "new");
  if (c.refused) {
    ExpectRefused(written, c.name, "WriteFile");
    ExpectRefused(fs_->CreatePath(root, (c.name + "\\").c_str()), c.name + "\\", "CreatePath");
    // A copy onto no name at all lands under the source's own name.
    if (c.name.find_first_not_of('\\') != std::string::npos)
      ExpectRefused(fs_->CopyFile(root, "keep.txt", root, c.name.c_str()), c.name, "CopyFile");
    EXPECT_EQ(fs_->ClosePack(root), 1);
    EXPECT_EQ(Bytes(path), before) << "a refused name leaves the pack as it was";
    return;
  }
  EXPECT_GT(written, 0);
  EXPECT_EQ(Read(root, c.name), "new");
  EXPECT_EQ(fs_->ClosePack(root), 1);
  const VfsHandle again = Root(path, kOpenExisting);
  EXPECT_EQ(fs_->GetAttributes(again, c.name.c_str()), kAttrFile) << "stored under its whole name";
  EXPECT_EQ(fs_->ClosePack(again), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, PackNamesTest, ::testing::ValuesIn(kNames), RowLabel());

// The format library's own answer, for what the walk cannot reach: a name
// longer than its field fits in no path, and the cause of each refusal.
TEST(PackEntryNameCheck, NamesEachProblem) {
  struct Row {
    std::string text;
    bool whole_path;
    PackNameProblem expected;
  };
  const Row rows[] = {
      {"a\\b.txt", true, PackNameProblem::kNone},
      {"\\\\a\\\\b\\", true, PackNameProblem::kNone},
      {"", true, PackNameProblem::kEmpty},
      {"\\", true, PackNameProblem::kEmpty},
      {"", false, PackNameProblem::kEmpty},
      {"a\\..\\b", true, PackNameProblem::kDotName},
      {"a\tb", false, PackNameProblem::kControlCharacter},
      {"c:", false, PackNameProblem::kDriveOrStream},
      {"a/b", false, PackNameProblem::kReservedCharacter},
      {"\x81\x7C", false, PackNameProblem::kNone},
      {"\x81", false, PackNameProblem::kNone},
      {"\x81\x7F", false, PackNameProblem::kControlCharacter},
      {std::string(260, 'n'), true, PackNameProblem::kPathTooLong},
      {std::string(259, 'n'), false, PackNameProblem::kNone},
      {std::string(260, 'n'), false, PackNameProblem::kNameTooLong},
  };
  for (const Row& row : rows) {
    const PackNameProblem got = row.whole_path ? CheckPackEntryPath(row.text) : CheckPackEntryName(row.text);
    EXPECT_EQ(got, row.expected) << ::testing::PrintToString(row.text) << (row.whole_path ? " as a path" : "");
  }
}

// The walk tells its caller why it refused, so that the caller's own
// failure keeps the cause; it adds nothing, even under an existing
// directory, and a name already in the table is walked whatever it is.
TEST(PackPathWalk, ARefusalAddsNothingAndSaysWhy) {
  korvo::vfs::PackFdt fdt;
  ASSERT_NE(fdt.Append(nullptr, "d", korvo::vfs::kPackKindDirectory), nullptr);
  ASSERT_NE(fdt.Append(fdt.first(), "odd:name", korvo::vfs::kPackKindFile), nullptr);
  const struct {
    std::string path;
    PackNameProblem expected;
  } rows[] = {
      {"d\\new\\a|b.txt", PackNameProblem::kReservedCharacter},
      {"d\\..\\x", PackNameProblem::kDotName},
      {"\\", PackNameProblem::kEmpty},
      {"d\\" + std::string(258, 'n'), PackNameProblem::kPathTooLong},
  };
  for (const auto& row : rows) {
    PackNameProblem problem = PackNameProblem::kNone;
    kp_set_last_error(0);
    EXPECT_EQ(korvo::vfs::WalkPackPath(fdt, row.path, true, &problem), nullptr) << row.path;
    EXPECT_EQ(problem, row.expected) << row.path;
    EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_NAME) << row.path;
    EXPECT_EQ(fdt.size(), 2u) << row.path;
  }
  PackNameProblem problem = PackNameProblem::kDotName;
  EXPECT_NE(korvo::vfs::WalkPackPath(fdt, "D\\ODD:NAME", true, &problem), nullptr);
  EXPECT_EQ(problem, PackNameProblem::kNone);
  EXPECT_NE(korvo::vfs::WalkPackPath(fdt, "d\\new.txt", true), nullptr);
  EXPECT_EQ(fdt.size(), 3u);
}

// Names another writer stored are read, overwritten and deleted as they
// are: only new entries are judged.
class PackForeignNamesTest : public FileSystemTest<IVfsFileSystem::kComponentIdPack> {};

TEST_F(PackForeignNamesTest, OddNamesAlreadyInAPackStayReachable) {
  const std::string path = dir_ / "foreign.vfs";
  const VfsHandle root = Root(path, kOpenCreateAlways);
  ASSERT_GT(Write(root, "oddXname.txt", "colon"), 0);
  ASSERT_GT(Write(root, "tabXname.txt", "tab"), 0);
  ASSERT_EQ(fs_->ClosePack(root), 1);
  // The table is stored plain here: the names are patched in place, as a
  // writer that allows them would have stored them.
  std::string bytes = Bytes(path);
  const std::pair<std::string, std::string> patches[] = {{"oddXname", "odd:name"}, {"tabXname", "tab\tname"}};
  for (const auto& [from, to] : patches) {
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  const VfsHandle pack = Root(path, kOpenExisting);
  EXPECT_EQ(Read(pack, "odd:name.txt"), "colon");
  EXPECT_EQ(Read(pack, "TAB\tNAME.TXT"), "tab") << "the tab is part of the name, not its end";
  EXPECT_GT(Write(pack, "odd:name.txt", "rewritten"), 0) << "no new entry: not judged";
  EXPECT_EQ(Read(pack, "odd:name.txt"), "rewritten");
  EXPECT_EQ(fs_->DeleteFile(pack, "tab\tname.txt"), 1);
  EXPECT_EQ(fs_->ClosePack(pack), 1);
}

}  // namespace
}  // namespace korvo_test
