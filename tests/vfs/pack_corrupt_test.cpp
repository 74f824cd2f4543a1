// pack_corrupt_test.cpp -- damaged and crafted pack images: every one fails cleanly with its message.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "korvo/pack/pack_file.h"
#include "pack_memory_storage.h"
#include "pack_test_support.h"

namespace {

using namespace korvo::vfs;
using korvo_test::PackImage;
using korvo_test::PackMessages;
using korvo_test::StoredRecord;

// FDT offset for the tree images. The block area starts at 156, and one 512-byte unit there ends
// at 668, where the 4-byte record count begins.
constexpr uint32_t kDataEnd = 668;            // one block at 156
// Records follow the count directly, so "a" sits at 672. Every link in these tests is the file
// offset of a record, and 0 means no link.
constexpr uint32_t kA = kDataEnd + 4;         // positions of "a", "b", "c"
// A record with a one-letter name takes 61 bytes in this layout, so "b" is at 733 and "c" at 794.
// kC + 61, which is 855, is the first offset past the table.
constexpr uint32_t kB = kA + 61;
constexpr uint32_t kC = kB + 61;

// a (file, "hello" at 156) and b (directory holding c) at the top.
std::vector<StoredRecord> Tree() {
  // Stored and decoded sizes are both 5, the length of "hello", and the data starts at the block
  // written at 156.
  StoredRecord a{"a", kPackKindFile, 5, 5, 156};
  StoredRecord b{"b", kPackKindDirectory};
  StoredRecord c{"c", kPackKindFile};
  // Each forward link is matched by its back link: a.next/b.prev for the siblings,
  // b.child/c.parent for the directory. The damage cases break exactly one side of such a pair.
  a.next = kB;
  b.prev = kA;
  b.child = kC;
  c.parent = kB;
  return {a, b, c};
}

// damage edits the records before they are laid out. With no damage this builds the control image,
// which must open.
PackImage TreeImage(const std::function<void(std::vector<StoredRecord>&)>& damage = nullptr) {
  PackImage img;
  // The record count goes at kDataEnd, and Put32(24, ...) in the cases below moves the FDT offset
  // read from the head. The block holds one unit and has no next block (0).
  img.Head(kDataEnd).Block(156, 1, 0, "hello");
  auto records = Tree();
  if (damage) damage(records);
  korvo_test::PutPlainFdt(img, kDataEnd, records);
  return img;
}

// The buffer is sized with compressBound, the worst case, and then cut to the length compress
// reports. EXPECT is used rather than ASSERT because the function returns a value.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out(compressBound(plain.size()));
  uLongf len = out.size();
  EXPECT_EQ(compress(out.data(), &len, plain.data(), plain.size()), Z_OK);
  out.resize(len);
  return out;
}

// The tree's FDT in compressed form; shape may change each record's
// (encoded bytes, plainLength) before it is placed.
PackImage CompressedTreeImage(
    const std::function<void(size_t, std::vector<uint8_t>&, uint32_t&)>& shape = nullptr) {
  PackImage img;
  img.Head(kDataEnd).Block(156, 1, 0, "hello");
  const auto records = Tree();
  // The compressed layout is the count, then for each record its encoded length, its plain length
  // and the encoded bytes. at advances past each record, so a changed encoded size shifts the
  // records after it.
  img.Put32(kDataEnd, uint32_t(records.size()));
  size_t at = kDataEnd + 4;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto plain = korvo_test::PlainRecord(records[i]);
    auto encoded = Zlib(plain);
    uint32_t plain_length = uint32_t(plain.size());
    // The lengths are written after shape runs, so a replaced encoding is stored with its own true
    // size, while a changed plain length is stored as given.
    if (shape) shape(i, encoded, plain_length);
    img.Put32(at, uint32_t(encoded.size())).Put32(at + 4, plain_length);
    img.PutBytes(at + 8, std::string(encoded.begin(), encoded.end()));
    at += 8 + encoded.size();
  }
  return img;
}

struct Opened {
  bool ok;
  PackMessages messages;
};

