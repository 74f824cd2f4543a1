// pack_memory_storage.h -- a pack held in memory: tests, fuzzing, and packs built before they are saved.
#ifndef KORVO_PACK_SRC_PACK_MEMORY_STORAGE_H
#define KORVO_PACK_SRC_PACK_MEMORY_STORAGE_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include <vector>

#include "korvo/pack/storage.h"

namespace korvo::vfs {

// A pack in a byte vector that grows as it is written.
class MemoryPackStorage final : public PackStorage {
 public:
  MemoryPackStorage() = default;
  explicit MemoryPackStorage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  // Writes past this size fail, as on a full disk (default: no limit).
  void set_size_limit(uint64_t limit) { size_limit_ = limit; }

  PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) override;
  PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) override;
  bool Size(uint64_t* size) override;
  bool Resize(uint64_t size) override;
  bool Flush() override { return true; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t size_limit_ = UINT64_MAX;
};

}  // namespace korvo::vfs

#endif
