// pack_format_test.cpp -- pack files written and read through the format layer: bytes on disk, allocation, FDT forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvo/pack/head_info.h"
#include "korvo/pack/pack_file.h"
#include "korvo_test/temp_dir.h"
#include "pack_memory_storage.h"
#include "pack_records.h"
#include "pack_test_support.h"

namespace {

using namespace korvo::vfs;
using korvo_test::Get32;
using korvo_test::PackMessages;

// Builds a deterministic string whose byte i is seed + i * 7, cut to char, so neighbouring bytes
// differ and a block read from the wrong place or in the wrong order shows up as a mismatch.
std::string Text(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char(seed + i * 7);
  return s;
}

// A pack in a temporary folder, created fresh by each test.
class PackFileTest : public ::testing::Test {
 protected:
  // Every test starts from a freshly created pack, so block offsets begin right after the 156-byte
  // head and the tests can predict them.
  void SetUp() override { ASSERT_TRUE(CreatePack()); }

  bool CreatePack(const PackFdtCodec* codec = nullptr) {
    // The pack is dropped before its storage is closed, so the pack is gone before the file under
    // it changes.
    pack_.reset();
    storage_.Close();
    if (!storage_.Open(path_, PackFileMode::kCreate)) return false;
    // A null codec means the pack keeps its file table in plain form.
    pack_ = std::make_unique<PackFile>(storage_, Options(codec));
    // Put in place at once: the tests look at the pack's own file.
    return pack_->Create() && storage_.Publish();
  }
  // Errors go to messages_, so tests can check the exact text. The path given here is the one
  // printed in those messages.
  PackOptions Options(const PackFdtCodec* codec, PackAccess access = PackAccess::kWritable, bool writable = true) {
    PackOptions o;
    o.access = access;
    o.writable = writable;
    o.codec = codec;
    o.path = path_;
    o.errors = messages_.Sink();
    return o;
  }
  // Stores, closes and opens the pack again.
  bool Reopen(const PackFdtCodec* codec = nullptr, PackAccess access = PackAccess::kWritable) {
    // Only a writable pack commits before closing. A read-only pack has nothing to store, and
    // committing it would fail.
    if (pack_ && pack_->options().writable && !pack_->Commit()) return false;
    pack_.reset();
    storage_.Close();
    // The file is reopened in read-write mode rather than create mode, so whatever was committed
    // is read back instead of emptied.
    if (!storage_.Open(path_, PackFileMode::kReadWrite)) return false;
    pack_ = std::make_unique<PackFile>(storage_, Options(codec, access));
    return pack_->Open();
  }
  // What the file holds once the writes made so far are committed, read
  // through the storage (the pack is open for writing, which Windows
  // shares with no other open).
  std::vector<uint8_t> DiskBytes() {
    // The commit makes the held-back writes part of the file before its size is taken. The read
    // then covers the whole file in one call.
    EXPECT_TRUE(storage_.Commit());
    uint64_t size = 0;
    EXPECT_TRUE(storage_.Size(&size));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    EXPECT_EQ(storage_.ReadExact(0, bytes.data(), uint32_t(size)), PackIo::kOk);
    return bytes;
  }
  PackFdtRecord* AddFile(const std::string& name, const std::string& content, PackFdtRecord* parent = nullptr) {
    // A null parent appends at the top level. Otherwise the record becomes the last child of the
    // parent.
    PackFdtRecord* r = pack_->fdt().Append(parent, name, kPackKindFile);
    EXPECT_NE(r, nullptr);
    if (r) Write(r, content);
    return r;
  }
  void Write(PackFdtRecord* r, const std::string& content) {
    EXPECT_TRUE(pack_->WriteData(*r, reinterpret_cast<const uint8_t*>(content.data()), uint32_t(content.size())))
        << messages_.All();
    // Both sizes must equal the content length, which shows that the data is stored as given, with
    // no encoding.
    EXPECT_EQ(r->fixed.storedSize, content.size());
    EXPECT_EQ(r->fixed.decodedSize, content.size());
  }
  std::string Read(const PackFdtRecord* r) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(pack_->ReadData(*r, &data)) << messages_.All();
    return std::string(data.begin(), data.end());
  }
  // Decodes the block head that starts at the given offset, straight from the storage bytes.
  PackBlockHead BlockAt(uint32_t offset) {
    uint8_t b[kPackBlockHeadSize] = {};
    EXPECT_EQ(storage_.ReadExact(offset, b, sizeof b), PackIo::kOk);
    return PackDecodeBlockHead(b);
  }
  // The free list as (offset, units) pairs, front first.
  std::vector<std::pair<uint32_t, uint32_t>> FreeList() {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    // The walk starts at the head's freeHead and follows each block's next link until it reaches
    // 0. The cap of 100 entries stops the walk if a corrupted list loops back on itself.
    for (uint32_t at = pack_->head().freeHead; at != 0 && list.size() < 100;) {
      const PackBlockHead b = BlockAt(at);
      EXPECT_EQ(b.tag, kPackFreeTag) << "at " << at;
      list.emplace_back(at, b.units);
      at = b.next;
    }
    return list;
  }

