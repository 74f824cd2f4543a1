// memory_allocator.cpp -- the tracking allocator component (3) and its leak report.
#include "memory_allocator.h"

#include <cstdlib>

namespace korvo {

// The logger reports under the allocator's component ID.
CMemoryAllocator::CMemoryAllocator()
    : TComponentBase(/*release_lock=*/1), log_(kComponentIdAllocator) {}

// malloc runs before the lock is taken, so the lock guards only the map. A zero size returns null
// without logging. A block obtained after finalization is freed again, and null is returned.
void* KORVO_CALL CMemoryAllocator::Alloc(uint32_t creator_tag, uint32_t size) {
  if (size == 0) return nullptr;
  void* block = std::malloc(size);
  if (!block) {
    log_.Error("Memory alloc fail!");
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (finalized_) {  // used after its leak report: hand nothing out
    std::free(block);
    return nullptr;
  }
  blocks_[block] = BlockRecord{creator_tag, block, size};
  return block;
}

// Null counts as success and returns 1. Unknown blocks, second frees and any free after
// finalization log an error and return 0 without touching memory.
int32_t KORVO_CALL CMemoryAllocator::Free(void* block) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!block) return 1;
  auto it = blocks_.find(block);
  if (it == blocks_.end() || finalized_) {
    log_.Error("Try to free memory not alloced by me. pMemory=0x" KP_PRIPTR, KP_PTRARG(block));
    return 0;
  }
  std::free(block);
  blocks_.erase(it);
  return 1;
}

// Lists each outstanding block with its creator tag, size and address. The records stay in the
// map, and finalized_ makes every later Alloc and Free refuse.
void KORVO_CALL CMemoryAllocator::ComponentFinalize() {
  static const char kSeparator[] = "=====================================================================";
  std::lock_guard<std::mutex> hold(lock_);
  if (!blocks_.empty()) {
    log_.Error("%s", kSeparator);
    log_.Error("Detect memory leak, block count = %d", static_cast<int>(blocks_.size()));
    for (const auto& entry : blocks_) {
      const BlockRecord& r = entry.second;
      log_.Error("Creator:0x%08x Size:%d Location:0x%08zx", r.creator_tag, static_cast<int>(r.size),
                 reinterpret_cast<size_t>(r.address));
    }
    log_.Error("%s", kSeparator);
  }
  // The outstanding blocks stay where they are: their owners may still use them.
  finalized_ = true;
}

KORVO_COMPONENT_UNIT(kMemoryAllocatorUnit, kComponentIdAllocator, SingletonComponent<CMemoryAllocator>)

}  // namespace korvo
