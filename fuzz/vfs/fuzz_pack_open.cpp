// fuzz_pack_open.cpp -- arbitrary bytes opened, walked, written and stored as a pack; allocation programs on fresh packs.
//
// Byte 0 picks the mode:
//   bit 0: mounted (else writable) read path
//   bit 1: FDT in compressed form (through a copying codec, so the fuzzer
//          reaches the record parser directly)
//   bit 2: program mode: the rest is a list of operations run on a new
//          pack, with the block map and every file's content checked
//   bit 3: (open mode) also write, free and store, then open the result
// Everything is in memory; aborts mark a broken invariant.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "korvo/pack/pack_file.h"
#include "pack_memory_storage.h"
#include "pack_records.h"

using namespace korvo::vfs;

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// A codec that copies: encoded bytes are the plain record.
class CopyCodec : public PackFdtCodec {
 public:
  uint32_t EncodeBound(uint32_t size) const override { return size; }
  bool Encode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override {
    if (size > capacity) return false;
    memcpy(dst, src, size);
    *produced = size;
    return true;
  }
  bool Decode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override {
    return Encode(src, size, dst, capacity, produced);
  }
};

const CopyCodec kCodec;

// Every record is reached exactly once from the first one, and the links
// agree with each other.
void CheckTree(const PackFdt& fdt) {
  size_t seen = 0;
  std::vector<std::pair<PackFdtRecord*, PackFdtRecord*>> lists;  // (head, directory)
  if (!fdt.empty()) lists.emplace_back(fdt.first(), nullptr);
  while (!lists.empty()) {
    auto [r, dir] = lists.back();
    lists.pop_back();
    check(r->prev == nullptr);
    for (; r; r = r->next) {
      check(++seen <= fdt.size());
      check(r->parent == dir);
      if (r->next) check(r->next->prev == r);
      if (r->child) {
        check(r->IsDirectory());
        lists.emplace_back(r->child, r);
      }
    }
  }
  check(seen == fdt.size());
}

PackOptions Options(bool mounted, bool compressed, bool writable) {
  PackOptions o;
  o.access = mounted ? PackAccess::kMounted : PackAccess::kWritable;
  o.writable = writable;
  o.codec = compressed ? &kCodec : nullptr;
  o.path = "fuzz.vfs";
  return o;
}

void ReadAll(PackFile& pack) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < pack.fdt().size() && i < 64; ++i) {
    const PackFdtRecord& r = *pack.fdt().at(i);
    if (pack.ReadData(r, &data)) check(data.size() == r.fixed.storedSize);
  }
}

// Open mode: whatever the bytes, opening, reading, writing and storing end
// cleanly, and a pack that was stored opens again.
void FuzzOpen(uint8_t mode, const uint8_t* data, size_t size) {
  const bool mounted = mode & 1, compressed = mode & 2, write = mode & 8;
  MemoryPackStorage storage(std::vector<uint8_t>(data, data + size));
  PackFile pack(storage, Options(mounted, compressed, write));
  if (!pack.Open()) {
    check(pack.fdt().empty());
    return;
  }
  CheckTree(pack.fdt());
  ReadAll(pack);
  // Huge units are refused by the writer but a unit of up to 1 MiB is
  // written in full on every append: keep runs quick.
  if (!write || pack.head().unitSize > 4096) return;

  // A few writes of sizes taken from the image itself, a removal, an addition.
  const size_t n = std::min<size_t>(pack.fdt().size(), 8);
  for (size_t i = 0; i < n; ++i) {
    PackFdtRecord& r = *pack.fdt().at(i);
    if (!r.IsFile()) continue;
    const uint32_t len = uint32_t((size + i * 131) % 3000);
    const std::vector<uint8_t> content(len, uint8_t(i));
    pack.WriteData(r, content.data(), len);
  }
  for (size_t i = pack.fdt().size(); i-- > 0;) {
    PackFdtRecord* r = pack.fdt().at(i);
    if (!r->child && pack.FreeData(*r)) {
      check(pack.fdt().Remove(r));
      break;
    }
  }
  PackFdtRecord* added = pack.fdt().Append(nullptr, "added", kPackKindFile);
  check(added != nullptr);
  pack.WriteData(*added, data, uint32_t(std::min<size_t>(size, 2000)));
  CheckTree(pack.fdt());
  const size_t records = pack.fdt().size();
  if (!pack.Store()) return;

  MemoryPackStorage again(storage.bytes());
  PackFile reopened(again, Options(mounted, compressed, false));
  check(reopened.Open());
  check(reopened.fdt().size() == records);
  CheckTree(reopened.fdt());
  ReadAll(reopened);
}