  // dir_ is declared before path_, so it exists when path_ is built from it.
  korvo_test::TempDir dir_;
  std::string path_ = dir_ / "test.vfs";
  PackMessages messages_;
  FilePackStorage storage_;
  // pack_ is declared after storage_, so it is destroyed first.
  std::unique_ptr<PackFile> pack_;
};

// A new pack holds only its 156-byte head: a magic word, the value 512 at offset 8 (the same size
// as the block unit used below), and zeros everywhere else.
TEST_F(PackFileTest, NewPackIsOnlyItsHead) {
  const auto bytes = DiskBytes();
  ASSERT_EQ(bytes.size(), 156u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x76, 0x66, 0x73, 0x20}));
  EXPECT_EQ(Get32(bytes, 8), 512u);
  // dataEnd and every other field after offset 8 are still zero. No file table has been written
  // yet.
  for (size_t i = 12; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  // Closing without entries writes nothing after the head.
  ASSERT_TRUE(Reopen());
  // Committing an empty table adds nothing, so the file keeps exactly the head's length.
  EXPECT_EQ(DiskBytes().size(), 156u);
  EXPECT_TRUE(pack_->fdt().empty());
}

// The exact bytes of a small pack, built word by word: what this code
// writes, and what it must read when another implementation wrote it.
korvo_test::PackImage GoldenPack(const std::string& hello, const std::string& big) {
  using korvo_test::StoredRecord;
  korvo_test::PackImage img;
  // The file table starts at 1692, which is the data end. That is 156 + 512 for hello's block plus
  // 1024 for big's.
  img.Head(1692);
  img.Block(156, 1, 0, hello);    // first allocation right after the head
  img.Block(668, 2, 0, big);      // 600 + 16 bytes need two units
  StoredRecord a{"a.txt", kPackKindFile, 5, 5, 156};
  StoredRecord d{"d", kPackKindDirectory};
  StoredRecord b{"b", kPackKindFile, 600, 600, 668};
  // Each plain record is 60 bytes plus its name. The 4-byte count at 1692 comes before them, so
  // a.txt (5) is at 1696, d (1) at 1761 and b at 1822.
  a.next = 1761;                  // positions: 1696, 1696 + 65, 1761 + 61
  d.prev = 1696;
  d.child = 1822;
  b.parent = 1761;
  // The links in a stored record are absolute file positions of other records. A zero means no
  // link.
  korvo_test::PutPlainFdt(img, 1692, {a, d, b});
  return img;
}

TEST_F(PackFileTest, WritesTheGoldenBytes) {
  const std::string hello = "hello", big = Text(600, 'x');
  PackFdtRecord* a = AddFile("a.txt", hello);
  PackFdtRecord* d = pack_->fdt().Append(nullptr, "d", kPackKindDirectory);
  AddFile("b", big, d);
  // The first allocation in an empty pack goes right after the head.
  EXPECT_EQ(a->fixed.firstBlock, 156u);
  ASSERT_TRUE(pack_->Store());
  // Store writes the file table at the data end, so the whole file must match the image byte for
  // byte.
  EXPECT_EQ(DiskBytes(), GoldenPack(hello, big).bytes);
}

TEST(PackGoldenTest, ReadsAPackWrittenElsewhere) {
  const std::string big = Text(600, 'q');
  // The pack is read from a byte vector in memory and opened mounted, without a path and without
  // write access.
  MemoryPackStorage storage(GoldenPack("hello", big).bytes);
  PackMessages messages;
  PackOptions options;
  options.access = PackAccess::kMounted;
  options.errors = messages.Sink();
  PackFile pack(storage, options);
  ASSERT_TRUE(pack.Open()) << messages.All();
  ASSERT_EQ(pack.fdt().size(), 3u);
  PackFdtRecord* a = pack.fdt().first();
  // The top level is walked through next, and a directory's entries through child, just as the
  // image's links were written.
  PackFdtRecord* d = a->next;
  ASSERT_NE(d, nullptr);
  PackFdtRecord* b = d->child;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->name, "a.txt");
  EXPECT_EQ(d->name, "d");
  EXPECT_EQ(b->name, "b");
  EXPECT_EQ(d->prev, a);
  EXPECT_EQ(b->parent, d);
  EXPECT_TRUE(d->IsDirectory());
  std::vector<uint8_t> data;
  ASSERT_TRUE(pack.ReadData(*b, &data)) << messages.All();
  EXPECT_EQ(std::string(data.begin(), data.end()), big);
  ASSERT_TRUE(pack.ReadData(*a, &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
}

// Sizes around unit boundaries: the units of the one block each gets.
TEST_F(PackFileTest, BlockUnitsFitTheContent) {
  const struct {
    uint32_t size;
    uint32_t units;
  } cases[] = {{1, 1}, {496, 1}, {497, 2}, {1008, 2}, {1009, 3}, {5000, 10}};
  // Every block is appended: 156, then 668, 1180, 2204, 3228, 4764, and dataEnd ends at 9884.
  uint32_t end = 156;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    PackFdtRecord* r = AddFile("f" + std::to_string(c.size), Text(c.size, 'a'));
    EXPECT_EQ(r->fixed.firstBlock, end);
    const PackBlockHead b = BlockAt(end);
    EXPECT_EQ(b.tag, kPackHeadTag);
    EXPECT_EQ(b.units, c.units);
    EXPECT_EQ(b.next, 0u);
    EXPECT_EQ(b.used, c.size);
    end += c.units * 512;
    EXPECT_EQ(pack_->head().dataEnd, end);
  }
  // Pure appending never creates free blocks.
  EXPECT_EQ(pack_->head().freeHead, 0u);
  ASSERT_TRUE(Reopen());
  // Records keep the order in which they were added, so index i matches cases[i].
  for (size_t i = 0; i < pack_->fdt().size(); ++i)
    EXPECT_EQ(Read(pack_->fdt().at(i)), Text(cases[i].size, 'a'));
}