std::unique_ptr<Opened> OpenImage(const std::vector<uint8_t>& bytes, PackAccess access,
                                  const PackFdtCodec* codec = nullptr) {
  auto result = std::make_unique<Opened>();
  MemoryPackStorage storage(bytes);
  PackOptions options;
  options.access = access;
  options.codec = codec;
  // A fixed path, so messages that name the pack can be matched exactly against kFdtRead and
  // kRelink.
  options.path = "c:\\packs\\x.vfs";
  options.errors = result->messages.Sink();
  PackFile pack(storage, options);
  result->ok = pack.Open();
  // A failed open must also leave no partly loaded table behind.
  if (!result->ok) {
    EXPECT_TRUE(pack.fdt().empty());
  }
  return result;
}

// Both undamaged images open in both access modes. Each failure below therefore comes from its one
// damage alone.
TEST(PackOpenTest, ControlImagesOpen) {
  for (PackAccess access : {PackAccess::kMounted, PackAccess::kWritable}) {
    EXPECT_TRUE(OpenImage(TreeImage().bytes, access)->ok);
    korvo_test::ZlibFdtCodec codec;
    EXPECT_TRUE(OpenImage(CompressedTreeImage().bytes, access, &codec)->ok);
  }
}

// ---- open

struct OpenCase {
  const char* what;
  std::function<std::vector<uint8_t>()> image;
  // Compared as a whole message through Has.
  const char* message;  // plain message text, or null
  // Compared through HasSubstring, since these messages carry the pack path.
  const char* path_message;  // part of a message that names the pack, or null
  bool compressed = false;
};

// Makes gtest print the case's description instead of dumping its bytes when a case fails.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

// Writable-mode texts. Mounted access words the same failures differently, as
// MountedMessagesNameThePack checks.
const char* const kFdtRead = "error read file[c:\\packs\\x.vfs] fdt error\n";
const char* const kRelink = "error VFS[c:\\packs\\x.vfs] fdt relink error!\n";

std::vector<uint8_t> Bytes(const PackImage& img) { return img.bytes; }

