// pack_page_stage_test.cpp -- staged pages against a plain byte string doing the same writes, cuts and take-backs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pack_journal.h"
#include "pack_page_stage.h"

namespace {

using korvo::vfs::PackBaseReader;
using korvo::vfs::PackIo;
using korvo::vfs::PackPageStage;

// The file under the stage: a fixed string, never written.
PackBaseReader ReaderOf(const std::string& file) {
  // The lambda holds `file` by reference, so the string must outlive the reader. A read at or past
  // the end returns kOk with nothing read, and a read that runs over the end is cut short.
  return [&file](uint64_t offset, void* data, uint32_t size, uint32_t* got) {
    *got = 0;
    if (offset < file.size()) {
      *got = uint32_t(std::min<uint64_t>(size, file.size() - offset));
      file.copy(static_cast<char*>(data), *got, size_t(offset));
    }
    return PackIo::kOk;
  };
}

std::string ReadAll(const PackPageStage& stage, const PackBaseReader& base) {
  std::string out(size_t(stage.size()), '\0');
  uint32_t got = 0;
  // Reads the whole staged size from offset 0 in one call and expects every byte back.
  EXPECT_EQ(stage.Read(base, 0, out.data(), uint32_t(out.size()), &got), PackIo::kOk);
  EXPECT_EQ(got, out.size());
  return out;
}

// Random writes (across page edges, past the end), cuts and regrowth,
// marks and take-backs: the stage always reads as the model, and reads of
// any span match it.
TEST(PackPageStageTest, ReadsAsAPlainStringDoingTheSameChanges) {
  // The fixed seed makes each run take the same steps, so a failing step number can be replayed.
  std::mt19937 random(99);
  const std::string file = [&] {
    std::string s(20000, '\0');
    for (char& c : s) c = char('a' + random() % 26);
    return s;
  }();
  const PackBaseReader base = ReaderOf(file);
  PackPageStage stage;
  stage.Reset(file.size());
  std::string model = file, marked = file;
  // The first mark matches `marked` = file, so a rollback before any later mark returns to the
  // untouched file.
  stage.Mark();
  for (int step = 0; step < 3000; ++step) {
    // Out of 20: 12 writes, 3 resizes, 2 marks, 1 rollback and 2 reads.
    const unsigned what = random() % 20;
    if (what < 12) {
      // Offsets run up to 9000 bytes past the end, so a write can leave a gap; the model fills it
      // with '\0', and the stage must read the gap back as zeros too.
      const uint64_t at = random() % (model.size() + 9000);
      const std::string bytes(1 + random() % 6000, char('A' + step % 26));
      ASSERT_EQ(stage.Write(base, at, bytes.data(), uint32_t(bytes.size())), PackIo::kOk);
      if (model.size() < at + bytes.size()) model.resize(size_t(at + bytes.size()), '\0');
      model.replace(size_t(at), bytes.size(), bytes);
    } else if (what < 15) {
      // The new size can shrink the model or grow it by up to 5000 zero bytes.
      const uint64_t size = random() % (model.size() + 5000);
      stage.Resize(size);
      model.resize(size_t(size), '\0');
    } else if (what < 17) {
      stage.Mark();
      marked = model;
    } else if (what < 18) {
      stage.RollBack();
      model = marked;
    } else {
      const uint64_t at = random() % (model.size() + 100);
      std::string got(1 + random() % 9000, '?');
      uint32_t n = 0;
      ASSERT_EQ(stage.Read(base, at, got.data(), uint32_t(got.size()), &n), PackIo::kOk);
      // A read that starts at or past the end must return nothing, and one that runs past it is
      // cut to what the model holds.
      const std::string want = at < model.size() ? model.substr(size_t(at), got.size()) : "";
      ASSERT_EQ(got.substr(0, n), want) << "step " << step;
    }
    ASSERT_EQ(stage.size(), model.size()) << "step " << step;
  }
  EXPECT_EQ(ReadAll(stage, base), model);
  EXPECT_LE(stage.kept(), file.size());
}

// A journal is whole or nothing: every cut or flipped byte is refused.
TEST(PackJournalTest, OnlyAWholeJournalDecodes) {
  korvo::vfs::PackJournal journal;
  journal.original_size = 123456789;
  // Each page pairs an offset with its bytes; the second page is shorter than 4096 bytes.
  journal.pages.push_back({4096, std::vector<uint8_t>(4096, 7)});
  journal.pages.push_back({0, std::vector<uint8_t>(156, 9)});
  const std::vector<uint8_t> bytes = korvo::vfs::EncodePackJournal(journal);
  korvo::vfs::PackJournal back;
  ASSERT_TRUE(korvo::vfs::DecodePackJournal(bytes, &back));
  EXPECT_EQ(back.original_size, journal.original_size);
  ASSERT_EQ(back.pages.size(), 2u);
  EXPECT_EQ(back.pages[1].bytes, journal.pages[1].bytes);
  // Starting at zero, every 97th length of prefix is tried, so the empty input is refused as well.
  for (size_t cut = 0; cut < bytes.size(); cut += 97)
    EXPECT_FALSE(korvo::vfs::DecodePackJournal(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &back)) << cut;
  for (size_t at = 0; at < bytes.size(); at += 61) {
    std::vector<uint8_t> flipped = bytes;
    // Flipping bit 0x20 of every 61st byte reaches the header, the page offsets and the page bytes
    // alike.
    flipped[at] ^= 0x20;
    EXPECT_FALSE(korvo::vfs::DecodePackJournal(flipped, &back)) << at;
  }
}

}  // namespace