// Allocation order: the free list first, in list order, and then appending at dataEnd for whatever
// is left.
TEST_F(PackFileTest, FreeListIsReusedLastFreedFirstAndSplit) {
  PackFdtRecord* a = AddFile("a", Text(100, 'a'));   // 156, 1 unit
  PackFdtRecord* b = AddFile("b", Text(1000, 'b'));  // 668, 2 units
  PackFdtRecord* c = AddFile("c", Text(100, 'c'));   // 1692, 1 unit
  AddFile("d", Text(100, 'd'));                      // 2204, 1 unit
  const uint32_t end = pack_->head().dataEnd;
  // The end before any freeing is 2716. Later only the tail of g goes past it.
  ASSERT_TRUE(pack_->FreeData(*a));
  ASSERT_TRUE(pack_->FreeData(*c));
  // Each freed block is pushed onto the front. c, freed last, leads the list, and freeUnits counts
  // the units, not the blocks.
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{1692, 1}, {156, 1}}));
  EXPECT_EQ(pack_->head().freeUnits, 2u);

  // The last freed block comes first, exactly filled.
  PackFdtRecord* e = AddFile("e", Text(300, 'e'));
  EXPECT_EQ(e->fixed.firstBlock, 1692u);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{156, 1}}));
  EXPECT_EQ(pack_->head().freeUnits, 1u);

  // A bigger free block in front is split: the surplus stays at the front.
  ASSERT_TRUE(pack_->FreeData(*b));
  PackFdtRecord* f = AddFile("f", Text(10, 'f'));
  // f needs one unit, so it takes the front of the 2-unit block. The unit at 1180 stays free, in
  // the same place in the list.
  EXPECT_EQ(f->fixed.firstBlock, 668u);
  EXPECT_EQ(BlockAt(668).units, 1u);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{1180, 1}, {156, 1}}));
  EXPECT_EQ(pack_->head().freeUnits, 2u);

  // One file across every free block, in list order, then appended.
  const std::string long_text = Text(496 + 496 + 100, 'g');
  PackFdtRecord* g = AddFile("g", long_text);
  EXPECT_EQ(g->fixed.firstBlock, 1180u);
  EXPECT_EQ(BlockAt(1180).next, 156u);
  EXPECT_EQ(BlockAt(156).next, end);
  EXPECT_EQ(BlockAt(end).used, 100u);
  EXPECT_EQ(pack_->head().freeHead, 0u);
  EXPECT_EQ(pack_->head().freeUnits, 0u);
  EXPECT_EQ(pack_->head().dataEnd, end + 512);
  EXPECT_EQ(Read(g), long_text);
  EXPECT_EQ(Read(e), Text(300, 'e'));
  EXPECT_EQ(Read(f), Text(10, 'f'));
  ASSERT_TRUE(Reopen());
  // Index 6 is g. The records a, b and c, whose data was freed, are still counted in the table.
  EXPECT_EQ(Read(pack_->fdt().at(6)), long_text);  // freed records stay in the table
}

