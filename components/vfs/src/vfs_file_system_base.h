// vfs_file_system_base.h -- VfsFileSystemBase: what the pack and local file systems share; each adds only its storage.
//
// Both components implement IVfsFileSystem. This base holds the parts they
// work with (allocator, mapper, cache), the keep-case flag, the filters and
// the open searches, and implements every slot that does not touch the
// storage. A file system derives from it, names its rules, and provides:
//   bool OnInit();       under the lock, after the parts: what Init adds
//   void OnFinalize();   under the lock: closes its roots and mounts
// Searches are VfsSearch objects the file system makes in FindFirst and
// hands to StartSearch.
#ifndef KORVO_COMPONENTS_VFS_VFS_FILE_SYSTEM_BASE_H
#define KORVO_COMPONENTS_VFS_VFS_FILE_SYSTEM_BASE_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "korvo/runtime/component_base.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "vfs_error.h"
#include "vfs_filters.h"
#include "vfs_obtain.h"
#include "vfs_parts.h"
#include "vfs_paths.h"
#include "vfs_search.h"
#include "vfs_shield.h"

namespace korvo::vfs {

// Where the two file systems part ways outside their storage.
struct VfsFileSystemRules {
  VfsUnit unit;        // whose sink gets the messages
  const char* source;  // the source name the messages carry
  VfsSide side;        // the manager's mapper and cache it works with
  // A '?' extension registered for nothing ("?fdt") takes the default filter.
  bool reserved_extensions_use_default;
  // Reported when FindNext is given an unknown search; null: nothing.
  const char* unknown_search_message;
};

// The copy target a path names in a root of fs: a directory (which a pack
// knows only by its path ending in a backslash) receives the source's last
// component. "" when nothing is left of the path.
std::string ResolveCopyTarget(IVfsFileSystem& fs, VfsHandle target_root, const std::string& source,
                              const std::string& target);

template <class Derived, uint32_t kId>
class VfsFileSystemBase : public TComponentBase<Derived, IVfsFileSystem, kId> {
 public:
  int32_t KORVO_CALL Init(IVfsFileSystemManager* owner) override {
    auto guard = this->GuardCall("Init");
    return Shielded(0, [&]() -> int32_t {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (initialised_) return 0;
      // With a manager, its side: shared, not owned.
      if (!parts_.Acquire(owner, Derived::kRules.side, Sink())) {
        VFS_FAIL_IF(owner, Sink(), kMsgParamError, 0);
        return 0;
      }
      owner_ = owner;
      if (!self().OnInit()) {
        ComponentFinalize();
        return 0;
      }
      initialised_ = true;
      return 1;
    });
  }

  void KORVO_CALL Destroy() override { this->Release(0); }

  void KORVO_CALL ComponentFinalize() override {
    Shielded([&] {
      VfsParts parts;
      {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        self().OnFinalize();
        searches_.EndAll(parts_.allocator);
        filters_.Clear();
        std::swap(parts, parts_);
        owner_ = nullptr;
        initialised_ = false;
      }
      // Given back outside the lock.
      parts.Release();
    });
  }

  // Slots 10, 11. Read by every name operation without the lock.
  void KORVO_CALL SetKeepCase(int32_t keep) override {
    auto guard = this->GuardCall("SetKeepCase");
    keep_case_ = keep != 0;
  }
  int32_t KORVO_CALL GetKeepCase() override {
    auto guard = this->GuardCall("GetKeepCase");
    return keep_case_ ? 1 : 0;
  }

  // Slots 16 to 18: the files loaded by name live in the cache.
  IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) override {
    auto guard = this->GuardCall("GetFileBuffer");
    return initialised_ && file != kInvalidHandle ? parts_.cache->GetBuffer(file) : nullptr;
  }
  int32_t KORVO_CALL CloseFile(VfsHandle file) override {
    auto guard = this->GuardCall("CloseFile");
    return initialised_ && file != kInvalidHandle && parts_.cache->ReleaseRef(file) > 0 ? 1 : 0;
  }
  int32_t KORVO_CALL SetCacheLimit(int32_t limit) override {
    auto guard = this->GuardCall("SetCacheLimit");
    return initialised_ ? parts_.cache->SetLimit(limit) : 0;
  }

