// handle_allocator.h -- CVfsHandleAllocator (component 261) and the creation function the VFS uses.
#ifndef KORVO_COMPONENTS_VFS_HANDLE_ALLOCATOR_H
#define KORVO_COMPONENTS_VFS_HANDLE_ALLOCATOR_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <mutex>
#include <vector>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/handle_allocator.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

class CVfsHandleAllocator final
    : public TComponentBase<CVfsHandleAllocator, IVfsHandleAllocator, IVfsHandleAllocator::kComponentId> {
 public:
  CVfsHandleAllocator();

  void KORVO_CALL Reset() override;
  void KORVO_CALL Destroy() override;
  VfsHandle KORVO_CALL AllocHandle() override;
  void KORVO_CALL FreeHandle(VfsHandle handle) override;
  void KORVO_CALL ComponentFinalize() override {}

 private:
  std::mutex lock_;
  VfsHandle next_ = 0;
  std::vector<VfsHandle> free_list_;  // a stack: the last freed is reused first
  std::vector<bool> is_free_;         // by handle, below next_: refuses double frees
};

// A handle allocator through the factory, owned by the caller (Destroy).
// Reports "handle alloc interface create error!" to sink when none comes
// back; a non-null sink becomes the unit's sink.
IVfsHandleAllocator* CreateHandleAllocator(IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
