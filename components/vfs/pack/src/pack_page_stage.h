// pack_page_stage.h -- writes held back in pages over a file until they are committed together.
#ifndef KORVO_PACK_SRC_PACK_PAGE_STAGE_H
#define KORVO_PACK_SRC_PACK_PAGE_STAGE_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>

#include "korvo/pack/storage.h"

namespace korvo::vfs {

// What the file beneath holds: ReadAt as a storage has it.
using PackBaseReader = std::function<PackIo(uint64_t offset, void* data, uint32_t size, uint32_t* got)>;

// The bytes a file would hold with the staged writes made: whole pages
// copied from the file on their first write, a logical size, and reads
// that see staged pages over the file's own bytes. Nothing reaches the
// file from here; the owner writes the pages out at commit.
class PackPageStage {
 public:
  static constexpr uint32_t kPageSize = 4096;

  // Starts over a file of base_size bytes, with nothing staged.
  void Reset(uint64_t base_size);

  PackIo Read(const PackBaseReader& base, uint64_t offset, void* data, uint32_t size, uint32_t* got) const;
  PackIo Write(const PackBaseReader& base, uint64_t offset, const void* data, uint32_t size);
  // Truncates or extends with zero bytes.
  void Resize(uint64_t size);

  // Marks where a change starts: RollBack takes the stage back here, and
  // Reset or a new Mark forget the mark.
  void Mark();
  void RollBack();

  uint64_t base_size() const { return base_size_; }
  // Bytes held in staged pages.
  uint64_t held_bytes() const { return uint64_t(pages_.size()) * kPageSize; }
  uint64_t size() const { return size_; }
  bool changed() const { return !pages_.empty() || size_ != base_size_; }
  // The bytes of the file below this offset are kept; above it they read as
  // zero (a truncation made them so).
  uint64_t kept() const { return kept_; }

  // Staged pages by start offset; each holds kPageSize bytes, of which
  // those before size() count.
  const std::map<uint64_t, std::unique_ptr<uint8_t[]>>& pages() const { return pages_; }

 private:
  // The page starting at start, loaded from the file (or zero) when first
  // staged; null when the file cannot be read.
  uint8_t* Stage(const PackBaseReader& base, uint64_t start, PackIo* io);
  // Fills data with the unstaged bytes [offset, offset + size), all within
  // size(): the file's below kept(), zero above.
  PackIo ReadUnstaged(const PackBaseReader& base, uint64_t offset, uint8_t* data, uint32_t size) const;

  // Keeps the page at start as it is before the change since the mark
  // alters it, once per change.
  void Remember(uint64_t start);

  // What the change since the mark replaced: each page as it was (null
  // when it was not staged), the sizes as they were.
  struct Undo {
    bool marked = false;
    std::map<uint64_t, std::unique_ptr<uint8_t[]>> pages;
    uint64_t size = 0;
    uint64_t kept = 0;
  };

  std::map<uint64_t, std::unique_ptr<uint8_t[]>> pages_;
  Undo undo_;
  uint64_t base_size_ = 0;
  uint64_t size_ = 0;
  uint64_t kept_ = 0;
};

}  // namespace korvo::vfs

#endif
