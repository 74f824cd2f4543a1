// vfs_search.cpp -- a file system's open searches: added, found, ended one by one, by root or all at once.
#include "vfs_search.h"

#include <utility>

namespace korvo::vfs {

// A handle already present has its search replaced by the new one.
void VfsSearches::Add(VfsHandle handle, std::unique_ptr<VfsSearch> search) { searches_[handle] = std::move(search); }

VfsSearch* VfsSearches::Find(VfsHandle handle) const {
  auto it = searches_.find(handle);
  return it == searches_.end() ? nullptr : it->second.get();
}

// The search is destroyed before its handle goes back, so the handle is not in use while the entry
// still exists.
bool VfsSearches::End(VfsHandle handle, IVfsHandleAllocator* allocator) {
  auto it = searches_.find(handle);
  if (it == searches_.end()) return false;
  searches_.erase(it);
  if (allocator) allocator->FreeHandle(handle);
  return true;
}

void VfsSearches::EndOf(VfsHandle root, IVfsHandleAllocator* allocator) {
  // erase returns the next iterator, which keeps the walk valid while entries are removed.
  for (auto it = searches_.begin(); it != searches_.end();) {
    if (it->second->root != root) {
      ++it;
      continue;
    }
    if (allocator) allocator->FreeHandle(it->first);
    it = searches_.erase(it);
  }
}

// Searches over other roots never see the entry.
void VfsSearches::Forget(VfsHandle root, const void* entry) {
  for (const auto& search : searches_)
    if (search.second->root == root) search.second->Forget(entry);
}

// With a null allocator the searches are still dropped, but no handle is freed.
void VfsSearches::EndAll(IVfsHandleAllocator* allocator) {
  if (allocator)
    for (const auto& entry : searches_) allocator->FreeHandle(entry.first);
  searches_.clear();
}

}  // namespace korvo::vfs