  // Slots 28 to 32: the searches FindFirst started.
  int32_t KORVO_CALL FindNext(VfsHandle find) override {
    auto guard = this->GuardCall("FindNext");
    return Shielded(0, [&]() -> int32_t {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      VfsSearch* search = searches_.Find(find);
      if (!search) {
        if (Derived::kRules.unknown_search_message) VFS_ERROR(Sink(), Derived::kRules.unknown_search_message);
        return 0;
      }
      return search->Advance() ? 1 : 0;
    });
  }
  int32_t KORVO_CALL FindClose(VfsHandle find) override {
    auto guard = this->GuardCall("FindClose");
    return Shielded(0, [&]() -> int32_t {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      return searches_.End(find, parts_.allocator) ? 1 : 0;
    });
  }
  VfsHandle KORVO_CALL GetFindPack(VfsHandle find) override {
    auto guard = this->GuardCall("GetFindPack");
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const VfsSearch* search = searches_.Find(find);
    return search ? search->root : kInvalidHandle;
  }
  const char* KORVO_CALL GetFindPath(VfsHandle find) override {
    auto guard = this->GuardCall("GetFindPath");
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const VfsSearch* search = searches_.Find(find);
    return search ? search->path.c_str() : nullptr;
  }
  const char* KORVO_CALL GetFindRelativeName(VfsHandle find) override {
    auto guard = this->GuardCall("GetFindRelativeName");
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const VfsSearch* search = searches_.Find(find);
    return search ? search->name.c_str() : nullptr;
  }

  // Slots 34, 35.
  int32_t KORVO_CALL RegisterFilter(const char* extension, IRWFilter* filter) override {
    auto guard = this->GuardCall("RegisterFilter");
    return Shielded(0, [&]() -> int32_t {
      VFS_FAIL_IF(!extension, Sink(), kMsgParamError, 0);
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (!initialised_) return 0;
      filters_.Register(extension, filter);
      return 1;
    });
  }
  IRWFilter* KORVO_CALL GetFilter(const char* path) override {
    auto guard = this->GuardCall("GetFilter");
    return Shielded(nullptr, [&]() -> IRWFilter* {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (!initialised_) return nullptr;
      return filters_.For(path, Derived::kRules.reserved_extensions_use_default);
    });
  }

  // Slots 36, 37.
  int32_t KORVO_CALL OwnsFileMapper() override {
    auto guard = this->GuardCall("OwnsFileMapper");
    return parts_.owned && parts_.mapper ? 1 : 0;
  }
  int32_t KORVO_CALL OwnsHandleAllocator() override {
    auto guard = this->GuardCall("OwnsHandleAllocator");
    return parts_.owned && parts_.allocator ? 1 : 0;
  }

 protected:
  VfsFileSystemBase() = default;
  ~VfsFileSystemBase() = default;

  // The unit's sink; the VFS_* macros in member functions report to it
  // under kVfsSource.
  static IVfsErrorSink* Sink() { return GetVfsErrorSink(Derived::kRules.unit); }

  // A name as the mapper and cache key it.
  std::string KeyOf(std::string text) const { return CaseKey(keep_case_, std::move(text)); }

  // A new handle for a root or a search; kInvalidHandle, reported, when
  // the allocator has none left.
  VfsHandle NewHandle() {
    const VfsHandle handle = parts_.allocator->AllocHandle();
    VFS_FAIL_IF(handle == kInvalidHandle, Sink(), kMsgMemoryNotEnough, kInvalidHandle);
    return handle;
  }

  // Under the lock. Positions the search on its first file and gives it a
  // handle; kInvalidHandle when there is no first file or no handle.
  VfsHandle StartSearch(std::unique_ptr<VfsSearch> search) {
    if (!search->Advance()) return kInvalidHandle;
    const VfsHandle handle = NewHandle();
    if (handle != kInvalidHandle) searches_.Add(handle, std::move(search));
    return handle;
  }
  // Under the lock: a root that closes or changes ends its searches.
  void EndSearchesOf(VfsHandle root) { searches_.EndOf(root, parts_.allocator); }
  // Under the lock: an entry of the root is about to be deleted; its
  // searches go on without it.
  void ForgetInSearches(VfsHandle root, const void* entry) { searches_.Forget(root, entry); }

  // Registering the default filter at Init; under the lock.
  void SetDefaultFilter(IRWFilter* filter) { filters_.Register("", filter); }

  // The name the VFS_* macros give as the source of this unit's messages.
  const char* const kVfsSource = Derived::kRules.source;

  std::recursive_mutex lock_;
  IVfsFileSystemManager* owner_ = nullptr;
  VfsParts parts_;  // allocator, mapper and cache: the manager's, or owned
  bool initialised_ = false;
  std::atomic<bool> keep_case_{true};

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  VfsFilters filters_;
  VfsSearches searches_;
};

// A file system on its own (owner null: it obtains its own allocator,
// mapper and cache) or working with the manager's side; sink becomes the
// unit's sink. Null, reported, when the object cannot be made ("vfs
// inerface create error") or initialised ("vfs inerface init failed").
template <class FileSystem>
IVfsFileSystem* CreateFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink) {
  const char* const kVfsSource = FileSystem::kRules.source;
  if (sink) SetVfsErrorSink(FileSystem::kRules.unit, sink);
  Owned<IVfsFileSystem> fs(static_cast<IVfsFileSystem*>(CreateOwnComponent(FileSystem::kComponentId)));
  VFS_FAIL_IF(!fs, sink, kMsgFileSystemCreate, nullptr);
  VFS_FAIL_IF(!fs->Init(owner), sink, kMsgFileSystemInit, nullptr);
  return fs.release();
}

}  // namespace korvo::vfs

#endif
