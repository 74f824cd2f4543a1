// buffer_cache.h -- IVfsBufferCache (component 257): loaded files as reference-counted buffers under file handles.
#ifndef KORVO_VFS_BUFFER_CACHE_H
#define KORVO_VFS_BUFFER_CACHE_H

#include "korvo/component.h"
#include "korvo/vfs/buffer.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/vfs/handle_allocator.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

// Keeps each inserted file under a file handle with a reference count, and
// while it holds the file it takes the file's name over in its mapper, so
// that the next open of the name finds the cached copy (the mapper answers
// the cache's identifier as owner and the file handle as value). Files with
// no reference left are dropped, least recently used first, while the
// cached bytes exceed the limit; dropping gives the name back to the owner
// and value given at insertion and destroys the buffer. The cached bytes
// count each buffer's size when it comes in and lose its size when it goes
// (never below 0), so a buffer resized while cached leaves the count off by
// the difference until Clear. With limit 0, and buffers that keep their
// size, a file stays only while it is referenced. The cache never writes a
// buffer back.
//
// The handle allocator and the mapper must outlive the cache. All
// operations take the cache's lock, which is taken before the mapper's and
// the allocator's.
class IVfsBufferCache : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 257;

  // Slot 8: takes the allocator, the mapper and the limit (negative: 0) and
  // an identifier handle from the allocator. 0 when already initialised,
  // for a null component or when no handle can be had.
  virtual int32_t KORVO_CALL Init(IVfsHandleAllocator* allocator, IVfsFileMapper* mapper, int32_t limit) = 0;
  // Slot 9: releases the component; every file is dropped as by Clear and
  // the identifier handle is freed.
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 10: drops every file, referenced or not. 1.
  virtual int32_t KORVO_CALL Clear() = 0;
  // Slot 11: sets the limit (negative: 0) and trims; the number of files
  // dropped.
  virtual int32_t KORVO_CALL SetLimit(int32_t limit) = 0;
  // Slot 12: caches buffer as name with one reference, registers name ->
  // (identifier, file handle) in the mapper and returns the file handle;
  // the cache then owns the buffer. kInvalidHandle, the caller keeping the
  // buffer, for a null name or buffer, owner kInvalidHandle ("param
  // error!"), before Init, when no handle can be had or the mapper refuses.
  // An owner equal to the cache's identifier means value is already one of
  // its file handles: that file becomes the most recently used and the
  // result is kInvalidHandle.
  virtual VfsHandle KORVO_CALL Insert(const char* name, VfsHandle owner, VfsValue value, IVfsBuffer* buffer) = 0;
  // Slot 13: the file's buffer, which becomes the most recently used; null
  // for an unknown handle. Valid while the caller holds a reference.
  virtual IVfsBuffer* KORVO_CALL GetBuffer(VfsHandle file) = 0;
  // Slot 14: one more reference; the new count, 0 for an unknown handle.
  virtual int32_t KORVO_CALL AddRef(VfsHandle file) = 0;
  // Slot 15: one reference less (not below 0), then trims; the new count,
  // 0 for an unknown handle.
  virtual int32_t KORVO_CALL ReleaseRef(VfsHandle file) = 0;
  // Slot 16: the identifier under which the cache registers names;
  // kInvalidHandle before Init.
  virtual VfsHandle KORVO_CALL GetId() = 0;

 protected:
  ~IVfsBufferCache() = default;
};

}  // namespace korvo::vfs

#endif
