// file_test.cpp -- files, whole-file operations, full paths and searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "korvo/platform/error.h"
#include "korvo/platform/file.h"
#include "korvo/platform/file_fault.h"
#include "korvo/platform/path.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

// Open dispositions on one path: open-existing fails while the file is absent, open-always creates
// it, and create-always later empties it. Calls return 1 on success, and a refused open returns
// KP_INVALID_FILE.
TEST(File, OpenDispositions) {
  TempDir dir;
  std::string path = dir / "a.bin";
  EXPECT_EQ(kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING), KP_INVALID_FILE);
  kp_file_t f = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_ALWAYS);
  ASSERT_NE(f, KP_INVALID_FILE);
  EXPECT_EQ(kp_file_write(f, "hello world", 11), 1);
  kp_file_close(f);

  f = kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(f, KP_INVALID_FILE);
  uint64_t size = 0;
  EXPECT_EQ(kp_file_get_size(f, &size), 1);
  EXPECT_EQ(size, 11u);
  char buf[32] = {0};
  uint32_t got = 0;
  // The buffer holds 32 bytes but only 11 remain, so the read succeeds with got at 11. The next
  // read, at the end, also succeeds, with got at 0.
  EXPECT_EQ(kp_file_read(f, buf, sizeof buf, &got), 1);
  EXPECT_EQ(got, 11u) << "a short read at the end is no failure";
  EXPECT_EQ(kp_file_read(f, buf, sizeof buf, &got), 1);
  EXPECT_EQ(got, 0u);
  kp_file_close(f);

  f = kp_file_open(path.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
  ASSERT_NE(f, KP_INVALID_FILE);
  kp_file_close(f);
  EXPECT_EQ(ReadFile(path), "") << "create-always empties an existing file";
  EXPECT_EQ(kp_file_open(dir.path().c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING), KP_INVALID_FILE)
      << "a directory is no file";
  // An access mask of zero asks for neither reading nor writing, and the open is refused even
  // though the file exists.
  EXPECT_EQ(kp_file_open(path.c_str(), 0, 0, KP_OPEN_EXISTING), KP_INVALID_FILE);
}

TEST(File, SeekAndSetEndShortenAndLengthen) {
  TempDir dir;
  std::string path = dir.Write("b.bin", "0123456789");
  kp_file_t f = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_EXISTING);
  uint64_t at = 0;
  // Trace on the ten bytes "0123456789": the seek to 4 and set-end cut the file to "0123". One
  // back from the new end lands at 3. Eight on from 3 reaches 11, and set-end there lengthens the
  // file to 11 bytes, the seven new ones zero.
  EXPECT_EQ(kp_file_seek(f, 4, KP_SEEK_BEGIN, &at), 1);
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(kp_file_set_end(f), 1);
  EXPECT_EQ(kp_file_seek(f, -1, KP_SEEK_END, &at), 1);
  EXPECT_EQ(at, 3u);
  EXPECT_EQ(kp_file_seek(f, 8, KP_SEEK_CURRENT, &at), 1);
  EXPECT_EQ(kp_file_set_end(f), 1);
  EXPECT_EQ(kp_file_flush(f), 1);
  kp_file_close(f);
  EXPECT_EQ(ReadFile(path), std::string("0123") + std::string(7, '\0'));
}

