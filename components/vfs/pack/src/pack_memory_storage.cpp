// pack_memory_storage.cpp -- a pack held in a byte vector.
#include "pack_memory_storage.h"

#include <string.h>

#include <algorithm>

namespace korvo::vfs {

// Reads at or past the end, and reads of zero bytes, are not errors: they return kOk with *got
// left at 0.
PackIo MemoryPackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  *got = 0;
  if (offset >= bytes_.size() || size == 0) return PackIo::kOk;
  // Reads stop at the end of the vector. With 10 bytes held, offset 8 and size 4 copy n = 2.
  const uint64_t n = std::min<uint64_t>(size, bytes_.size() - offset);
  memcpy(data, bytes_.data() + offset, size_t(n));
  *got = uint32_t(n);
  return PackIo::kOk;
}

PackIo MemoryPackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  if (size == 0) return PackIo::kOk;
  const uint64_t end = offset + size;
  if (end > size_limit_ || end > SIZE_MAX) return PackIo::kFailed;
  // A write past the end grows the vector and fills any gap with zeros. With 4 bytes held, a write
  // of 2 at offset 10 leaves 12 bytes, and bytes 4 to 9 are zero.
  if (end > bytes_.size()) bytes_.resize(size_t(end), 0);
  memcpy(bytes_.data() + offset, data, size);
  return PackIo::kOk;
}

bool MemoryPackStorage::Size(uint64_t* size) {
  *size = bytes_.size();
  return true;
}

bool MemoryPackStorage::Resize(uint64_t size) {
  // Over the limit, or beyond what size_t holds, the vector keeps its old size.
  if (size > size_limit_ || size > SIZE_MAX) return false;
  bytes_.resize(size_t(size), 0);
  return true;
}

}  // namespace korvo::vfs
