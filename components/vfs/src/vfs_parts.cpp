// vfs_parts.cpp -- a file system's allocator, mapper and cache, taken from its manager or made and given back.
#include "vfs_parts.h"

#include "buffer_cache.h"
#include "file_mapper.h"
#include "handle_allocator.h"

namespace korvo::vfs {

bool VfsParts::Acquire(IVfsFileSystemManager* owner, VfsSide side, IVfsErrorSink* sink) {
  if (owner) {
    allocator = owner->GetHandleAllocator();
    mapper = side == VfsSide::kPack ? owner->GetPackFileMapper() : owner->GetLocalFileMapper();
    cache = side == VfsSide::kPack ? owner->GetPackBufferCache() : owner->GetLocalBufferCache();
    owned = false;
    if (allocator && mapper && cache) return true;
  } else {
    allocator = CreateHandleAllocator(sink);
    mapper = allocator ? CreateFileMapper(sink) : nullptr;
    cache = mapper ? CreateBufferCache(allocator, mapper, 0, sink) : nullptr;
    owned = true;
    if (cache) return true;
  }
  Release();
  return false;
}

void VfsParts::Release() {
  if (owned) {
    if (cache) cache->Destroy();
    if (mapper) mapper->Destroy();
    if (allocator) allocator->Destroy();
  }
  *this = VfsParts();
}

}  // namespace korvo::vfs
