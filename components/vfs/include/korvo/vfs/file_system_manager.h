// file_system_manager.h -- IVfsFileSystemManager (component 260): the virtual file system as the host sees it.
#ifndef KORVO_VFS_FILE_SYSTEM_MANAGER_H
#define KORVO_VFS_FILE_SYSTEM_MANAGER_H

#include <cstdint>

#include "korvo/component.h"
#include "korvo/vfs/buffer.h"
#include "korvo/vfs/buffer_cache.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/handle_allocator.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

// Mounts packs and native directories under name prefixes, opens files by
// name from them into two buffer caches, opens packs and directories as
// roots for editing and forwards every root, file and search operation to
// the file system that owns the handle. Every handle comes from one handle
// allocator, so a handle names exactly one mount, root, file or search.
//
// Names and paths take backslashes or slashes. Packs are the files whose
// extension is registered ("vfs", the pack file system, after Init); every
// directory belongs to the local file system.
//
// The manager's lock is taken before the file systems', caches', mappers'
// and the allocator's. A singleton through the registry: the host calls
// Init.
class IVfsFileSystemManager : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 260;
  // The extension under which the pack file system is registered.
  static constexpr const char* kPackExtension = "vfs";

  // Slot 8: builds the allocator, both mappers and caches and both file
  // systems; 1 on success or when already initialised, 0 (everything built
  // so far released) on failure.
  virtual int32_t KORVO_CALL Init() = 0;
  // Slot 9: releases the component (without force).
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 10: the file system opens and mounts files with the extension (no
  // dot), replacing an earlier registration of it. 1.
  virtual int32_t KORVO_CALL RegisterFileSystem(IVfsFileSystem* fs, const char* extension) = 0;
  // Slot 11: removes every extension naming fs. It still receives keep-case
  // and unmount-all calls, so it must outlive the manager. 1.
  virtual int32_t KORVO_CALL UnregisterFileSystem(IVfsFileSystem* fs) = 0;
  // Slot 12: destroys the file system of every extension and forgets the
  // extensions. 1.
  virtual int32_t KORVO_CALL ReleaseFileSystems() = 0;
  // Slot 13: the file system registered for the extension, or null.
  virtual IVfsFileSystem* KORVO_CALL GetFileSystem(const char* extension) = 0;
  // Slot 14: the file system owning the handle, or null.
  virtual IVfsFileSystem* KORVO_CALL GetHandleFileSystem(VfsHandle handle) = 0;
  // Slots 15 to 20: the parts the manager owns (null before Init).
  virtual IVfsFileSystem* KORVO_CALL GetLocalFileSystem() = 0;
  virtual IVfsHandleAllocator* KORVO_CALL GetHandleAllocator() = 0;
  virtual IVfsFileMapper* KORVO_CALL GetPackFileMapper() = 0;
  virtual IVfsFileMapper* KORVO_CALL GetLocalFileMapper() = 0;
  virtual IVfsBufferCache* KORVO_CALL GetPackBufferCache() = 0;
  virtual IVfsBufferCache* KORVO_CALL GetLocalBufferCache() = 0;
  // Slots 21, 22: when clear, virtual names (and the native paths the file
  // systems keep) are lower-cased. Set initially; passed to every file
  // system.
  virtual void KORVO_CALL SetKeepCase(int32_t keep) = 0;
  virtual int32_t KORVO_CALL GetKeepCase() = 0;
  // Slot 23: mounts a native directory, or a file of a registered
  // extension, under prefix ("" for none). A new mount handle, or
  // kInvalidHandle. Each call with both arguments sends the debugger output
  // "[VFS_TRACE]mount sucess" or "[VFS_TRACE]mount fails", with no line break.
  virtual VfsHandle KORVO_CALL Mount(const char* path, const char* prefix) = 0;
  // Slot 24: every file system unmounts everything.
  virtual void KORVO_CALL UnmountAll() = 0;
  // Slot 25: as slot 14.
  virtual IVfsFileSystem* KORVO_CALL FindHandleFileSystem(VfsHandle handle) = 0;
  // Slot 26: opens a file by name: the native file under a mounted
  // directory first and then a mounted pack's, or the other way round with
  // pack-first set. A file still cached gives the same handle again, with
  // one more reference. The file handle, or kInvalidHandle.
  virtual VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) = 0;
  // Slot 27: the open file's content, or null.
  virtual IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) = 0;
  // Slot 28: drops one reference: 1 while the file is still referenced,
  // else 0 (also for an unknown handle, reported "file handle not exist").
  virtual int32_t KORVO_CALL CloseFile(VfsHandle file) = 0;
  // Slot 29: the cache limits in bytes. 1.
  virtual int32_t KORVO_CALL SetCacheLimits(int32_t local_limit, int32_t pack_limit) = 0;
  // Slot 30: whether OpenFile tries the packs first.
  virtual void KORVO_CALL SetPackFirst(int32_t flag) = 0;
  // Slot 31: opens a directory or a pack for editing (the kOpen* modes of
  // the file systems' OpenPack). kOpenOrCreate and kOpenCreateAlways
  // create what is missing: a missing path with a registered extension
  // becomes a new file of that kind, any other a directory. The root handle, or kInvalidHandle.
  virtual VfsHandle KORVO_CALL OpenRoot(const char* path, int32_t mode) = 0;
  // Slot 32: closes the root. 1, or 0 for an unknown handle or a failure.
  virtual int32_t KORVO_CALL CloseRoot(VfsHandle root) = 0;
  // Slots 33, 34: copy or move a file, between roots of one file system or
  // of two; a target that is a directory receives the source's name. 1 on
  // success.
  virtual int32_t KORVO_CALL CopyFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                                      const char* target_path) = 0;
  virtual int32_t KORVO_CALL MoveFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                                      const char* target_path) = 0;
  // Slots 35 to 38: as the owning file system's ReadFile (a new buffer the
  // caller destroys), WriteFile, DeleteFile and DeleteDir.
  virtual IVfsBuffer* KORVO_CALL ReadFile(VfsHandle root, const char* path) = 0;
  virtual int32_t KORVO_CALL WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) = 0;
  virtual int32_t KORVO_CALL DeleteFile(VfsHandle root, const char* path) = 0;
  virtual int32_t KORVO_CALL DeleteDir(VfsHandle root, const char* path) = 0;
  // Slots 39 to 44: a search of the files under a root's directory,
  // subdirectories breadth first when recursive, as the owning file
  // system's.
  virtual VfsHandle KORVO_CALL FindFirst(VfsHandle root, const char* path, int32_t recursive) = 0;
  virtual int32_t KORVO_CALL FindNext(VfsHandle find) = 0;
  virtual int32_t KORVO_CALL FindClose(VfsHandle find) = 0;
  virtual VfsHandle KORVO_CALL GetFindRoot(VfsHandle find) = 0;
  virtual const char* KORVO_CALL GetFindPath(VfsHandle find) = 0;
  virtual const char* KORVO_CALL GetFindRelativeName(VfsHandle find) = 0;
  // Slot 45: the next name of the pack mapper's listing, null at the end.
  virtual const char* KORVO_CALL NextPackMappedName() = 0;
  // Slots 46, 47: a pack's head information, as the pack file system's.
  virtual int32_t KORVO_CALL ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                          int32_t length) = 0;
  virtual int32_t KORVO_CALL WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b, const char* text) = 0;
  // Slots 48, 49: declared here so that Locate follows them; the component
  // base implements them.
  virtual void KORVO_CALL ComponentFinalize() = 0;
  virtual void KORVO_CALL GetRegistryPath(const char* path, char* out, int32_t size) = 0;
  // Slot 50: the attribute bits of a mapped name (kLocateDirectory a pack
  // directory, kLocateFile a pack file, a native file's own bits), or
  // kLocateAbsent.
  virtual int32_t KORVO_CALL Locate(const char* path) = 0;

 protected:
  ~IVfsFileSystemManager() = default;
};

}  // namespace korvo::vfs

#endif