TEST_F(PackFileTest, ShrinkingRewriteKeepsFirstBlockAndFreesTheRest) {
  // 2000 + 16 bytes need 4 units.
  PackFdtRecord* one = AddFile("one", Text(2000, 'o'));  // one block of 4 units at 156
  ASSERT_EQ(BlockAt(156).units, 4u);
  // Rewriting in place keeps the first block, cuts it to the units the new content needs, and
  // frees the 3 units after it as one block at 668.
  Write(one, Text(100, 'p'));
  EXPECT_EQ(one->fixed.firstBlock, 156u);
  EXPECT_EQ(BlockAt(156).units, 1u);
  EXPECT_EQ(BlockAt(156).used, 100u);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{668, 3}}));

  // A chain of two blocks (a split free block, an appended one) cut to one.
  PackFdtRecord* other = AddFile("other", Text(100, 'x'));  // takes 668, surplus 1180 (2 units)
  EXPECT_EQ(other->fixed.firstBlock, 668u);
  // 1308 bytes: the 2-unit block at 1180 takes 1008 of them. The other 300 are appended at 2204,
  // the data end after the 4-unit file.
  PackFdtRecord* many = AddFile("many", Text(1008 + 300, 'm'));  // 1180 (2 units) then appended at 2204
  EXPECT_EQ(many->fixed.firstBlock, 1180u);
  EXPECT_EQ(BlockAt(1180).next, 2204u);
  // 20 bytes fit in one unit of the first block. Its second unit, 1692, is freed, and then the
  // appended block at 2204 is freed.
  Write(many, Text(20, 'n'));
  EXPECT_EQ(many->fixed.firstBlock, 1180u);
  EXPECT_EQ(BlockAt(1180).units, 1u);
  EXPECT_EQ(BlockAt(1180).next, 0u);
  // Surplus of the kept block first, then each later block: the last freed leads.
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{2204, 1}, {1692, 1}}));
  EXPECT_EQ(pack_->head().freeUnits, 2u);
  EXPECT_EQ(Read(many), Text(20, 'n'));
  ASSERT_TRUE(Reopen());
  // Index 2 is many, and index 0 is one, which was shrunk earlier.
  EXPECT_EQ(Read(pack_->fdt().at(2)), Text(20, 'n'));
  EXPECT_EQ(Read(pack_->fdt().at(0)), Text(100, 'p'));
}

TEST_F(PackFileTest, GrowingRewriteUsesItsChainThenFreeBlocksThenAppends) {
  // Three 1-unit blocks, so dataEnd is 1692 before the rewrite.
  PackFdtRecord* a = AddFile("a", Text(100, 'a'));  // 156
  PackFdtRecord* b = AddFile("b", Text(100, 'b'));  // 668
  AddFile("c", Text(100, 'c'));                     // 1180
  ASSERT_TRUE(pack_->FreeData(*b));
  // 1692 bytes: a's own unit holds 496, b's freed unit holds 496, and the last 700 need 2 appended
  // units, because 716 is more than 512.
  const std::string grown = Text(496 * 2 + 700, 'z');
  Write(a, grown);
  EXPECT_EQ(a->fixed.firstBlock, 156u);
  EXPECT_EQ(BlockAt(156).next, 668u);
  EXPECT_EQ(BlockAt(668).next, 1692u);
  EXPECT_EQ(BlockAt(1692).units, 2u);
  EXPECT_EQ(pack_->head().dataEnd, 1692u + 1024u);
  EXPECT_EQ(Read(a), grown);
}

// a needs exactly 2 units, since 1008 + 16 = 1024, and its freed block is reused with no split.
TEST_F(PackFileTest, ExactFitTakesAFreeBlockWhole) {
  PackFdtRecord* a = AddFile("a", Text(1008, 'a'));  // 2 units
  // b sits after a, so a's block is not the last block in the pack.
  AddFile("b", Text(5, 'b'));
  ASSERT_TRUE(pack_->FreeData(*a));
  PackFdtRecord* c = AddFile("c", Text(1008, 'c'));
  EXPECT_EQ(c->fixed.firstBlock, 156u);
  EXPECT_EQ(BlockAt(156).units, 2u);
  EXPECT_EQ(BlockAt(156).used, 1008u);
  EXPECT_EQ(pack_->head().freeHead, 0u);
  EXPECT_EQ(pack_->head().freeUnits, 0u);
  // Rewriting the same size in place changes nothing around it.
  Write(c, Text(1008, 'd'));
  EXPECT_EQ(pack_->head().freeHead, 0u);
  EXPECT_EQ(Read(c), Text(1008, 'd'));
}

TEST_F(PackFileTest, ZeroByteStores) {
  // Without blocks: nothing allocated.
  PackFdtRecord* empty = AddFile("empty", "");
  // A firstBlock of 0 means the file has no chain.
  EXPECT_EQ(empty->fixed.firstBlock, 0u);
  // The data end stays 0 because nothing has been allocated in this new pack.
  EXPECT_EQ(pack_->head().dataEnd, 0u);
  EXPECT_EQ(Read(empty), "");
  // With a chain: the first block shrinks to one unit holding nothing.
  PackFdtRecord* full = AddFile("full", Text(1500, 'f'));  // 156, 3 units
  // An empty rewrite keeps a 1-unit block with used set to 0, instead of dropping the chain, and
  // frees the other 2 units as one block.
  Write(full, "");
  EXPECT_EQ(full->fixed.firstBlock, 156u);
  const PackBlockHead b = BlockAt(156);
  EXPECT_EQ(b.units, 1u);
  EXPECT_EQ(b.used, 0u);
  EXPECT_EQ(b.next, 0u);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{668, 2}}));
  EXPECT_EQ(Read(full), "");
  ASSERT_TRUE(Reopen());
  // Index 0 is the file with no block and index 1 is the emptied one. Both must read back as empty
  // after a reopen.
  EXPECT_EQ(Read(pack_->fdt().at(0)), "");
  EXPECT_EQ(Read(pack_->fdt().at(1)), "");
}

