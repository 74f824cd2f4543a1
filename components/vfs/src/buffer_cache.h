// buffer_cache.h -- CVfsBufferCache (component 257) and the creation function the VFS uses.
#ifndef KORVO_COMPONENTS_VFS_BUFFER_CACHE_H
#define KORVO_COMPONENTS_VFS_BUFFER_CACHE_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "korvo/vfs/buffer_cache.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/owned.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

class CVfsBufferCache final : public TComponentBase<CVfsBufferCache, IVfsBufferCache, IVfsBufferCache::kComponentId> {
 public:
  int32_t KORVO_CALL Init(IVfsHandleAllocator* allocator, IVfsFileMapper* mapper, int32_t limit) override;
  void KORVO_CALL Destroy() override;
  int32_t KORVO_CALL Clear() override;
  int32_t KORVO_CALL SetLimit(int32_t limit) override;
  VfsHandle KORVO_CALL Insert(const char* name, VfsHandle owner, VfsValue value, IVfsBuffer* buffer) override;
  IVfsBuffer* KORVO_CALL GetBuffer(VfsHandle file) override;
  int32_t KORVO_CALL AddRef(VfsHandle file) override;
  int32_t KORVO_CALL ReleaseRef(VfsHandle file) override;
  VfsHandle KORVO_CALL GetId() override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  struct CacheEntry {
    std::string name;
    VfsHandle owner;  // the registration the name goes back to
    VfsValue value;
    IVfsBuffer* buffer;
    int32_t refs;
    std::list<VfsHandle>::iterator recency;
  };
  using Entries = std::map<VfsHandle, CacheEntry>;

  // Both under the lock. Dropped buffers are collected rather than
  // destroyed there: a buffer's release reaches the library lock, which
  // must not be taken while this cache's lock is held. The caller declares
  // the list before it takes the lock, so that the buffers go after.
  using Doomed = std::vector<Owned<IVfsBuffer>>;
  int32_t Trim(Doomed* doomed);
  void Drop(Entries::iterator it, Doomed* doomed);

  std::recursive_mutex lock_;  // Destroy holds it while finalization clears
  IVfsHandleAllocator* allocator_ = nullptr;
  IVfsFileMapper* mapper_ = nullptr;
  VfsHandle id_ = kInvalidHandle;
  int32_t limit_ = 0;
  int64_t total_ = 0;
  Entries entries_;
  std::list<VfsHandle> recency_;  // least recently used first
  bool initialised_ = false;
};

// A buffer cache through the factory, initialised over allocator and
// mapper with limit, owned by the caller (Destroy). Null, reported to sink,
// when none comes back ("buffercache interface create error") or Init
// fails ("buffercache interface init failed"). A non-null sink becomes the
// unit's sink.
IVfsBufferCache* CreateBufferCache(IVfsHandleAllocator* allocator, IVfsFileMapper* mapper, int32_t limit,
                                   IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
