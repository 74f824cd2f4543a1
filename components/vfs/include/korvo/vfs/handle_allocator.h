// handle_allocator.h -- IVfsHandleAllocator (component 261): the source of every VFS handle.
#ifndef KORVO_VFS_HANDLE_ALLOCATOR_H
#define KORVO_VFS_HANDLE_ALLOCATOR_H

#include "korvo/component.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

// Hands out 0, 1, 2, ... and takes handles back, reusing the most recently
// freed one first. All handles of one file system manager come from one
// allocator, so they are distinct. Every operation takes the allocator's
// lock: any thread may allocate and free.
class IVfsHandleAllocator : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 261;

  // Slot 8: forgets every handle: the next one handed out is 0 again.
  virtual void KORVO_CALL Reset() = 0;
  // Slot 9: releases the component.
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 10: the most recently freed handle when there is one, else the
  // lowest never used; kInvalidHandle when every handle is in use.
  virtual VfsHandle KORVO_CALL AllocHandle() = 0;
  // Slot 11: gives a handle back. Freeing the highest handle in use lowers
  // the never-used mark instead of keeping it. A handle that is not in use
  // (never handed out, already free, negative) reports "param error!" and
  // changes nothing.
  virtual void KORVO_CALL FreeHandle(VfsHandle handle) = 0;

 protected:
  ~IVfsHandleAllocator() = default;
};

}  // namespace korvo::vfs

#endif
