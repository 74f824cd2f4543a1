// pack_overview_test.cpp -- the read-only pack overview over pack files built byte by byte, and pack paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvo/pack/fdt.h"
#include "korvo/pack/overview.h"
#include "korvo/pack/pack_path.h"
#include "korvo_test/temp_dir.h"
#include "pack_test_support.h"

namespace {

using namespace korvo::vfs;
using korvo_test::PackImage;
using korvo_test::StoredRecord;

class PackOverviewTest : public ::testing::Test {
 protected:
  // Writes the image's bytes as a file under the temporary directory and returns the path that
  // `Write` gives back, so tests can keep several packs side by side under different names.
  std::string Save(const PackImage& img, const std::string& name = "p.vfs") {
    return dir_.Write(name, std::string(img.bytes.begin(), img.bytes.end()));
  }
  // Checks that every answer is back at its empty value (zero head fields, empty label, no
  // records, none read), as a failed `Open` must leave it even after an earlier good one.
  void ExpectNothingAnswered() {
    EXPECT_EQ(overview_.head().dataEnd, 0u);
    EXPECT_EQ(overview_.head().unitSize, 0u);
    EXPECT_EQ(overview_.label(), "");
    EXPECT_EQ(overview_.record_count(), 0u);
    EXPECT_FALSE(overview_.records_read());
    EXPECT_TRUE(overview_.files().empty());
  }

  korvo_test::TempDir dir_;
  PackOverview overview_;
};

// Decoded and stored sizes differ in every record, so that a swap shows.
TEST_F(PackOverviewTest, AnswersTheHeadAndEveryFileRecord) {
  PackImage img;
  // `Head` is given dataEnd 1692, freeHead 2204 and freeUnits 3, as the checks below confirm; the
  // two 32-bit words at offsets 28 and 32 come back as infoA and infoB, and the bytes at 36 as the
  // label.
  img.Head(1692, 2204, 3).Put32(28, 7).Put32(32, 0x01020304).PutBytes(36, "a label");
  StoredRecord a{"a.txt", kPackKindFile, 50, 5, 156};
  StoredRecord d{"Dir", kPackKindDirectory};
  StoredRecord b{"b.bin", kPackKindFile, 600, 61, 668};
  // Each record here takes 60 bytes plus its name: the table starts at 1692, the first record at
  // 1696, "a.txt" ends at 1696 + 60 + 5 = 1761, and "Dir" ends at 1761 + 60 + 3 = 1824, where
  // b.bin sits. The next, prev, child and parent links hold these offsets.
  a.next = 1761;  // positions: 1696, 1696 + 65, 1761 + 63
  d.prev = 1696;
  d.child = 1824;
  b.parent = 1761;
  korvo_test::PutPlainFdt(img, 1692, {a, d, b});

  ASSERT_TRUE(overview_.Open(Save(img)));
  const PackHead& head = overview_.head();
  EXPECT_EQ(head.unitSize, 512u);
  EXPECT_EQ(head.freeUnits, 3u);
  EXPECT_EQ(head.freeHead, 2204u);
  EXPECT_EQ(head.dataEnd, 1692u);
  EXPECT_EQ(head.infoA, 7u);
  EXPECT_EQ(head.infoB, 0x01020304u);
  EXPECT_EQ(overview_.label(), "a label");
  EXPECT_EQ(overview_.record_count(), 3u) << "directories count as records";
  EXPECT_TRUE(overview_.records_read());
  ASSERT_EQ(overview_.files().size(), 2u);
  EXPECT_EQ(overview_.files()[0].path, "a.txt");
  EXPECT_EQ(overview_.files()[0].decodedSize, 50u);
  EXPECT_EQ(overview_.files()[0].storedSize, 5u);
  // b.bin's path is built through its parent link to Dir, so the listing shows "Dir\b.bin" while
  // Dir itself is counted but not listed.
  EXPECT_EQ(overview_.files()[1].path, "Dir\\b.bin");
  EXPECT_EQ(overview_.files()[1].decodedSize, 600u);
  EXPECT_EQ(overview_.files()[1].storedSize, 61u);
}

TEST_F(PackOverviewTest, APackWithoutTableHasNoRecords) {
  PackImage img;
  // A dataEnd of 0 means no table follows the head, yet the records count as read, with none.
  img.Head(0);
  ASSERT_TRUE(overview_.Open(Save(img)));
  EXPECT_EQ(overview_.head().unitSize, 512u);
  EXPECT_EQ(overview_.record_count(), 0u);
  EXPECT_TRUE(overview_.records_read());
  EXPECT_TRUE(overview_.files().empty());
}

// A table that cannot be read plainly (compressed, or damaged) still
// opens: its count word is the answer, its records are not read.
TEST_F(PackOverviewTest, ATableNotReadPlainlyGivesItsCountOnly) {
  StoredRecord sound{"x", kPackKindFile, 1, 1, 0};
  StoredRecord broken = sound;
  broken.tailTag = 0;
  struct Case {
    const char* what;
    uint32_t data_end;
    StoredRecord record;
    uint32_t count;  // as stored
    uint32_t expected_count;
  } const cases[] = {
      {"record without its tail tag", 156, broken, 1, 1},
      {"count beyond what the file holds", 156, sound, 9, 9},
      {"count word past the end", 4000, sound, 1, 0},
  };
  for (const Case& c : cases) {
    PackImage img;
    img.Head(c.data_end);
    // A table is written only for the cases where it starts right after the head at 156. With
    // dataEnd 4000, past the file's end, no count word can be read, so the expected count is 0.
    if (c.data_end == 156) korvo_test::PutPlainFdt(img, c.data_end, {c.record}, int32_t(c.count));
    ASSERT_TRUE(overview_.Open(Save(img))) << c.what;
    EXPECT_EQ(overview_.head().dataEnd, c.data_end) << c.what;
    EXPECT_EQ(overview_.record_count(), c.expected_count) << c.what;
    EXPECT_FALSE(overview_.records_read()) << c.what;
    EXPECT_TRUE(overview_.files().empty()) << c.what;
  }
}

// Each case follows a good open, so that nothing of it may linger.
TEST_F(PackOverviewTest, NoWholeHeadNoAnswers) {
  PackImage good;
  good.Head(0).PutBytes(36, "kept?");
  const std::string good_path = Save(good, "good.vfs");
  PackImage short_head;
  short_head.Head(0);
  // Cuts the file one byte before offset 156, where a table placed right after the head begins in
  // the other tests.
  short_head.bytes.resize(155);
  PackImage table_in_head;
  table_in_head.Head(100);
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing file", dir_ / "missing.vfs"},
      {"head cut short", Save(short_head, "short.vfs")},
      {"dataEnd inside the head", Save(table_in_head, "inside.vfs")},
      {"a directory", dir_.path()},
  };
  for (const auto& c : cases) {
    // Reopening the good pack before each failing case proves that the failed `Open` clears the
    // label and the other answers, rather than keeping the last ones.
    ASSERT_TRUE(overview_.Open(good_path));
    ASSERT_EQ(overview_.label(), "kept?");
    EXPECT_FALSE(overview_.Open(c.path)) << c.what;
    ExpectNothingAnswered();
  }
}

