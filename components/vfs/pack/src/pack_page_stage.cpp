// pack_page_stage.cpp -- staged pages: reads through them, writes into them, truncation.
#include "pack_page_stage.h"

#include <string.h>

#include <algorithm>

namespace korvo::vfs {

void PackPageStage::Reset(uint64_t base_size) {
  pages_.clear();
  undo_ = Undo{};
  // All three sizes start equal: nothing is truncated yet, so every byte below base_size still
  // comes from the file.
  base_size_ = size_ = kept_ = base_size;
}

void PackPageStage::Mark() {
  // Any earlier undo record is dropped before the sizes are recorded, so RollBack only undoes what
  // came after the latest mark.
  undo_ = Undo{};
  undo_.marked = true;
  undo_.size = size_;
  undo_.kept = kept_;
}

void PackPageStage::Remember(uint64_t start) {
  // A page is saved only on its first change after the mark, so RollBack restores it as it was at
  // the mark. Without a mark, nothing is saved.
  if (!undo_.marked || undo_.pages.count(start)) return;
  auto it = pages_.find(start);
  std::unique_ptr<uint8_t[]> before;
  // A page that was not yet staged is remembered as null, so RollBack erases it instead of
  // restoring bytes.
  if (it != pages_.end()) {
    before.reset(new uint8_t[kPageSize]);
    memcpy(before.get(), it->second.get(), kPageSize);
  }
  undo_.pages.emplace(start, std::move(before));
}

void PackPageStage::RollBack() {
  if (!undo_.marked) return;
  for (auto& [start, before] : undo_.pages) {
    if (before)
      pages_[start] = std::move(before);
    else
      pages_.erase(start);
  }
  size_ = undo_.size;
  kept_ = undo_.kept;
  // The stage is marked again at the restored state, so later changes can be rolled back to this
  // point.
  Mark();
}

PackIo PackPageStage::ReadUnstaged(const PackBaseReader& base, uint64_t offset, uint8_t* data, uint32_t size) const {
  uint32_t from_file = 0;
  // Only bytes below kept_ come from the file. With kept_ 100, offset 90 and size 20, 10 bytes are
  // read and the other 10 are zero.
  if (offset < kept_) from_file = uint32_t(std::min<uint64_t>(size, kept_ - offset));
  if (from_file > 0) {
    uint32_t got = 0;
    const PackIo io = base(offset, data, from_file, &got);
    if (io != PackIo::kOk) return io;
    // A file shorter than it was at the start reads short: that is damage
    // done by someone else, and the missing bytes read as zero.
    memset(data + got, 0, from_file - got);
  }
  memset(data + from_file, 0, size - from_file);
  return PackIo::kOk;
}

PackIo PackPageStage::Read(const PackBaseReader& base, uint64_t offset, void* data, uint32_t size,
                           uint32_t* got) const {
  *got = 0;
  if (offset >= size_ || size == 0) return PackIo::kOk;
  // Reads stop at the logical size. With size_ 5000, a read of 200 at 4900 returns 100.
  const uint32_t total = uint32_t(std::min<uint64_t>(size, size_ - offset));
  auto* out = static_cast<uint8_t*>(data);
  uint64_t at = offset;
  const uint64_t end = offset + total;
  // Staged pages are copied; each run of unstaged bytes between them is
  // one read of the file.
  auto page = pages_.upper_bound(at);
  // This steps back to the last page starting at or before at, because that page may still cover
  // at.
  if (page != pages_.begin()) --page;
  while (at < end) {
    while (page != pages_.end() && page->first + kPageSize <= at) ++page;
    if (page != pages_.end() && page->first <= at) {
      const uint32_t n = uint32_t(std::min<uint64_t>(end, page->first + kPageSize) - at);
      memcpy(out + (at - offset), page->second.get() + (at - page->first), n);
      at += n;
      continue;
    }
    // An unstaged run ends at the next staged page or at end, whichever comes first.
    const uint64_t run_end = page == pages_.end() ? end : std::min(end, page->first);
    const PackIo io = ReadUnstaged(base, at, out + (at - offset), uint32_t(run_end - at));
    if (io != PackIo::kOk) return io;
    at = run_end;
  }
  *got = total;
  return PackIo::kOk;
}

uint8_t* PackPageStage::Stage(const PackBaseReader& base, uint64_t start, PackIo* io) {
  Remember(start);
  auto it = pages_.find(start);
  if (it != pages_.end()) return it->second.get();
  std::unique_ptr<uint8_t[]> page(new uint8_t[kPageSize]);
  // Bytes at or past the logical size are zero in a staged page, so that
  // growing the file later reads them as zero.
  const uint32_t live = start >= size_ ? 0 : uint32_t(std::min<uint64_t>(kPageSize, size_ - start));
  *io = ReadUnstaged(base, start, page.get(), live);
  if (*io != PackIo::kOk) return nullptr;
  memset(page.get() + live, 0, kPageSize - live);
  return pages_.emplace(start, std::move(page)).first->second.get();
}

PackIo PackPageStage::Write(const PackBaseReader& base, uint64_t offset, const void* data, uint32_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  uint64_t at = offset;
  const uint64_t end = offset + size;
  while (at < end) {
    // Each pass fills one page. A write of 100 at 4050 stages page 0 for 46 bytes, then page 4096
    // for 54.
    const uint64_t start = at - at % kPageSize;
    PackIo io = PackIo::kOk;
    uint8_t* page = Stage(base, start, &io);
    if (!page) return io;
    const uint32_t n = uint32_t(std::min<uint64_t>(end, start + kPageSize) - at);
    memcpy(page + (at - start), in + (at - offset), n);
    at += n;
  }
  // The logical size only grows here; a write inside it leaves size_ as it is.
  size_ = std::max(size_, end);
  return PackIo::kOk;
}

void PackPageStage::Resize(uint64_t size) {
  if (size < size_) {
    // This finds the first page starting at or after size rounded up to a page. For size 5000 that
    // is 8192, so pages from 8192 on are dropped whole, and page 4096 is cut below.
    const auto cut = pages_.lower_bound(size + (kPageSize - size % kPageSize) % kPageSize);
    // Dropped pages are remembered before they are erased, so RollBack can bring them back.
    for (auto it = cut; it != pages_.end(); ++it) Remember(it->first);
    pages_.erase(cut, pages_.end());
    const uint64_t start = size - size % kPageSize;
    auto it = pages_.find(start);
    if (it != pages_.end()) {
      Remember(start);
      // Zeroing the tail of the cut page makes a later growth read zeros there.
      memset(it->second.get() + (size - start), 0, kPageSize - (size - start));
    }
    // Lowering kept_ makes the file's bytes past the cut read as zero, even if the size grows
    // back.
    kept_ = std::min(kept_, size);
  }
  // Growing only moves size_. The new bytes lie at or past kept_, so unstaged ones read as zero.
  size_ = size;
}

}  // namespace korvo::vfs