TEST_F(PackFileTest, DirectoriesWithoutDataAreKept) {
  PackFdtRecord* d = pack_->fdt().Append(nullptr, "dir", kPackKindDirectory);
  pack_->fdt().Append(d, "sub", kPackKindDirectory);
  ASSERT_TRUE(Reopen());
  ASSERT_EQ(pack_->fdt().size(), 2u);
  // Once a table has been stored, the data end is 156 even though no data was written.
  EXPECT_EQ(pack_->head().dataEnd, 156u);
  EXPECT_EQ(pack_->fdt().first()->child->name, "sub");
  // The first allocation still starts right after the head.
  PackFdtRecord* f = AddFile("f", "data");
  // The table stored at the data end is not a data block, so the new file takes 156. The next
  // store writes the table again after it.
  EXPECT_EQ(f->fixed.firstBlock, 156u);
  ASSERT_TRUE(Reopen());
  EXPECT_EQ(Read(pack_->fdt().at(2)), "data");
}

TEST_F(PackFileTest, TreeSurvivesRemovalAndReopen) {
  PackFdt& fdt = pack_->fdt();
  PackFdtRecord* top = AddFile("top", "1");
  PackFdtRecord* d = fdt.Append(nullptr, "d", kPackKindDirectory);
  PackFdtRecord* x = AddFile("x", "2", d);
  PackFdtRecord* e = fdt.Append(d, "e", kPackKindDirectory);
  AddFile("y", "3", e);
  PackFdtRecord* z = AddFile("z", "4", d);
  AddFile("last", "5");
  // An entry can't be appended under a file, and a 260-character name is refused. Both return
  // null.
  EXPECT_EQ(fdt.Append(x, "under a file", kPackKindFile), nullptr);
  EXPECT_EQ(fdt.Append(nullptr, std::string(260, 'n'), kPackKindFile), nullptr);
  EXPECT_FALSE(fdt.Remove(d));  // not empty
  // The first top-level entry, the first entry of a directory, a middle one.
  ASSERT_TRUE(pack_->FreeData(*top));
  ASSERT_TRUE(fdt.Remove(top));
  ASSERT_TRUE(fdt.Remove(x));
  EXPECT_EQ(d->child, e);
  // Removing the first entry of a directory moves the directory's child link to the next entry and
  // clears that entry's prev.
  EXPECT_EQ(e->prev, nullptr);
  ASSERT_TRUE(Reopen());
  PackFdt& again = pack_->fdt();
  // The records still in the table after the two removals are d, e, y, z and last.
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again.first()->name, "d");
  EXPECT_EQ(again.first()->next->name, "last");
  EXPECT_EQ(again.first()->child->name, "e");
  EXPECT_EQ(again.first()->child->next->name, "z");
  EXPECT_EQ(again.first()->child->child->name, "y");
  EXPECT_EQ(Read(again.first()->child->next), "4");
  (void)z;
}

TEST_F(PackFileTest, CompressedFdtThroughTheCodec) {
  korvo_test::ZlibFdtCodec codec;
  ASSERT_TRUE(CreatePack(&codec));
  PackFdtRecord* d = pack_->fdt().Append(nullptr, "folder", kPackKindDirectory);
  AddFile("inner.bin", Text(700, 'i'), d);
  AddFile("top", Text(10, 't'));
  ASSERT_TRUE(pack_->Store());

  // Count plain; each record as encodedLength, plainLength, zlib stream;
  // links are the positions the plain form would have.
  const auto bytes = DiskBytes();
  const uint32_t data_end = pack_->head().dataEnd;
  // The record count comes first at the data end, as a plain 4-byte word.
  EXPECT_EQ(Get32(bytes, data_end), 3u);
  // These are the name lengths of folder, inner.bin and top, in the order the records were added.
  const std::vector<size_t> names = {6, 9, 3};
  size_t at = data_end + 4;
  std::vector<std::vector<uint8_t>> plain;
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t encoded = Get32(bytes, at), plain_length = Get32(bytes, at + 4);
    // Every plain record is 60 bytes plus its name, as in the uncompressed layout.
    EXPECT_EQ(plain_length, 60 + names[i]);
    plain.push_back(korvo_test::Inflate(bytes.data() + at + 8, encoded, plain_length));
    ASSERT_EQ(plain.back().size(), plain_length);
    at += 8 + encoded;
  }
  // The last compressed record ends the file.
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(Get32(plain[0], 0), kPackHeadTag);
  // In a plain record the name starts at offset 8. After a name of n bytes come parent at 8 + n +
  // 16, next at + 20, child at + 28, and the last record's tail tag at + 48.
  EXPECT_EQ(Get32(plain[0], 8 + 6 + 28), korvo_test::Position(data_end, names, 1));  // folder's child
  EXPECT_EQ(Get32(plain[0], 8 + 6 + 20), korvo_test::Position(data_end, names, 2));  // folder's next
  EXPECT_EQ(Get32(plain[1], 8 + 9 + 16), korvo_test::Position(data_end, names, 0));  // inner's parent
  EXPECT_EQ(Get32(plain[2], 8 + 3 + 48), kPackTailTag);

  ASSERT_TRUE(Reopen(&codec));
  ASSERT_EQ(pack_->fdt().size(), 3u);
  EXPECT_EQ(Read(pack_->fdt().first()->child), Text(700, 'i'));
  // Read plain, the compressed table is damage.
  pack_.reset();
  storage_.Close();
  ASSERT_TRUE(storage_.Open(path_, PackFileMode::kRead));
  // Without a codec the compressed records can't be parsed as plain ones, so opening fails.
  PackFile plain_reader(storage_, Options(nullptr, PackAccess::kWritable, false));
  EXPECT_FALSE(plain_reader.Open());
  // The failure message names the file that was opened, followed by "fdt error".
  EXPECT_TRUE(messages_.HasSubstring(" : error read file[" + path_ + "] fdt error\n")) << messages_.All();
}