// ---- program mode

// Every unit of the block area belongs to exactly one file block or free block.
void CheckBlockMap(PackFile& pack, MemoryPackStorage& storage) {
  const PackHead& head = pack.head();
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  auto head_at = [&](uint32_t at) {
    uint8_t b[kPackBlockHeadSize];
    check(storage.ReadExact(at, b, sizeof b) == PackIo::kOk);
    return PackDecodeBlockHead(b);
  };
  uint64_t free_units = 0;
  for (uint32_t at = head.freeHead; at != 0;) {
    const PackBlockHead b = head_at(at);
    check(b.tag == kPackFreeTag);
    spans.emplace_back(at, uint64_t(at) + uint64_t(b.units) * head.unitSize);
    free_units += b.units;
    check(spans.size() < 100000);
    at = b.next;
  }
  check(free_units == head.freeUnits);
  for (size_t i = 0; i < pack.fdt().size(); ++i) {
    for (uint32_t at = pack.fdt().at(i)->fixed.firstBlock; at != 0;) {
      const PackBlockHead b = head_at(at);
      check(b.tag == kPackHeadTag);
      spans.emplace_back(at, uint64_t(at) + uint64_t(b.units) * head.unitSize);
      check(spans.size() < 100000);
      at = b.next;
    }
  }
  std::sort(spans.begin(), spans.end());
  uint64_t end = kPackHeadSize;
  for (const auto& s : spans) {
    check(s.first == end);
    end = s.second;
  }
  check(end == (head.dataEnd == 0 ? kPackHeadSize : head.dataEnd) || (spans.empty() && head.dataEnd <= kPackHeadSize));
}

void FuzzProgram(uint8_t mode, const uint8_t* data, size_t size) {
  const bool compressed = mode & 2;
  MemoryPackStorage storage;
  auto pack = std::make_unique<PackFile>(storage, Options(false, compressed, true));
  check(pack->Create());
  std::vector<std::string> contents;  // by table index; directories hold ""
  size_t at = 0;
  auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  int names = 0;
  while (at < size) {
    const uint32_t op = next() % 6;
    PackFdt& fdt = pack->fdt();
    if (op == 0 || op == 1) {  // new file or directory, under a directory picked by index
      PackFdtRecord* parent = nullptr;
      if (!fdt.empty()) {
        PackFdtRecord* candidate = fdt.at(next() % fdt.size());
        if (candidate->IsDirectory()) parent = candidate;
      }
      check(fdt.Append(parent, "n" + std::to_string(names++), op == 0 ? kPackKindFile : kPackKindDirectory));
      contents.emplace_back();
    } else if (op == 2 || op == 3) {  // (re)write a file
      if (fdt.empty()) continue;
      const size_t i = next() % fdt.size();
      const uint32_t len = (next() << 4 | next()) % 4000;
      if (!fdt.at(i)->IsFile()) continue;
      std::string content(len, '\0');
      for (uint32_t k = 0; k < len; ++k) content[k] = char(k * 31 + i);
      check(pack->WriteData(*fdt.at(i), reinterpret_cast<const uint8_t*>(content.data()), len));
      contents[i] = content;
    } else if (op == 4) {  // delete an entry without entries
      if (fdt.empty()) continue;
      const size_t i = next() % fdt.size();
      PackFdtRecord* r = fdt.at(i);
      if (r->child) continue;
      check(pack->FreeData(*r));
      check(fdt.Remove(r));
      contents.erase(contents.begin() + long(i));
    } else {  // store and open again
      check(pack->Store());
      pack = std::make_unique<PackFile>(storage, Options(false, compressed, true));
      check(pack->Open());
      check(pack->fdt().size() == contents.size());
    }
    CheckTree(pack->fdt());
    CheckBlockMap(*pack, storage);
  }
  std::vector<uint8_t> got;
  for (size_t i = 0; i < contents.size(); ++i) {
    const PackFdtRecord& r = *pack->fdt().at(i);
    if (!r.IsFile()) continue;
    check(pack->ReadData(r, &got));
    check(std::string(got.begin(), got.end()) == contents[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  if (mode & 4)
    FuzzProgram(mode, data + 1, std::min<size_t>(size - 1, 256));
  else
    FuzzOpen(mode, data + 1, size - 1);
  return 0;
}