TEST(File, CopyMoveDeleteAndAttributes) {
  TempDir dir;
  std::string a = dir.Write("a.txt", "content");
  std::string b = dir / "b.txt";
  // The third argument refuses an existing target when 1 and allows overwriting when 0. A missing
  // source fails either way.
  EXPECT_EQ(kp_file_copy(a.c_str(), b.c_str(), 1), 1);
  EXPECT_EQ(ReadFile(b), "content");
  EXPECT_EQ(kp_file_copy(a.c_str(), b.c_str(), 1), 0) << "the target exists";
  EXPECT_EQ(kp_file_copy(a.c_str(), b.c_str(), 0), 1) << "overwriting allowed";
  EXPECT_EQ(kp_file_copy((dir / "none").c_str(), b.c_str(), 0), 0);

  // The target is named with a backslash, yet the file is read back through a forward-slash path,
  // so backslashes count as separators.
  std::string c = dir / "sub\\c.txt";
  EXPECT_EQ(kp_dir_create((dir / "sub").c_str()), 1);
  EXPECT_EQ(kp_dir_create((dir / "sub").c_str()), 0) << "exists already";
  EXPECT_EQ(kp_file_move(b.c_str(), c.c_str()), 1);
  EXPECT_FALSE(kp_file_exists(b.c_str()));
  EXPECT_EQ(ReadFile(dir / "sub/c.txt"), "content");
  // The move onto c fails because c already exists, and a stays where it was.
  EXPECT_EQ(kp_file_move(a.c_str(), c.c_str()), 0) << "no replacing";

  // Setting read-only alone reads back as normal plus read-only. Setting archive reads back as
  // normal only, and the file takes writes again.
  EXPECT_EQ(kp_file_set_attributes(c.c_str(), KP_FILE_ATTR_READONLY), 1);
  EXPECT_EQ(kp_file_attributes(c.c_str()), KP_FILE_ATTR_NORMAL | KP_FILE_ATTR_READONLY);
  EXPECT_EQ(kp_file_set_attributes(c.c_str(), KP_FILE_ATTR_ARCHIVE), 1);
  EXPECT_EQ(kp_file_attributes(c.c_str()), KP_FILE_ATTR_NORMAL);
  kp_file_t w = kp_file_open(c.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
  EXPECT_NE(w, KP_INVALID_FILE) << "writable again";
  kp_file_close(w);

  // The directory still holds c.txt, so removing it fails until c is deleted. Deleting c twice
  // gives 1 and then 0.
  EXPECT_EQ(kp_dir_remove((dir / "sub").c_str()), 0) << "not empty";
  EXPECT_EQ(kp_file_delete((dir / "sub").c_str()), 0) << "a directory is not deleted as a file";
  EXPECT_EQ(kp_file_delete(c.c_str()), 1);
  EXPECT_EQ(kp_file_delete(c.c_str()), 0);
  EXPECT_EQ(kp_dir_remove((dir / "sub").c_str()), 1);
}

// Share modes: a second open of one file is admitted only when each open
// shares the access the other has.
TEST(File, ShareModesAdmitOnlyWhatBothOpensShare) {
  // Short names keep each table row on one line.
  constexpr uint32_t R = KP_FILE_READ, W = KP_FILE_WRITE, RW = R | W;
  constexpr uint32_t SN = KP_SHARE_NONE, SR = KP_SHARE_READ, SW = KP_SHARE_WRITE, SRW = SR | SW;
  const struct {
    uint32_t held_access, held_share, access, share;
    bool admitted;
  } cases[] = {
      {R, SR, R, SR, true},     // readers beside readers
      {R, SR, W, SRW, false},   // a reader that does not share writing
      {R, SRW, W, SRW, true},   // ... and one that does
      {R, SRW, W, SN, false},   // the writer must share the reader's reading too
      {RW, SN, R, SRW, false},  // a writer that shares nothing
      {RW, SR, R, SRW, true},   // a writer sharing reading, beside a reader sharing all
      {RW, SR, R, SR, false},   // ... but not one that refuses the writer's writing
      {W, SRW, W, SRW, true},   // appenders beside each other
      {R, SN, R, SRW, false},   // a reader sharing nothing
  };
  TempDir dir;
  const std::string path = dir.Write("shared.bin", "content");
  // Each row opens the held handle first and the second one against it, and a refused second open
  // must report KP_ERROR_IN_USE. Example: a held RW/SR against a new R/SR is refused, because the
  // held open writes but the new one shares only reading.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held_access << "/" << c.held_share << ", new " << c.access
                                    << "/" << c.share);
    kp_file_t held = kp_file_open(path.c_str(), c.held_access, c.held_share, KP_OPEN_EXISTING);
    ASSERT_NE(held, KP_INVALID_FILE);
    kp_file_t second = kp_file_open(path.c_str(), c.access, c.share, KP_OPEN_EXISTING);
    EXPECT_EQ(second != KP_INVALID_FILE, c.admitted);
    if (second == KP_INVALID_FILE) {
      EXPECT_EQ(kp_last_error(), KP_ERROR_IN_USE);
    }
    // Both handles are closed before the next row, so no earlier open is left to refuse it.
    kp_file_close(second);
    kp_file_close(held);
  }
  // Every open above is closed: nothing is left to refuse the next one.
  kp_file_t alone = kp_file_open(path.c_str(), RW, SN, KP_OPEN_EXISTING);
  EXPECT_NE(alone, KP_INVALID_FILE);
  kp_file_close(alone);
}

