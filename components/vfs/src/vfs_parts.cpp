// vfs_parts.cpp -- a file system's allocator, mapper and cache, taken from its manager or made and given back.
#include "vfs_parts.h"

#include "buffer_cache.h"
#include "file_mapper.h"
#include "handle_allocator.h"

namespace korvo::vfs {

// With an owner, only the manager's parts are borrowed; without one, the file system builds its
// own chain. Either way the result is all three parts or, through Release, none.
bool VfsParts::Acquire(IVfsFileSystemManager* owner, VfsSide side, IVfsErrorSink* sink) {
  if (owner) {
    allocator = owner->GetHandleAllocator();
    // kPack takes the manager's pack mapper and cache; any other side takes the local pair.
    mapper = side == VfsSide::kPack ? owner->GetPackFileMapper() : owner->GetLocalFileMapper();
    cache = side == VfsSide::kPack ? owner->GetPackBufferCache() : owner->GetLocalBufferCache();
    owned = false;
    // If one part is missing, control falls through to Release, so the caller is left holding
    // nothing even when the others were found.
    if (allocator && mapper && cache) return true;
  } else {
    own_allocator.reset(CreateHandleAllocator(sink));
    // Each part is made only if the one before it exists, so a non-null cache means all three were
    // made.
    own_mapper.reset(own_allocator ? CreateFileMapper(sink) : nullptr);
    own_cache.reset(own_mapper ? CreateBufferCache(own_allocator.get(), own_mapper.get(), 0, sink) : nullptr);
    allocator = own_allocator.get();
    mapper = own_mapper.get();
    cache = own_cache.get();
    owned = true;
    if (cache) return true;
  }
  Release();
  return false;
}

void VfsParts::Release() {
  // The cache goes before the allocator it returns its identifier to; the mapper goes next.
  own_cache.reset();
  own_mapper.reset();
  own_allocator.reset();
  *this = VfsParts();
}

}  // namespace korvo::vfs
