// vfs_search.h -- VfsSearch, one search over a root's files, and VfsSearches, a file system's open searches by handle.
#ifndef KORVO_COMPONENTS_VFS_VFS_SEARCH_H
#define KORVO_COMPONENTS_VFS_VFS_SEARCH_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <map>
#include <memory>
#include <string>

#include "korvo/vfs/handle_allocator.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

// A search positioned on its current file. Each file system derives the
// walk of its storage; what the search answers is the same for all.
class VfsSearch {
 public:
  virtual ~VfsSearch() = default;
  // Moves to the next file (the first one on the first call): true when
  // positioned on one, false at the end, and false on every call after.
  virtual bool Advance() = 0;
  // An entry of the root's storage is about to go (a delete while the
  // search is open): a search that holds it lets go of it and resumes
  // after it. Searches that hold no entries of their storage ignore it.
  virtual void Forget(const void* entry) { (void)entry; }

  VfsHandle root = kInvalidHandle;
  bool recursive = false;  // subdirectories too, breadth first
  std::string start;       // "" or a directory path ending in a backslash
  std::string relative;    // directory being searched, after start
  std::string path;        // current match: start + relative + name
  std::string name;        // current match after start

 protected:
  // Positions the search on the file called leaf in the current directory.
  void Found(const std::string& leaf) {
    name = relative + leaf;
    path = start + name;
  }
};

// Not locked: the file system's lock covers it. Every handle goes back to
// the allocator it came from when its search ends.
class VfsSearches {
 public:
  void Add(VfsHandle handle, std::unique_ptr<VfsSearch> search);
  // Null for an unknown handle.
  VfsSearch* Find(VfsHandle handle) const;
  // False for an unknown handle.
  bool End(VfsHandle handle, IVfsHandleAllocator* allocator);
  // Every search over the root: a root that closes or changes under them.
  void EndOf(VfsHandle root, IVfsHandleAllocator* allocator);
  // Every search over the root lets go of entry, which is about to go.
  void Forget(VfsHandle root, const void* entry);
  void EndAll(IVfsHandleAllocator* allocator);

 private:
  std::map<VfsHandle, std::unique_ptr<VfsSearch>> searches_;
};

}  // namespace korvo::vfs

#endif