// Each case is the control image with one damage. For example, "count one too many" claims 4
// records where 3 are stored, so reading runs off the table. "link between records" points at 734,
// which is not the start of a record.
const OpenCase kOpenCases[] = {
    {"head cut short", [] { return std::vector<uint8_t>(100, 0); }, "read vfs head error!", nullptr},
    {"FDT inside the head", [] { auto i = TreeImage(); i.Put32(24, 100); return i.bytes; }, "read vfs head error!", nullptr},
    {"FDT past the end", [] { auto i = TreeImage(); i.Put32(24, 5000); return i.bytes; }, nullptr, kFdtRead},
    {"negative count", [] { auto i = TreeImage(); i.Put32(kDataEnd, 0xFFFFFFFF); return i.bytes; }, nullptr, kFdtRead},
    {"count beyond the file", [] { auto i = TreeImage(); i.Put32(kDataEnd, 0x7FFFFFFF); return i.bytes; }, nullptr, kFdtRead},
    {"count one too many", [] { auto i = TreeImage(); i.Put32(kDataEnd, 4); return i.bytes; }, nullptr, kFdtRead},
    {"record cut short", [] { auto b = TreeImage().bytes; b.resize(b.size() - 10); return b; }, nullptr, kFdtRead},
    {"wrong head tag", [] { return Bytes(TreeImage([](auto& r) { r[1].headTag = kPackFreeTag; })); }, nullptr, kFdtRead},
    {"wrong tail tag", [] { return Bytes(TreeImage([](auto& r) { r[2].tailTag = 0; })); }, nullptr, kFdtRead},
    {"name length past the file", [] { auto i = TreeImage(); i.Put32(kA + 4, 0xFFFFFFFF); return i.bytes; }, nullptr, kFdtRead},
    {"name longer than a path", [] { return Bytes(TreeImage([](auto& r) { r[2].name = std::string(260, 'n'); })); }, nullptr, kFdtRead},
    {"link into the block area", [] { return Bytes(TreeImage([](auto& r) { r[0].next = 300; })); }, "fdt data error!", kRelink},
    {"link into the count", [] { return Bytes(TreeImage([](auto& r) { r[0].next = kDataEnd; })); }, "fdt data error!", kRelink},
    {"link between records", [] { return Bytes(TreeImage([](auto& r) { r[0].next = kB + 1; })); }, "fdt data error", kRelink},
    {"link past the table", [] { return Bytes(TreeImage([](auto& r) { r[0].next = kC + 61; })); }, "fdt data error", kRelink},
    {"sibling loop on itself", [] { return Bytes(TreeImage([](auto& r) { r[0].next = kA; r[0].prev = kA; })); }, "fdt data error", kRelink},
    {"siblings in a ring", [] { return Bytes(TreeImage([](auto& r) { r[1].next = kA; r[0].prev = kB; })); }, "fdt data error", kRelink},
    {"parent of itself", [] { return Bytes(TreeImage([](auto& r) { r[2].parent = kC; })); }, "fdt data error", kRelink},
    {"directory holding itself", [] { return Bytes(TreeImage([](auto& r) { r[1].child = kB; })); }, "fdt data error", kRelink},
    {"back link missing", [] { return Bytes(TreeImage([](auto& r) { r[1].prev = 0; })); }, "fdt data error", kRelink},
    {"back link wrong", [] { return Bytes(TreeImage([](auto& r) { r[1].prev = kC; })); }, "fdt data error", kRelink},
    {"entry its directory does not list", [] { return Bytes(TreeImage([](auto& r) { r[1].child = 0; })); }, "fdt data error", kRelink},
    {"entries under a file", [] { return Bytes(TreeImage([](auto& r) { r[1].kind = kPackKindFile; })); }, "fdt data error", kRelink},
    {"sibling in another directory", [] { return Bytes(TreeImage([](auto& r) { r[2].prev = kB; r[1].next = kC; })); }, "fdt data error", kRelink},
    {"first record inside a directory",
     [] {
       // c first, naming b (after it) as its directory.
       PackImage img;
       // This image lays its records out in its own order, c then b, instead of using Tree.
       img.Head(kDataEnd).Block(156, 1, 0, "hello");
       StoredRecord c{"c", kPackKindFile};
       StoredRecord b{"b", kPackKindDirectory};
       // c is now at kA and b follows it at kA + 61, so c names a directory stored after it.
       c.parent = kA + 61;
       b.child = kA;
       korvo_test::PutPlainFdt(img, kDataEnd, {c, b});
       return img.bytes;
     },
     "fdt data error", kRelink},
    {"compressed: plain length beyond any record",
     [] { return Bytes(CompressedTreeImage([](size_t i, auto&, uint32_t& plain) { if (i == 1) plain = 0xFFFFFFF0; })); },
     nullptr, kFdtRead, true},
    {"compressed: plain length below a record",
     [] { return Bytes(CompressedTreeImage([](size_t i, auto&, uint32_t& plain) { if (i == 0) plain = 20; })); },
     nullptr, kFdtRead, true},
    {"compressed: encoded length past the file",
     [] { auto i = CompressedTreeImage(); i.Put32(kDataEnd + 4, 0x10000000); return i.bytes; }, nullptr, kFdtRead, true},
    {"compressed: bytes that do not decode",
     [] { return Bytes(CompressedTreeImage([](size_t i, auto& enc, uint32_t&) { if (i == 2) enc.assign(20, 0x55); })); },
     nullptr, kFdtRead, true},
    {"compressed: record shorter than its name",
     [] {
       return Bytes(CompressedTreeImage([](size_t i, auto& enc, uint32_t&) {
         if (i != 0) return;
         // The first record is cut to 40 bytes and re-encoded. plain_length is left untouched, so
         // the stored plain length still gives the full record's size while the bytes decode to
         // only 40.
         auto plain = korvo_test::PlainRecord(Tree()[0]);
         plain.resize(40);
         enc = Zlib(plain);
       }));
     },
     nullptr, kFdtRead, true},
};

class PackOpenCaseTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(PackOpenCaseTest, FailsWithItsMessage) {
  const OpenCase& c = GetParam();
  korvo_test::ZlibFdtCodec codec;
  // Every case opens writable. The zlib codec is given only for compressed images, so plain images
  // are read with no codec.
  const auto opened = OpenImage(c.image(), PackAccess::kWritable, c.compressed ? &codec : nullptr);
  EXPECT_FALSE(opened->ok);
  if (c.message) {
    EXPECT_TRUE(opened->messages.Has(c.message)) << opened->messages.All();
  }
  if (c.path_message) {
    EXPECT_TRUE(opened->messages.HasSubstring(c.path_message)) << opened->messages.All();
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "head cut short" becomes head_cut_short.
INSTANTIATE_TEST_SUITE_P(Damaged, PackOpenCaseTest, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Mounted access reports the same faults with other texts: a head that is too short gives "read
// VFS file head error", and a bad count gives an FDT message with the path.
TEST(PackOpenTest, MountedMessagesNameThePack) {
  const auto head = OpenImage(std::vector<uint8_t>(100, 0), PackAccess::kMounted);
  EXPECT_TRUE(head->messages.Has("read VFS file head error")) << head->messages.All();
  auto img = TreeImage();
  img.Put32(kDataEnd, 0xFFFFFFFF);
  const auto fdt = OpenImage(img.bytes, PackAccess::kMounted);
  EXPECT_TRUE(fdt->messages.HasSubstring("error read [c:\\packs\\x.vfs] FDT error\n")) << fdt->messages.All();
}

// ---- reading a chain

constexpr uint32_t kChainEnd = 1692;  // three units of block area: 156, 668, 1180

struct ChainCase {
  const char* what;
  std::function<void(PackImage&)> blocks;
  // Offset of the record's first block, where reading the chain begins.
  uint32_t first;
  // Size the record claims. The chain must carry exactly this many bytes.
  uint32_t stored;
  const char* mounted_message;
  const char* writable_message;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

// In "block running past the block area", 2 units from 1180 end at 2204, beyond 1692. In "block
// naming itself" and "blocks in a ring", the reader would loop unless it checks for repeats.
const ChainCase kChainCases[] = {
    {"block naming itself", [](PackImage& i) { i.Block(156, 1, 156, ""); }, 156, 5, "read file error!", "read file error!"},
    {"blocks in a ring", [](PackImage& i) { i.Block(156, 1, 668, "x").Block(668, 1, 156, "y"); }, 156, 100,
     "read file error!", "read file error!"},
    {"block running past the block area", [](PackImage& i) { i.Block(1180, 2, 0, "x"); }, 1180, 1, "read file error!",
     "read file error!"},
    {"block past the end of the file", [](PackImage&) {}, 100000, 1, "read file error!", "read file error"},
    {"block inside the head", [](PackImage&) {}, 8, 1, "head tag invalid", "file block head tag error"},
    {"block of no units", [](PackImage& i) { i.Block(156, 0, 0, "x"); }, 156, 1, "read file error!", "read file error!"},
    {"free block in the chain", [](PackImage& i) { i.FreeBlock(156, 1, 0); }, 156, 1, "head tag invalid",
     "file block head tag error"},
    {"block holding more than expected", [](PackImage& i) { i.Block(156, 1, 0, "hello"); }, 156, 3,
     "read file error!", "file block size error"},
    {"block holding more than it can", [](PackImage& i) { i.Block(156, 1, 0, "").Put32(156 + 12, 600); }, 156, 600,
     "read file error!", "file block size error"},
    {"size larger than the block area", [](PackImage& i) { i.Block(156, 1, 0, "hello"); }, 156, 0x7FFFFFFF,
     "read file error!", "read file error!"},
    {"chain ending early", [](PackImage& i) { i.Block(156, 1, 0, "hello"); }, 156, 10, "read file error!",
     "read file error!"},
    {"chain going on after the data", [](PackImage& i) { i.Block(156, 1, 668, "hello").Block(668, 1, 0, "x"); }, 156, 5,
     "read file error!", "read file error!"},
    {"data but no chain", [](PackImage&) {}, 0, 5, "read file error!", "read file error!"},
};

class PackChainCaseTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(PackChainCaseTest, ReadFailsWithItsMessage) {
  const ChainCase& c = GetParam();
  PackImage img;
  img.Head(kChainEnd);
  // The file is grown to the full block area, so cases that write no block still have bytes to
  // read where the chain points.
  img.Grow(kChainEnd);
  c.blocks(img);
  StoredRecord f{"f", kPackKindFile, c.stored, c.stored, c.first};
  korvo_test::PutPlainFdt(img, kChainEnd, {f});
  for (PackAccess access : {PackAccess::kMounted, PackAccess::kWritable}) {
    const bool mounted = access == PackAccess::kMounted;
    SCOPED_TRACE(mounted ? "mounted" : "writable");
    MemoryPackStorage storage(img.bytes);
    PackMessages messages;
    PackOptions options;
    options.access = access;
    options.errors = messages.Sink();
    PackFile pack(storage, options);
    // The table itself is intact, so open must succeed. Only reading the data may fail.
    ASSERT_TRUE(pack.Open()) << messages.All();
    std::vector<uint8_t> data;
    EXPECT_FALSE(pack.ReadData(*pack.fdt().first(), &data));
    EXPECT_TRUE(messages.Has(mounted ? c.mounted_message : c.writable_message)) << messages.All();
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, PackChainCaseTest, ::testing::ValuesIn(kChainCases),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// ---- writing and freeing over damage

class PackDamagedWriteTest : public ::testing::Test {
 protected:
  // A writable pack over img whose only record "f" starts at first.
  void Load(PackImage img, uint32_t first, uint32_t stored) {
    // img is taken by value, so adding the table does not change the caller's image. The table
    // goes wherever the head's offset at byte 24 says.
    StoredRecord f{"f", kPackKindFile, stored, stored, first};
    korvo_test::PutPlainFdt(img, Get32Head(img, 24), {f});
    storage_ = std::make_unique<MemoryPackStorage>(img.bytes);
    PackOptions options;
    options.writable = true;
    options.errors = messages_.Sink();
    pack_ = std::make_unique<PackFile>(*storage_, options);
    ASSERT_TRUE(pack_->Open()) << messages_.All();
    // Snapshot taken after open, so ExpectUnchanged compares against the pack as loaded.
    before_ = storage_->bytes();
    head_before_ = pack_->head();
  }
  static uint32_t Get32Head(const PackImage& img, size_t at) { return korvo_test::Get32(img.bytes, at); }
  bool Write(size_t size) {
    const std::string data(size, 'w');
    // Replaces the data of the only record, f, with size bytes of 'w'.
    return pack_->WriteData(*pack_->fdt().first(), reinterpret_cast<const uint8_t*>(data.data()), uint32_t(size));
  }
  // A failed write or free must leave both the bytes and the free-list bookkeeping in the head as
  // they were.
  void ExpectUnchanged() {
    EXPECT_EQ(storage_->bytes(), before_);
    EXPECT_EQ(pack_->head().freeHead, head_before_.freeHead);
    EXPECT_EQ(pack_->head().freeUnits, head_before_.freeUnits);
    EXPECT_EQ(pack_->head().dataEnd, head_before_.dataEnd);
  }

  PackMessages messages_;
  std::unique_ptr<MemoryPackStorage> storage_;
  std::unique_ptr<PackFile> pack_;
  std::vector<uint8_t> before_;
  PackHead head_before_;
};

TEST_F(PackDamagedWriteTest, ChainInARingIsLeftAlone) {
  PackImage img;
  // The chain is 156 to 668 and back to 156, never ending.
  img.Head(kChainEnd).Block(156, 1, 668, "x").Block(668, 1, 156, "y");
  Load(img, 156, 2);
  // 10 bytes fit in one 512-byte unit, so the write would free the chain's other blocks. 1000
  // bytes need two units, so the next write would reuse the chain instead.
  EXPECT_FALSE(Write(10));  // the ring closes among blocks the write would free
  EXPECT_TRUE(messages_.Has("file head tag error")) << messages_.All();
  EXPECT_FALSE(Write(1000));  // ... or reuse
  EXPECT_TRUE(messages_.Has("file head tag error!")) << messages_.All();
  EXPECT_FALSE(pack_->FreeData(*pack_->fdt().first()));
  EXPECT_TRUE(messages_.Has("file head tag invalid"));
  EXPECT_TRUE(messages_.Has("free file block error"));
  ExpectUnchanged();
}

TEST_F(PackDamagedWriteTest, ChainRunningIntoAFreeBlockIsNotFreed) {
  PackImage img;
  // Free list head 668 with 1 unit, and f's chain at 156 continues into that free block.
  img.Head(kChainEnd, 668, 1).Block(156, 1, 668, "x").FreeBlock(668, 1, 0);
  Load(img, 156, 1);
  EXPECT_FALSE(pack_->FreeData(*pack_->fdt().first()));
  EXPECT_TRUE(messages_.Has("file head tag invalid"));
  ExpectUnchanged();
}

TEST_F(PackDamagedWriteTest, FreeListNamingABlockInUse) {
  PackImage img;
  // The free list's head names 668, a block holding data. f has no data, so any write must take a
  // block from the free list.
  img.Head(kChainEnd, 668, 1).Block(668, 1, 0, "in use");
  Load(img, 0, 0);
  EXPECT_FALSE(Write(10));
  EXPECT_TRUE(messages_.Has("free block head tag error!")) << messages_.All();
  ExpectUnchanged();
}

TEST_F(PackDamagedWriteTest, FreeListRunningPastTheBlockArea) {
  PackImage img;
  // The free block at 1180 claims 4 units and would end at 3228, past the block area's end at
  // 1692.
  img.Head(kChainEnd, 1180, 4).FreeBlock(1180, 4, 0);
  Load(img, 0, 0);
  EXPECT_FALSE(Write(10));
  EXPECT_TRUE(messages_.Has("free block head tag error!")) << messages_.All();
  ExpectUnchanged();
}

TEST_F(PackDamagedWriteTest, FreeListLoopEndsAtTheTagCheck) {
  PackImage img;
  // The free block at 156 names itself as the next free block. Writing 1000 bytes needs two units,
  // so allocation follows that link back to the same block.
  img.Head(kChainEnd, 156, 5).FreeBlock(156, 1, 156);
  Load(img, 0, 0);
  EXPECT_FALSE(Write(1000));
  EXPECT_TRUE(messages_.Has("free block head tag error!")) << messages_.All();
}

TEST_F(PackDamagedWriteTest, UnusableUnitSizes) {
  // A unit size of 0 can hold nothing. 1 << 30 is 1073741824 bytes per unit, far beyond this file.
  for (uint32_t unit : {0u, 1u << 30}) {
    SCOPED_TRACE(unit);
    PackImage img;
    img.Head(kChainEnd, 0, 0, unit);
    Load(img, 0, 0);
    EXPECT_FALSE(Write(10));
    EXPECT_TRUE(messages_.Has("write file error!")) << messages_.All();
    ExpectUnchanged();
  }
}

// ---- storing a damaged table

TEST(PackStoreTest, LinkToARecordOutsideTheTable) {
  MemoryPackStorage storage;
  PackMessages messages;
  PackOptions options;
  options.writable = true;
  options.errors = messages.Sink();
  PackFile pack(storage, options);
  ASSERT_TRUE(pack.Create());
  // The directory's child points at a record that is not in the table, so it has no offset to be
  // stored as.
  PackFdtRecord* d = pack.fdt().Append(nullptr, "d", kPackKindDirectory);
  PackFdtRecord stray;
  d->child = &stray;
  EXPECT_FALSE(pack.Store());
  EXPECT_TRUE(messages.Has("error fdtlink2offset")) << messages.All();
  d->child = nullptr;
  // The stray link is cleared before the second store, so that store fails only on the broken tail
  // tag.
  d->fixed.tailTag = 0;
  EXPECT_FALSE(pack.Store());
  EXPECT_TRUE(messages.Has("fdt data error, some memory access over range"));
  EXPECT_TRUE(messages.Has("WriteFDT error!"));
  EXPECT_TRUE(messages.Has("write vfs fdt error"));
}

TEST(PackStoreTest, FailedHeadWrite) {
  MemoryPackStorage storage;
  // 100 bytes cannot hold even the head, so Create fails. Store then fails again on the head
  // write.
  storage.set_size_limit(100);
  PackMessages messages;
  PackOptions options;
  options.writable = true;
  options.errors = messages.Sink();
  PackFile pack(storage, options);
  EXPECT_FALSE(pack.Create());
  EXPECT_FALSE(pack.Store());
  EXPECT_TRUE(messages.Has("write vfs head error"));
}

}  // namespace
