// memory_allocator.h -- IMemoryAllocator, the tracking allocator (component 3).
#ifndef KORVO_MEMORY_ALLOCATOR_H
#define KORVO_MEMORY_ALLOCATOR_H

#include "korvo/component.h"

namespace korvo {

class IMemoryAllocator : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdAllocator;

  // Slot 8: a block of exactly size bytes recorded under the creator tag;
  // null for size 0 or when the heap is exhausted.
  virtual void* KORVO_CALL Alloc(uint32_t creator_tag, uint32_t size) = 0;
  // Slot 9: 1 when the block was freed or the pointer was null, 0 when the
  // pointer is not one of this allocator's blocks (nothing is freed then).
  virtual int32_t KORVO_CALL Free(void* block) = 0;

 protected:
  ~IMemoryAllocator() = default;
};

}  // namespace korvo

#endif
