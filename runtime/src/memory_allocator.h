// memory_allocator.h -- CMemoryAllocator, the tracking allocator (component 3).
//
// Every block is recorded with its creator tag and size, so that blocks still
// outstanding at finalization can be listed. Blocks carry no header: each is
// exactly the size asked for.
#ifndef KORVO_RUNTIME_MEMORY_ALLOCATOR_H
#define KORVO_RUNTIME_MEMORY_ALLOCATOR_H

#ifndef KORVO_INTERNAL_KORVO_RUNTIME
#error "internal header of korvo_runtime: use its public headers (korvo/runtime/...)"
#endif

#include <map>
#include <mutex>

#include "korvo/memory_allocator.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

class CMemoryAllocator final : public TComponentBase<CMemoryAllocator, IMemoryAllocator, kComponentIdAllocator> {
 public:
  CMemoryAllocator();

  void* KORVO_CALL Alloc(uint32_t creator_tag, uint32_t size) override;
  int32_t KORVO_CALL Free(void* block) override;
  // Leak report; the allocator refuses work afterwards.
  void KORVO_CALL ComponentFinalize() override;

 private:
  struct BlockRecord {
    uint32_t creator_tag;
    void* address;
    uint32_t size;
  };

  ModuleLogger log_;
  std::mutex lock_;
  std::map<void*, BlockRecord> blocks_;
  bool finalized_ = false;
};

}  // namespace korvo

#endif