TEST_F(PackFileTest, PlainFdtDoesNotOpenThroughTheCodec) {
  AddFile("a", "a");
  korvo_test::ZlibFdtCodec codec;
  // The opposite case: a plain table read through the codec fails too. When mounted, the message
  // has a different form, with "[path] FDT error".
  EXPECT_FALSE(Reopen(&codec, PackAccess::kMounted));
  EXPECT_TRUE(messages_.HasSubstring(" : error read [" + path_ + "] FDT error\n")) << messages_.All();
}

TEST_F(PackFileTest, ReadOnlyPackRefusesWrites) {
  PackFdtRecord* a = AddFile("a", "abc");
  ASSERT_TRUE(pack_->Store());
  pack_.reset();
  // The storage is still open after the writable pack was dropped, so the reader sees what Store
  // wrote.
  PackFile reader(storage_, Options(nullptr, PackAccess::kWritable, false));
  ASSERT_TRUE(reader.Open());
  EXPECT_FALSE(reader.WriteData(*reader.fdt().first(), reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_FALSE(reader.FreeData(*reader.fdt().first()));
  // Both refused calls go through the same error text.
  EXPECT_TRUE(messages_.Has("root couldn't write"));
  (void)a;
}

TEST_F(PackFileTest, MessagesCarryTheSourcePathAndLine) {
  PackFdtRecord* a = AddFile("a", "abc");
  // An offset where no valid block head starts, so the read fails and logs an error.
  a->fixed.firstBlock = 12345;  // no block there
  std::vector<uint8_t> data;
  EXPECT_FALSE(pack_->ReadData(*a, &data));
  ASSERT_FALSE(messages_.lines.empty());
  const std::string& line = messages_.lines.back();
  // Each error line begins with a source path, then a parenthesised position, then the error text.
  EXPECT_EQ(line.rfind("components/vfs/vfilesys(", 0), 0u) << line;
  EXPECT_NE(line.find(") : error read file error\n"), std::string::npos) << line;
}

// ---- head info

TEST_F(PackFileTest, HeadInfoRoundTripAndLabelLimits) {
  // The label is longer than the head can keep, so the write cuts it short.
  ASSERT_TRUE(PackWriteHeadInfo(storage_, 7, 0xdeadbeef, "a label that is far longer than the field allows"));
  uint32_t a = 0, b = 0;
  char text[64];
  ASSERT_TRUE(PackReadHeadInfo(storage_, &a, &b, text, sizeof text));
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 0xdeadbeefu);
  // Only 29 characters are stored, followed by a terminating zero.
  EXPECT_EQ(std::string(text), std::string("a label that is far longer than").substr(0, 29));
  ASSERT_TRUE(PackReadHeadInfo(storage_, &a, &b, text, 5));
  // A 5-byte buffer gets 4 characters and a terminating zero.
  EXPECT_EQ(std::string(text), "a la");
  const auto bytes = DiskBytes();
  EXPECT_EQ(Get32(bytes, 0), kPackMagic);
  EXPECT_EQ(Get32(bytes, 8), 512u);
  // The label starts at offset 36, and the byte after its 29 characters is zero.
  EXPECT_EQ(bytes[36 + 29], 0);
}

TEST_F(PackFileTest, HeadInfoKeepsThePacksContent) {
  AddFile("kept", "still here");
  ASSERT_TRUE(pack_->Store());
  // Writing the head info after Store must keep the data end and the table that the head points
  // to.
  ASSERT_TRUE(PackWriteHeadInfo(storage_, 1, 2, "label"));
  pack_.reset();
  storage_.Close();
  ASSERT_TRUE(storage_.Open(path_, PackFileMode::kReadWrite));
  pack_ = std::make_unique<PackFile>(storage_, Options(nullptr));
  ASSERT_TRUE(pack_->Open());
  ASSERT_EQ(pack_->fdt().size(), 1u);
  EXPECT_EQ(Read(pack_->fdt().first()), "still here");
  // The values written with the head info are read back as head fields after the pack opens.
  EXPECT_EQ(pack_->head().infoA, 1u);
  EXPECT_EQ(std::string(pack_->head().label), "label");
}

TEST(PackHeadInfoTest, FreshHeadOverSomethingElse) {
  // 200 bytes that aren't a pack get a whole new head, not just the info fields.
  MemoryPackStorage storage(std::vector<uint8_t>(200, 0xAB));
  ASSERT_TRUE(PackWriteHeadInfo(storage, 3, 4, nullptr));
  const auto& bytes = storage.bytes();
  EXPECT_EQ(Get32(bytes, 0), kPackMagic);
  // A fresh head has no data, so its data end is 0. The value passed first is stored at offset 28.
  EXPECT_EQ(Get32(bytes, 24), 0u);  // dataEnd
  EXPECT_EQ(Get32(bytes, 28), 3u);
  // A null label is stored as an empty string.
  EXPECT_EQ(bytes[36], 0);
  MemoryPackStorage tiny(std::vector<uint8_t>(10, 0));
  uint32_t a, b;
  char text[8];
  // Storage shorter than the head can't be read as one.
  EXPECT_FALSE(PackReadHeadInfo(tiny, &a, &b, text, sizeof text));
}

TEST(PackHeadInfoTest, UnterminatedLabelIsCutAtTheField) {
  std::vector<uint8_t> bytes(156, 'L');
  MemoryPackStorage storage(bytes);
  uint32_t a, b;
  char text[300];
  ASSERT_TRUE(PackReadHeadInfo(storage, &a, &b, text, sizeof text));
  // With no zero byte in the field, the read stops at the end of the 156-byte head, so it returns
  // the 120 bytes from offset 36.
  EXPECT_EQ(std::string(text), std::string(120, 'L'));
}

TEST(PackStorageTest, FullStorageFailsTheWrite) {
  MemoryPackStorage storage;
  PackMessages messages;
  PackOptions options;
  options.writable = true;
  options.errors = messages.Sink();
  PackFile pack(storage, options);
  ASSERT_TRUE(pack.Create());
  // The limit is set after Create, so only the data write runs into it.
  storage.set_size_limit(1000);
  PackFdtRecord* r = pack.fdt().Append(nullptr, "big", kPackKindFile);
  const std::string big(2000, 'b');
  EXPECT_FALSE(pack.WriteData(*r, reinterpret_cast<const uint8_t*>(big.data()), uint32_t(big.size())));
  EXPECT_TRUE(messages.Has("write file error!")) << messages.All();
}

TEST(PackStorageTest, FileStorageReadsShortAtTheEndAndResizes) {
  korvo_test::TempDir dir;
  FilePackStorage storage;
  EXPECT_FALSE(storage.Open(dir / "missing.vfs", PackFileMode::kRead));
  ASSERT_TRUE(storage.Open(dir / "f.vfs", PackFileMode::kCreate));
  // Writing past the end grows the file. Here it grows to 13 bytes, and the 10 bytes before the
  // write read as zero.
  ASSERT_EQ(storage.WriteAt(10, "abc", 3), PackIo::kOk);
  uint64_t size = 0;
  ASSERT_TRUE(storage.Size(&size));
  EXPECT_EQ(size, 13u);
  char buf[8] = {};
  uint32_t got = 0;
  // ReadAt accepts a short read at the end of the file and reports the bytes it got, here 2.
  // ReadExact treats the same short read as a failure.
  ASSERT_EQ(storage.ReadAt(11, buf, 8, &got), PackIo::kOk);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(storage.ReadExact(11, buf, 8), PackIo::kFailed);
  ASSERT_TRUE(storage.Resize(5000));
  ASSERT_TRUE(storage.Size(&size));
  EXPECT_EQ(size, 5000u);
  // Shrinking keeps the bytes below the new size.
  ASSERT_TRUE(storage.Resize(12));
  ASSERT_TRUE(storage.Size(&size));
  EXPECT_EQ(size, 12u);
  ASSERT_EQ(storage.ReadExact(10, buf, 2), PackIo::kOk);
  EXPECT_EQ(std::string(buf, 2), "ab");
  ASSERT_EQ(storage.ReadExact(0, buf, 8), PackIo::kOk);
  EXPECT_EQ(std::string(buf, 8), std::string(8, '\0')) << "the gap before the first write reads as zero";
}

// A borrowed file is used through its own position, which the caller finds
// after the last bytes moved, and stays open when the storage goes.
TEST(PackStorageTest, BorrowedFileStorageMovesTheCallersPositionAndKeepsTheFileOpen) {
  korvo_test::TempDir dir;
  const std::string path = dir.Write("b.vfs", "0123456789");
  const kp_file_t file = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_READ, KP_OPEN_EXISTING);
  ASSERT_NE(file, KP_INVALID_FILE);
  uint64_t at = 0;
  {
    BorrowedFilePackStorage storage(file);
    char buf[3] = {};
    ASSERT_EQ(storage.ReadExact(2, buf, 3), PackIo::kOk);
    EXPECT_EQ(std::string(buf, 3), "234");
    ASSERT_TRUE(kp_file_seek(file, 0, KP_SEEK_CURRENT, &at));
    // After reading 3 bytes from offset 2, the caller's position is 5.
    EXPECT_EQ(at, 5u);
    ASSERT_EQ(storage.WriteAt(12, "xy", 2), PackIo::kOk);
    ASSERT_TRUE(kp_file_seek(file, 0, KP_SEEK_CURRENT, &at));
    EXPECT_EQ(at, 14u);
    uint64_t size = 0;
    ASSERT_TRUE(storage.Size(&size));
    EXPECT_EQ(size, 14u);
    // Cutting the file to 13 bytes drops the y. The write at 12 had left bytes 10 and 11 as zeros.
    ASSERT_TRUE(storage.Resize(13));
    EXPECT_TRUE(storage.Flush());
  }
  char rest[4] = {};
  uint32_t got = 0;
  ASSERT_TRUE(kp_file_seek(file, 9, KP_SEEK_BEGIN, &at)) << "still open";
  ASSERT_TRUE(kp_file_read(file, rest, sizeof rest, &got));
  // Offset 9 still holds the original 9, then come the two zero bytes of the gap and the x that
  // survived the resize.
  EXPECT_EQ(std::string(rest, got), std::string("9\0\0x", 4));
  kp_file_close(file);
}

