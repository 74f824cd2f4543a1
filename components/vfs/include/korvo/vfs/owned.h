// owned.h -- Owned<T>, OwnedSingleton<T>: VFS objects held by a std::unique_ptr whose deleter gives them back.
#ifndef KORVO_VFS_OWNED_H
#define KORVO_VFS_OWNED_H

#include <memory>

namespace korvo::vfs {

// Buffers from ReadFile and CreateBuffer, file systems, filters, caches,
// mappers and allocators are given back with their Destroy slot, never
// with delete. Holding one as Owned<T> gives it back on every way out of
// the scope; release() hands it on (to a cache that takes it, to a
// caller).
struct DestroyDeleter {
  template <class T>
  void operator()(T* object) const {
    object->Destroy();
  }
};

template <class T>
using Owned = std::unique_ptr<T, DestroyDeleter>;

// The file system manager is a singleton: Destroy (a release without
// force) leaves it alive, and only a forced release ends it.
struct ForcedReleaseDeleter {
  template <class T>
  void operator()(T* object) const {
    object->Release(1);
  }
};

template <class T>
using OwnedSingleton = std::unique_ptr<T, ForcedReleaseDeleter>;

}  // namespace korvo::vfs

#endif
