// file_system_manager.h -- CFileSystemManager (component 260): mounts, opens by name and forwards to the owning file system.
#ifndef KORVO_COMPONENTS_VFS_FILE_SYSTEM_MANAGER_H
#define KORVO_COMPONENTS_VFS_FILE_SYSTEM_MANAGER_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

class CFileSystemManager final
    : public TComponentBase<CFileSystemManager, IVfsFileSystemManager, IVfsFileSystemManager::kComponentId> {
 public:
  // A singleton: a release without force leaves it alive.
  CFileSystemManager() : TComponentBase(1) {}

  int32_t KORVO_CALL Init() override;
  void KORVO_CALL Destroy() override;
  int32_t KORVO_CALL RegisterFileSystem(IVfsFileSystem* fs, const char* extension) override;
  int32_t KORVO_CALL UnregisterFileSystem(IVfsFileSystem* fs) override;
  int32_t KORVO_CALL ReleaseFileSystems() override;
  IVfsFileSystem* KORVO_CALL GetFileSystem(const char* extension) override;
  IVfsFileSystem* KORVO_CALL GetHandleFileSystem(VfsHandle handle) override;
  IVfsFileSystem* KORVO_CALL GetLocalFileSystem() override { return local_fs_.get(); }
  IVfsHandleAllocator* KORVO_CALL GetHandleAllocator() override { return allocator_.get(); }
  IVfsFileMapper* KORVO_CALL GetPackFileMapper() override { return pack_mapper_.get(); }
  IVfsFileMapper* KORVO_CALL GetLocalFileMapper() override { return local_mapper_.get(); }
  IVfsBufferCache* KORVO_CALL GetPackBufferCache() override { return pack_cache_.get(); }
  IVfsBufferCache* KORVO_CALL GetLocalBufferCache() override { return local_cache_.get(); }
  void KORVO_CALL SetKeepCase(int32_t keep) override;
  int32_t KORVO_CALL GetKeepCase() override { return keep_case_.load(); }
  VfsHandle KORVO_CALL Mount(const char* path, const char* prefix) override;
  void KORVO_CALL UnmountAll() override;
  IVfsFileSystem* KORVO_CALL FindHandleFileSystem(VfsHandle handle) override;
  VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) override;
  IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) override;
  int32_t KORVO_CALL CloseFile(VfsHandle file) override;
  int32_t KORVO_CALL SetCacheLimits(int32_t local_limit, int32_t pack_limit) override;
  void KORVO_CALL SetPackFirst(int32_t flag) override { pack_first_.store(flag ? 1 : 0); }
  VfsHandle KORVO_CALL OpenRoot(const char* path, int32_t mode) override;
  int32_t KORVO_CALL CloseRoot(VfsHandle root) override;
  int32_t KORVO_CALL CopyFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                              const char* target_path) override;
  int32_t KORVO_CALL MoveFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                              const char* target_path) override;
  IVfsBuffer* KORVO_CALL ReadFile(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) override;
  int32_t KORVO_CALL DeleteFile(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL DeleteDir(VfsHandle root, const char* path) override;
  VfsHandle KORVO_CALL FindFirst(VfsHandle root, const char* path, int32_t recursive) override;
  int32_t KORVO_CALL FindNext(VfsHandle find) override;
  int32_t KORVO_CALL FindClose(VfsHandle find) override;
  VfsHandle KORVO_CALL GetFindRoot(VfsHandle find) override;
  const char* KORVO_CALL GetFindPath(VfsHandle find) override;
  const char* KORVO_CALL GetFindRelativeName(VfsHandle find) override;
  const char* KORVO_CALL NextPackMappedName() override;
  int32_t KORVO_CALL ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                  int32_t length) override;
  int32_t KORVO_CALL WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b, const char* text) override;
  void KORVO_CALL ComponentFinalize() override;
  int32_t KORVO_CALL Locate(const char* path) override;

 private:
  // Takes the lock: the slot of the file system that owns the handle,
  // called with args; none when no file system owns it.
  template <class Result, class... Params, class... Args>
  Result Forward(VfsHandle handle, Result none, Result (KORVO_CALL IVfsFileSystem::*slot)(Params...), Args... args) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* fs = Owner(handle);
    return fs ? (fs->*slot)(args...) : none;
  }

  // All under the lock.
  IVfsFileSystem* Owner(VfsHandle handle) const;
  IVfsFileSystem* ForExtensionOf(const std::string& path) const;
  VfsHandle PackPass(const std::string& key);
  VfsHandle LocalPass(const std::string& name, const std::string& key, int32_t flags);
  void Forget(IVfsFileSystem* fs);
  void ReleaseParts();
  // Whether a copy within fs (not the local file system, which compares
  // the native paths itself) would land on its own source: the same root,
  // and the same names as packs compare them. Two handles are never one
  // pack: a pack open for writing is not shared, so a second handle on it
  // cannot be had while the first is open.
  bool CopiesOntoItself(IVfsFileSystem* fs, VfsHandle source_root, const std::string& source_path,
                        VfsHandle target_root, const std::string& target_path);
  int32_t CopyAcross(IVfsFileSystem* source_fs, VfsHandle source_root, const std::string& source_path,
                     IVfsFileSystem* target_fs, VfsHandle target_root, const std::string& target_path);

  // Handed over with its registration: one the manager made itself
  // leaves its holder.
  Owned<IVfsFileSystem> TakeOver(IVfsFileSystem* fs);

  std::recursive_mutex lock_;
  // The parts Init makes, given back in the reverse order by ReleaseParts.
  Owned<IVfsHandleAllocator> allocator_;
  Owned<IVfsFileMapper> pack_mapper_;
  Owned<IVfsFileMapper> local_mapper_;
  Owned<IVfsBufferCache> local_cache_;
  Owned<IVfsBufferCache> pack_cache_;
  Owned<IVfsFileSystem> local_fs_;
  Owned<IVfsFileSystem> pack_fs_;  // the one Init made
  std::map<std::string, IVfsFileSystem*> extensions_;  // lower-cased, without the dot
  std::vector<IVfsFileSystem*> file_systems_;          // each registered once
  std::unordered_map<VfsHandle, IVfsFileSystem*> owners_;
  std::set<VfsHandle> mounts_;
  std::atomic<int32_t> keep_case_{1};
  std::atomic<int32_t> pack_first_{0};
  bool initialised_ = false;
};

// The manager with sink as its error sink, initialised. Null (reported)
// when it cannot be made or initialised.
IVfsFileSystemManager* CreateFileSystemManager(IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
