// buffer_cache.cpp -- the buffer cache (257): reference-counted files under handles, dropped oldest first past the
// limit.
#include "buffer_cache.h"

#include <iterator>
#include <new>

#include "vfs_error.h"
#include "vfs_obtain.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/buffercache";

IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kBufferCache); }

}  // namespace

int32_t KORVO_CALL CVfsBufferCache::Init(IVfsHandleAllocator* allocator, IVfsFileMapper* mapper, int32_t limit) {
  auto guard = GuardCall("Init");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (initialised_ || !allocator || !mapper) return 0;
  VfsHandle id = allocator->AllocHandle();
  if (id == kInvalidHandle) return 0;
  allocator_ = allocator;
  mapper_ = mapper;
  id_ = id;
  limit_ = limit < 0 ? 0 : limit;
  initialised_ = true;
  return 1;
}

void KORVO_CALL CVfsBufferCache::Destroy() {
  auto guard = GuardCall("Destroy");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Release(0);  // the object goes when the guard closes, after the lock
}

int32_t KORVO_CALL CVfsBufferCache::Clear() {
  auto guard = GuardCall("Clear");
  Doomed doomed;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    while (!entries_.empty()) Drop(entries_.begin(), &doomed);
    recency_.clear();
    total_ = 0;
  }
  return 1;
}

int32_t KORVO_CALL CVfsBufferCache::SetLimit(int32_t limit) {
  auto guard = GuardCall("SetLimit");
  Doomed doomed;
  int32_t dropped;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    limit_ = limit < 0 ? 0 : limit;
    dropped = Trim(&doomed);
  }
  return dropped;
}

VfsHandle KORVO_CALL CVfsBufferCache::Insert(const char* name, VfsHandle owner, VfsValue value, IVfsBuffer* buffer) {
  auto guard = GuardCall("Insert");
  VFS_FAIL_IF(!name || !buffer || owner == kInvalidHandle, Sink(), kMsgParamError, kInvalidHandle);
  Doomed doomed;
  VfsHandle file = kInvalidHandle;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kInvalidHandle;
    if (owner == id_) {
      // The name was found in the mapper under this cache: value is the
      // file handle it already holds.
      auto it = entries_.find(static_cast<VfsHandle>(value));
      if (it != entries_.end()) recency_.splice(recency_.end(), recency_, it->second.recency);
      return kInvalidHandle;
    }
    file = allocator_->AllocHandle();
    if (file == kInvalidHandle) return kInvalidHandle;
    // Everything that can fail for want of memory comes before the name is
    // taken over, so that the mapper never names a file the cache lacks.
    Entries::iterator it;
    try {
      recency_.push_back(file);
      auto placed = entries_.emplace(file, CacheEntry{name, owner, value, buffer, 1, std::prev(recency_.end())});
      if (!placed.second) {
        // An allocator that hands out a handle twice: the file already
        // cached under it stays as it is.
        recency_.pop_back();
        return kInvalidHandle;
      }
      it = placed.first;
    } catch (const std::bad_alloc&) {
      if (!recency_.empty() && recency_.back() == file) recency_.pop_back();
      allocator_->FreeHandle(file);
      VFS_ERROR(Sink(), kMsgMemoryNotEnough);
      return kInvalidHandle;
    }
    if (!mapper_->AddMapping(name, id_, static_cast<VfsValue>(file))) {
      recency_.erase(it->second.recency);
      entries_.erase(it);
      allocator_->FreeHandle(file);
      return kInvalidHandle;
    }
    const int32_t size = buffer->GetSize();
    if (size > 0) total_ += size;
    Trim(&doomed);
  }
  return file;
}

IVfsBuffer* KORVO_CALL CVfsBufferCache::GetBuffer(VfsHandle file) {
  auto guard = GuardCall("GetBuffer");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = entries_.find(file);
  if (it == entries_.end()) return nullptr;
  recency_.splice(recency_.end(), recency_, it->second.recency);
  return it->second.buffer;
}

int32_t KORVO_CALL CVfsBufferCache::AddRef(VfsHandle file) {
  auto guard = GuardCall("AddRef");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = entries_.find(file);
  if (it == entries_.end()) return 0;
  return ++it->second.refs;
}

int32_t KORVO_CALL CVfsBufferCache::ReleaseRef(VfsHandle file) {
  auto guard = GuardCall("ReleaseRef");
  Doomed doomed;
  int32_t refs;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = entries_.find(file);
    if (it == entries_.end()) return 0;
    if (it->second.refs > 0) --it->second.refs;
    refs = it->second.refs;
    Trim(&doomed);
  }
  return refs;
}

VfsHandle KORVO_CALL CVfsBufferCache::GetId() {
  auto guard = GuardCall("GetId");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return id_;
}

void KORVO_CALL CVfsBufferCache::ComponentFinalize() {
  Clear();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (initialised_) allocator_->FreeHandle(id_);
  initialised_ = false;
  id_ = kInvalidHandle;
}

int32_t CVfsBufferCache::Trim(Doomed* doomed) {
  int32_t dropped = 0;
  auto at = recency_.begin();
  while (total_ > limit_ && at != recency_.end()) {
    auto it = entries_.find(*at);
    if (it == entries_.end()) {
      at = recency_.erase(at);
    } else if (it->second.refs > 0) {
      ++at;
    } else {
      ++at;  // Drop erases this position from the list
      Drop(it, doomed);
      ++dropped;
    }
  }
  return dropped;
}

void CVfsBufferCache::Drop(Entries::iterator it, Doomed* doomed) {
  CacheEntry& entry = it->second;
  // The name goes back only while it is still this file's: an owner that
  // registered it since (a pack mounted anew) keeps it.
  VfsValue mapped = 0;
  if (mapper_->FindMapping(entry.name.c_str(), &mapped) == id_ && mapped == static_cast<VfsValue>(it->first))
    mapper_->AddMapping(entry.name.c_str(), entry.owner, entry.value);
  // The holder may have resized the buffer since it came in: the size it
  // has now goes off the total, which never drops below 0.
  const int32_t size = entry.buffer->GetSize();
  if (size > 0) total_ -= size;
  if (total_ < 0) total_ = 0;
  Owned<IVfsBuffer> buffer(entry.buffer);
  try {
    doomed->push_back(std::move(buffer));
  } catch (const std::bad_alloc&) {
    // No room to put it off: it goes here, with the buffer's owner.
  }
  allocator_->FreeHandle(it->first);
  recency_.erase(entry.recency);
  entries_.erase(it);
}

IVfsBufferCache* CreateBufferCache(IVfsHandleAllocator* allocator, IVfsFileMapper* mapper, int32_t limit,
                                   IVfsErrorSink* sink) {
  if (sink) SetVfsErrorSink(VfsUnit::kBufferCache, sink);
  Owned<IVfsBufferCache> cache(ObtainVfs<IVfsBufferCache>());
  VFS_FAIL_IF(!cache, sink, kMsgBufferCacheCreate, nullptr);
  VFS_FAIL_IF(!cache->Init(allocator, mapper, limit), sink, kMsgBufferCacheInit, nullptr);
  return cache.release();
}

KORVO_COMPONENT_UNIT(kVfsBufferCacheUnit, IVfsBufferCache::kComponentId, NewComponent<CVfsBufferCache>)

}  // namespace korvo::vfs
