// ref_cache.cpp -- cached component access and tracked memory.
#include "korvo/runtime/ref_cache.h"

#include <cstring>

#include "korvo/memory_allocator.h"
#include "korvo/runtime/registry.h"

namespace korvo {

// On a hit, returns the cached pointer's component. On a miss, opens a new TKorvoPtr and caches it
// only if it succeeded, so a failing ID is tried again on the next call.
bool ComponentRefCache::GetCached(uint32_t component_id, const char* registry_path, IComponent** out) {
  auto it = cached_.find(component_id);
  if (it != cached_.end()) {
    *out = it->second->Get();
    return true;
  }
  auto ptr = std::make_unique<TKorvoPtr>(registry_path, component_id);
  if (!*ptr) {
    *out = nullptr;
    return false;
  }
  *out = ptr->Get();
  cached_.emplace(component_id, std::move(ptr));
  return true;
}

// Gets the allocator through the cache, using the library's registry path, then allocates and
// clears the block when zero_fill is set. Returns 1 with *out set; otherwise returns 0 and leaves
// *out untouched.
int32_t ComponentRefCache::TrackedAlloc(void** out, uint32_t size, bool zero_fill, uint32_t creator_tag) {
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  IMemoryAllocator* allocator = nullptr;
  if (!Get(&allocator, path)) return 0;
  void* block = allocator->Alloc(creator_tag, size);
  if (!block) return 0;
  if (zero_fill) std::memset(block, 0, size);
  *out = block;
  return 1;
}

int32_t ComponentRefCache::TrackedFree(void* block) {
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  IMemoryAllocator* allocator = nullptr;
  if (!Get(&allocator, path)) return 0;
  return allocator->Free(block);
}

void ComponentRefCache::ReleaseCached() {
  // Moved out first: a component given back may reach this cache again.
  auto cached = std::move(cached_);
  // Cleared explicitly because the standard does not promise that a moved-from map is empty.
  cached_.clear();
  cached.clear();
}

}  // namespace korvo
