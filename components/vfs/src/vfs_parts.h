// vfs_parts.h -- the handle allocator, file mapper and buffer cache a file system works with: its manager's or its own.
#ifndef KORVO_COMPONENTS_VFS_VFS_PARTS_H
#define KORVO_COMPONENTS_VFS_VFS_PARTS_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include "korvo/vfs/buffer_cache.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/handle_allocator.h"
#include "korvo/vfs/owned.h"

namespace korvo::vfs {

// Which of the manager's two mapper-and-cache pairs a file system takes.
enum class VfsSide { kPack, kLocal };

struct VfsParts {
  IVfsHandleAllocator* allocator = nullptr;
  IVfsFileMapper* mapper = nullptr;
  IVfsBufferCache* cache = nullptr;
  bool owned = false;  // made by the file system itself, so given back by it
  // The parts a file system made itself; declared so that the cache goes
  // first (it returns its identifier to the allocator).
  Owned<IVfsHandleAllocator> own_allocator;
  Owned<IVfsFileMapper> own_mapper;
  Owned<IVfsBufferCache> own_cache;

  // With an owner, the manager's allocator and the side's mapper and cache
  // (not owned); without, new ones through the factory (owned; sink gets
  // their creation errors). False, holding nothing, when a part is missing:
  // an owner's missing part is for the caller to report.
  bool Acquire(IVfsFileSystemManager* owner, VfsSide side, IVfsErrorSink* sink);
  // Gives owned parts back (the cache first: it returns its identifier to
  // the allocator) and forgets every part.
  void Release();
};

}  // namespace korvo::vfs

#endif