// A reader never writes; a storage opens one file at a time; creating
// empties what was there.
TEST(PackStorageTest, FileStorageKeepsToItsMode) {
  korvo_test::TempDir dir;
  const std::string path = dir.Write("m.vfs", "0123456789");
  FilePackStorage storage;
  ASSERT_TRUE(storage.Open(path, PackFileMode::kRead));
  // A storage that is already open refuses a second Open. The file stays open in read mode.
  EXPECT_FALSE(storage.Open(path, PackFileMode::kReadWrite)) << "open already";
  EXPECT_EQ(storage.WriteAt(0, "x", 1), PackIo::kFailed);
  EXPECT_FALSE(storage.Resize(2));
  char buf[4] = {};
  ASSERT_EQ(storage.ReadExact(6, buf, 4), PackIo::kOk);
  EXPECT_EQ(std::string(buf, 4), "6789");
  storage.Close();
  EXPECT_EQ(storage.ReadExact(6, buf, 4), PackIo::kFailed) << "closed";
  EXPECT_FALSE(storage.Flush());

  // Writes are held back until a commit: closing drops them.
  ASSERT_TRUE(storage.Open(path, PackFileMode::kReadWrite));
  ASSERT_EQ(storage.WriteAt(2, "ab", 2), PackIo::kOk);
  ASSERT_EQ(storage.ReadExact(0, buf, 4), PackIo::kOk);
  // Reads see the pending writes before anything reaches the file.
  EXPECT_EQ(std::string(buf, 4), "01ab") << "reads see the writes held back";
  storage.Close();
  // Closing without a commit leaves the file exactly as it was.
  EXPECT_EQ(korvo_test::ReadFile(path), "0123456789");
  ASSERT_TRUE(storage.Open(path, PackFileMode::kReadWrite));
  ASSERT_EQ(storage.WriteAt(2, "ab", 2), PackIo::kOk);
  EXPECT_TRUE(storage.Commit());
  storage.Close();
  EXPECT_EQ(korvo_test::ReadFile(path), "01ab456789");
  // After a commit, no side file named after the pack with "-journal" is left behind.
  EXPECT_FALSE(korvo_test::FileExists(path + "-journal"));

  // A new pack replaces the file only when published.
  ASSERT_TRUE(storage.Open(path, PackFileMode::kCreate));
  // Starting at 1 shows that Size really wrote 0 for the empty new file.
  uint64_t size = 1;
  ASSERT_TRUE(storage.Size(&size));
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(storage.WriteAt(0, "new", 3), PackIo::kOk);
  EXPECT_TRUE(storage.Commit());
  uint32_t got = 0;
  // Offsets this large can't be reached, so both calls report kSeekFailed rather than kFailed.
  EXPECT_EQ(storage.ReadAt(UINT64_MAX - 1, buf, 4, &got), PackIo::kSeekFailed) << "past any offset a file can have";
  EXPECT_EQ(storage.WriteAt(UINT64_MAX - 1, buf, 4), PackIo::kSeekFailed);
  storage.Close();
  // A commit alone does not put a created pack in place of the old file, and no side file named
  // with "-new" is left.
  EXPECT_EQ(korvo_test::ReadFile(path), "01ab456789") << "a creation given up leaves the old file";
  EXPECT_FALSE(korvo_test::FileExists(path + "-new"));
  ASSERT_TRUE(storage.Open(path, PackFileMode::kCreate));
  ASSERT_EQ(storage.WriteAt(0, "new", 3), PackIo::kOk);
  // Publish replaces the old file's contents with the new pack.
  EXPECT_TRUE(storage.Publish());
  storage.Close();
  EXPECT_EQ(korvo_test::ReadFile(path), "new");
}

}  // namespace