// The reader shares only reading, so both a create-always open for writing and a copy over the
// path are refused. The check then proves that the refused create did not empty the file before
// failing.
TEST(File, RefusedCreateLeavesTheFileAsItIs) {
  TempDir dir;
  const std::string path = dir.Write("kept.bin", "content");
  kp_file_t reader = kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(reader, KP_INVALID_FILE);
  EXPECT_EQ(kp_file_open(path.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS), KP_INVALID_FILE);
  EXPECT_EQ(kp_file_copy(dir.Write("other.bin", "new").c_str(), path.c_str(), 0), 0)
      << "a copy over a file held open for reading without write sharing";
  kp_file_close(reader);
  EXPECT_EQ(ReadFile(path), "content") << "neither emptied nor overwritten";
  // Once the reader is closed, nothing holds the file and the same copy succeeds. other.bin is
  // written again first, with the same text.
  EXPECT_EQ(kp_file_copy(dir.Write("other.bin", "new").c_str(), path.c_str(), 0), 1);
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(File, ReplaceTakesThePlaceOfAnExistingFile) {
  TempDir dir;
  const std::string target = dir.Write("pack.vfs", "old content");
  const std::string fresh = dir.Write("pack.vfs.new", "new");
  // The replace moves the fresh file onto the target, so the fresh name no longer exists
  // afterwards.
  EXPECT_EQ(kp_file_replace(fresh.c_str(), target.c_str()), 1);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_FALSE(kp_file_exists(fresh.c_str()));
  // With no file at the target, the source simply takes that name.
  EXPECT_EQ(kp_file_replace(dir.Write("a", "a").c_str(), (dir / "absent").c_str()), 1) << "nothing to replace";
  EXPECT_EQ(ReadFile(dir / "absent"), "a");
  // A missing source fails, and the target keeps its content.
  EXPECT_EQ(kp_file_replace((dir / "gone").c_str(), target.c_str()), 0);
  EXPECT_EQ(ReadFile(target), "new") << "a failed replace leaves the target";
}

TEST(File, PositionedReadsAndWritesGrowTheFileWithZeros) {
  TempDir dir;
  const std::string path = dir / "p.bin";
  kp_file_t f = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
  ASSERT_NE(f, KP_INVALID_FILE);
  // Writing "tail" at offset 4 of an empty file makes it 8 bytes long, with bytes 0 to 3 zero.
  // "he" then fills bytes 0 and 1.
  EXPECT_EQ(kp_file_write_at(f, 4, "tail", 4), 1);
  EXPECT_EQ(kp_file_write_at(f, 0, "he", 2), 1);
  char buf[16] = {0};
  uint32_t got = 0;
  // The read starts at offset 1 with a 16-byte buffer, but only seven bytes remain: "e", two zero
  // bytes and "tail". So got is 7.
  EXPECT_EQ(kp_file_read_at(f, 1, buf, sizeof buf, &got), 1);
  EXPECT_EQ(std::string(buf, got), std::string("e\0\0tail", 7)) << "short at the end, the gap zero";
  EXPECT_EQ(kp_file_read_at(f, 100, buf, sizeof buf, &got), 1);
  EXPECT_EQ(got, 0u) << "past the end is no failure";
  // UINT64_MAX as an offset is refused with 0, and the file stays 8 bytes long, as the final read
  // shows.
  EXPECT_EQ(kp_file_write_at(f, UINT64_MAX, "x", 1), 0) << "an offset no host can name";
  kp_file_close(f);
  EXPECT_EQ(ReadFile(path), std::string("he\0\0tail", 8));
}

// A directory asked for as a file says so, whichever call asks.
TEST(File, DirectoriesAreRefusedAsFiles) {
  TempDir dir;
  const std::string sub = dir / "sub";
  ASSERT_EQ(kp_dir_create(sub.c_str()), 1);
  // The last error is cleared before each call, so the check sees the code set by that very call
  // and not one left over from earlier.
  kp_set_last_error(0);
  EXPECT_EQ(kp_file_open(sub.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING), KP_INVALID_FILE);
  EXPECT_EQ(kp_last_error(), KP_ERROR_IS_DIRECTORY);
  kp_set_last_error(0);
  EXPECT_EQ(kp_file_open(sub.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS), KP_INVALID_FILE);
  EXPECT_EQ(kp_last_error(), KP_ERROR_IS_DIRECTORY);
  // The directory's attributes are the directory bit alone, without the normal bit that regular
  // files report.
  EXPECT_EQ(kp_file_attributes(sub.c_str()), KP_FILE_ATTR_DIRECTORY);
}

// Every change the file layer makes to the disk passes the fault seam once:
// a failing disk refuses writes and flushes but lets space be freed.
TEST(File, EachChangePassesTheFaultSeam) {
  TempDir dir;
  const std::string path = dir.Write("f.bin", "0123456789");
  kp_file_t f = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
  ASSERT_NE(f, KP_INVALID_FILE);
  // Each row names a change, runs it, and gives the result it must return while the seam fails.
  // Writes and both flushes must return 0 with KP_ERROR_DISK_FULL, while set-end, move, replace
  // and delete still succeed.
  const struct {
    const char* what;
    std::function<int()> change;
    int under_failing_disk;
  } cases[] = {
      {"write", [&] { return kp_file_write(f, "ab", 2); }, 0},
      {"write at", [&] { return kp_file_write_at(f, 0, "ab", 2); }, 0},
      {"flush", [&] { return kp_file_flush(f); }, 0},
      {"directory flush", [&] { return kp_dir_flush(dir.path().c_str()); }, 0},
      {"set end", [&] { return kp_file_set_end(f); }, 1},
      {"move", [&] { return kp_file_move(dir.Write("m", "m").c_str(), (dir / "m2").c_str()); }, 1},
      {"replace", [&] { return kp_file_replace(dir.Write("r", "r").c_str(), (dir / "m2").c_str()); }, 1},
      {"delete", [&] { return kp_file_delete((dir / "m2").c_str()); }, 1},
  };
  // The rows run in order and share state: move creates m2, replace then replaces m2, and delete
  // removes it, so reordering them breaks the later rows. The seam is armed again before each row,
  // and kp_fault_changes must report exactly one change per row.
  for (const auto& c : cases) {
    kp_fault_arm(KP_FAULT_FAIL, 1, KP_ERROR_DISK_FULL);
    EXPECT_EQ(c.change(), c.under_failing_disk) << c.what;
    EXPECT_EQ(kp_fault_changes(), 1u) << c.what;
    if (!c.under_failing_disk) {
      EXPECT_EQ(kp_last_error(), KP_ERROR_DISK_FULL) << c.what;
    }
  }
  // The seam is switched off before the handle is closed and the test ends.
  kp_fault_arm(KP_FAULT_OFF, 0, 0);
  kp_file_close(f);
}

TEST(File, FullPathFoldsDotsAndSeparators) {
  // On Windows a path from the root stays on the current directory's drive.
#if defined(_WIN32)
  const std::string root = std::string(1, std::filesystem::current_path().string()[0]) + ":\\";
#else
  const std::string root = "/";
#endif
  // Expected results are built from KP_PATH_SEP and the root, so one table fits both hosts. ".."
  // at the root stays at the root, and "." segments and doubled separators fold away.
  const std::string sep(1, KP_PATH_SEP);
  const struct {
    const char* path;
    std::string full;
  } cases[] = {
      {"/a/b/../c/./d//e", root + "a" + sep + "c" + sep + "d" + sep + "e"},
      {"\\a\\b\\", root + "a" + sep + "b" + sep},  // a trailing separator stays
      {"/..", root},
  };
  char out[512];
  for (const auto& c : cases) {
    ASSERT_GT(kp_full_path(c.path, out, sizeof out), 0u) << c.path;
    EXPECT_EQ(out, c.full) << c.path;
  }
  // A relative name is resolved against the current directory, so only its absoluteness is
  // checked.
  ASSERT_GT(kp_full_path("rel", out, sizeof out), 0u);
  EXPECT_TRUE(kp_path_is_absolute(out)) << out;
  // A four-byte buffer cannot hold the folded path, and the call returns 0.
  EXPECT_EQ(kp_full_path("/a/long/path", out, 4), 0u);
}

TEST(Find, ListsMatchingEntriesWithTheirKind) {
  TempDir dir;
  dir.Write("One.TXT", "1");
  dir.Write("two.txt", "22");
  dir.Write("three.bin", "333");
  kp_dir_create((dir / "sub").c_str());

  std::set<std::string> all, txt;
  kp_find_data_t data;
  // The pattern is joined with a backslash, and "*.*" still matches "sub", which has no dot. The
  // "." and ".." entries are listed too.
  kp_find_t f = kp_find_first((dir.path() + "\\*.*").c_str(), &data);
  ASSERT_NE(f, nullptr);
  // The loop handles the entry kp_find_first already filled before asking for the next one, so the
  // first match is never lost.
  do {
    all.insert(data.name);
    if (std::string(data.name) == "sub") {
      EXPECT_EQ(data.attributes & KP_FILE_ATTR_DIRECTORY, KP_FILE_ATTR_DIRECTORY);
    }
    if (std::string(data.name) == "three.bin") {
      EXPECT_EQ(data.size, 3u);
    }
  } while (kp_find_next(f, &data));
  kp_find_close(f);
  EXPECT_EQ(all, (std::set<std::string>{".", "..", "One.TXT", "two.txt", "three.bin", "sub"}));

  // "*.txt" matches "One.TXT" as well, so matching ignores case.
  f = kp_find_first((dir / "*.txt").c_str(), &data);
  ASSERT_NE(f, nullptr);
  do txt.insert(data.name);
  while (kp_find_next(f, &data));
  kp_find_close(f);
  EXPECT_EQ(txt, (std::set<std::string>{"One.TXT", "two.txt"})) << "without regard to case";

  // "?" stands for exactly one character: "two.txt" matches and "three.bin" does not. kp_find_next
  // then returns 0 because nothing more matches.
  f = kp_find_first((dir / "t?o.*").c_str(), &data);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(data.name, "two.txt");
  EXPECT_EQ(kp_find_next(f, &data), 0);
  kp_find_close(f);
  // A pattern with no match, or one in a missing directory, gives nullptr rather than an empty
  // search.
  EXPECT_EQ(kp_find_first((dir / "*.none").c_str(), &data), nullptr);
  EXPECT_EQ(kp_find_first((dir / "missing/*").c_str(), &data), nullptr);
}

}  // namespace
}  // namespace korvo_test
