// buffer.cpp -- the buffer (256): one heap block, grown by doubling up to 4 MiB steps.
#include "buffer.h"

#include <cstdint>
#include <cstdlib>

#include "korvo/vfs/owned.h"
#include "vfs_error.h"
#include "vfs_obtain.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/buffer";

// Growth beyond this many bytes adds it instead of doubling.
constexpr int64_t kGrowthStep = 0x400000;

// A block of at least one byte, so that even an empty buffer has data.
uint8_t* AllocateBlock(int32_t capacity) {
  return static_cast<uint8_t*>(std::malloc(capacity > 0 ? static_cast<size_t>(capacity) : 1));
}

}  // namespace

CVfsBuffer::~CVfsBuffer() { std::free(data_); }

int32_t KORVO_CALL CVfsBuffer::Init(int32_t size, int32_t capacity) {
  auto guard = GuardCall("Init");
  if (size < 0 || capacity < size) return 0;
  uint8_t* block = AllocateBlock(capacity);
  if (!block) return 0;
  std::free(data_);
  data_ = block;
  size_ = size;
  capacity_ = capacity;
  return 1;
}

void KORVO_CALL CVfsBuffer::Destroy() { Release(0); }

int32_t KORVO_CALL CVfsBuffer::Reserve(int32_t n) {
  auto guard = GuardCall("Reserve");
  if (capacity_ >= n) return 1;
  // Computed wide: n + 4 MiB overflows 32 bits near the top, where the
  // capacity simply stops at the largest size a buffer can state.
  int64_t wanted = n <= kGrowthStep ? 2 * static_cast<int64_t>(n) : n + kGrowthStep;
  if (wanted > INT32_MAX) wanted = INT32_MAX;
  void* block = std::realloc(data_, static_cast<size_t>(wanted));
  if (!block) return 0;  // the old block stays
  data_ = static_cast<uint8_t*>(block);
  capacity_ = static_cast<int32_t>(wanted);
  return 1;
}

int32_t KORVO_CALL CVfsBuffer::GetCapacity() {
  auto guard = GuardCall("GetCapacity");
  return capacity_;
}

int32_t KORVO_CALL CVfsBuffer::GetSize() {
  auto guard = GuardCall("GetSize");
  return size_;
}

int32_t KORVO_CALL CVfsBuffer::SetSize(int32_t n) {
  auto guard = GuardCall("SetSize");
  if (n < 0) {
    size_ = 0;
    return 0;
  }
  if (n > capacity_) {
    size_ = capacity_;
    return 0;
  }
  size_ = n;
  return 1;
}

uint8_t* KORVO_CALL CVfsBuffer::GetData() {
  auto guard = GuardCall("GetData");
  return data_;
}

IVfsBuffer* CreateBuffer(int32_t n, IVfsErrorSink* sink) {
  if (sink) SetVfsErrorSink(VfsUnit::kBuffer, sink);
  Owned<IVfsBuffer> buffer(ObtainVfs<IVfsBuffer>());
  VFS_FAIL_IF(!buffer, sink, kMsgBufferCreate, nullptr);
  VFS_FAIL_IF(!buffer->Init(n, n), sink, kMsgBufferInit, nullptr);
  return buffer.release();
}

KORVO_COMPONENT_UNIT(kVfsBufferUnit, IVfsBuffer::kComponentId, NewComponent<CVfsBuffer>)

}  // namespace korvo::vfs