TEST_F(PackOverviewTest, TheLabelEndsAtItsNulOrTheField) {
  PackImage full;
  // Filling the whole label field and putting non-NUL bytes right after it shows that the label
  // stops at the field's end when no NUL is found.
  full.Head(0).PutBytes(36, std::string(kPackLabelSize, 'L')).Put32(156, 0x4D4D4D4D);  // bytes after the field
  ASSERT_TRUE(overview_.Open(Save(full, "full.vfs")));
  EXPECT_EQ(overview_.label(), std::string(kPackLabelSize, 'L'));
  PackImage cut;
  // The embedded NUL ends the label, so the bytes after it are dropped.
  cut.Head(0).PutBytes(36, std::string("abc\0xyz", 7));
  ASSERT_TRUE(overview_.Open(Save(cut, "cut.vfs")));
  EXPECT_EQ(overview_.label(), "abc");
}

// ---- pack paths

TEST(PackPathTest, SplitKeepsEveryNameEvenEmptyOnes) {
  const struct {
    std::string path;
    std::vector<std::string> names;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"dir\\a.txt", {"dir", "a.txt"}},
      {"\\a", {"", "a"}},
      {"a\\", {"a", ""}},
      {"a\\\\b", {"a", "", "b"}},
      {"a/b", {"a/b"}},  // only the pack's separator splits
      {"..\\x", {"..", "x"}},
  };
  // Each backslash splits, so an empty path gives one empty name and a leading, trailing or
  // doubled separator gives an empty name at that place.
  for (const auto& c : cases) EXPECT_EQ(SplitPackPath(c.path), c.names) << c.path;
}

TEST(PackPathTest, GenericPathsTakeThePackSeparator) {
  EXPECT_EQ(PackPathFromGeneric("sub/deep/c.txt"), "sub\\deep\\c.txt");
  EXPECT_EQ(PackPathFromGeneric("top.txt"), "top.txt");
  EXPECT_EQ(PackPathFromGeneric(""), "");
}

TEST(PackPathTest, ARecordsPathJoinsTheNamesAbove) {
  PackFdt fdt;
  // `Append` with a null parent makes a top-level record; with a parent it nests the new record
  // under that parent, and `Path` joins the names from the top down with backslashes.
  PackFdtRecord* outer = fdt.Append(nullptr, "Outer", kPackKindDirectory);
  PackFdtRecord* inner = fdt.Append(outer, "inner", kPackKindDirectory);
  PackFdtRecord* file = fdt.Append(inner, "f.txt", kPackKindFile);
  PackFdtRecord* top = fdt.Append(nullptr, "top", kPackKindFile);
  EXPECT_EQ(file->Path(), "Outer\\inner\\f.txt");
  EXPECT_EQ(inner->Path(), "Outer\\inner");
  EXPECT_EQ(top->Path(), "top");
  EXPECT_EQ(SplitPackPath(file->Path()), (std::vector<std::string>{"Outer", "inner", "f.txt"}));
}

}  // namespace
