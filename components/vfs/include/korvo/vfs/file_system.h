// file_system.h -- IVfsFileSystem: the file system interface of the pack file system (259) and the local file system (258).
#ifndef KORVO_VFS_FILE_SYSTEM_H
#define KORVO_VFS_FILE_SYSTEM_H

#include <cstdint>

#include "korvo/component.h"
#include "korvo/vfs/buffer.h"
#include "korvo/vfs/filter.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

class IVfsFileSystemManager;

// OpenPack modes (and the manager's OpenRoot): how a root is opened for
// editing. Hosts built apart pass these numbers, so they never change.
constexpr int32_t kOpenReadOnly = 0;      // an existing root, read only
constexpr int32_t kOpenExisting = 1;      // an existing root, for writing
constexpr int32_t kOpenOrCreate = 2;      // opened when it exists, else created
constexpr int32_t kOpenCreateAlways = 3;  // created anew (emptied when it exists)

// GetAttributes answers.
constexpr int32_t kAttrDirectory = 0;
constexpr int32_t kAttrFile = 1;
constexpr int32_t kAttrAbsent = 2;  // or an unknown root

// LocatePath answers for entries of a pack: the platform's attribute bits
// of a read-only directory (0x10 | 0x01) and a read-only archived file
// (0x20 | 0x01). The local file system answers with a native entry's own
// bits. kLocateAbsent when nothing is found.
constexpr int32_t kLocateDirectory = 0x11;
constexpr int32_t kLocateFile = 0x21;
constexpr int32_t kLocateAbsent = -1;

// A file system serves two kinds of roots. Mounted roots are read-only:
// each of their files is registered by name in the file mapper and loaded
// whole into the buffer cache by OpenFile. Roots opened with OpenPack are
// edited in place: directories and files are created, written, read,
// deleted, copied and searched by their paths inside the root. Paths use
// backslashes (slashes are taken as backslashes); a directory path ends
// with a backslash. Every handle comes from the handle allocator;
// kInvalidHandle is none. Every operation fails before Init.
class IVfsFileSystem : public IComponent {
 public:
  static constexpr uint32_t kComponentIdPack = 259;
  static constexpr uint32_t kComponentIdLocal = 258;

  // OpenFile flag: the name is taken exactly as given, not normalised.
  static constexpr int32_t kOpenNameAsGiven = 0x8000;

  // Slot 8: with an owner manager, works with the manager's handle
  // allocator, mapper and cache (not owned); without one, obtains its own
  // through the factory. Then makes the default zlib filter. 1 on success.
  virtual int32_t KORVO_CALL Init(IVfsFileSystemManager* owner) = 0;
  // Slot 9: releases the component.
  virtual void KORVO_CALL Destroy() = 0;
  // Slots 10, 11: when the flag is clear, native paths and mapped names are
  // lower-cased (A-Z). Set initially.
  virtual void KORVO_CALL SetKeepCase(int32_t keep) = 0;
  virtual int32_t KORVO_CALL GetKeepCase() = 0;
  // Slot 12: mounts the root at path under prefix and maps every file as
  // prefix + its path. The handle, or kInvalidHandle; mounting the same
  // root under the same prefix again gives the first handle.
  virtual VfsHandle KORVO_CALL MountPack(const char* path, const char* prefix) = 0;
  // Slot 13: unmounts every mounted root. Names still mapped to them no
  // longer open.
  virtual void KORVO_CALL UnmountAll() = 0;
  // Slot 14: loads the file that the mapper gave as (root, value) into the
  // cache, or, when root is the cache's identifier, takes one more
  // reference on the cached file handle value. The file handle, or
  // kInvalidHandle. An empty file loads and reads as empty: a pack keeps
  // it as nothing stored, or as its filter's stream of nothing, and its
  // recorded size tells that from a failed load step. A filtered file with
  // nothing stored is damage and fails, as does any load step that gives
  // other than the recorded size.
  virtual VfsHandle KORVO_CALL LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) = 0;
  // Slot 15: looks the name up in the mapper and loads it; a file already
  // cached gives the same handle again, with one more reference.
  virtual VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) = 0;
  // Slot 16: the file's content; valid while the file is open.
  virtual IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) = 0;
  // Slot 17: drops one reference; 1 while the cache still holds one, else 0.
  virtual int32_t KORVO_CALL CloseFile(VfsHandle file) = 0;
  // Slot 18: the cache's limit in bytes; the number of files it dropped.
  virtual int32_t KORVO_CALL SetCacheLimit(int32_t limit) = 0;
  // Slot 19: opens a root for editing in one of the kOpen* modes. The
  // handle, or kInvalidHandle.
  virtual VfsHandle KORVO_CALL OpenPack(const char* path, int32_t mode) = 0;
  // Slot 20: stores (writable modes) and closes the root; its searches end.
  // 0 for an unknown handle. A pack whose entries have no data yet (empty
  // files, directories) keeps them.
  virtual int32_t KORVO_CALL ClosePack(VfsHandle root) = 0;
  // Slot 21: copies a file; a target that is a directory (or ends with a
  // backslash) receives the source's name. In a pack a directory is named
  // only with its backslash: a copy onto "d" where "d\" is a directory
  // fails ("create path d error"). 1 on success.
  virtual int32_t KORVO_CALL CopyFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                                      const char* target_path) = 0;
  // Slot 22: a new buffer with the file's decoded content, which the
  // caller destroys; null on failure.
  virtual IVfsBuffer* KORVO_CALL ReadFile(VfsHandle root, const char* path) = 0;
  // Slot 23: stores the buffer's bytes as the file (directories made on
  // the way), through the file's filter. The bytes stored, 0 on failure
  // (and for content that stores as nothing). A pack opened read-only
  // refuses ("root couldn't write") before its path is walked, so that no
  // entry appears in it that could never be stored. A pack checks the
  // file's existing block chain before it writes over it: a damaged chain
  // fails with nothing written.
  virtual int32_t KORVO_CALL WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) = 0;
  // Slots 24, 25: delete a file; a directory with all it holds ("" or "\"
  // empties the root). 1 on success. In a pack a directory is named only
  // with its trailing backslash and a file only without one: DeleteFile
  // of "d" and DeleteDir of "d" or "f.txt\" name nothing and give 0. Open
  // searches of the root go on: FindNext resumes after the current match,
  // skipping what was deleted.
  virtual int32_t KORVO_CALL DeleteFile(VfsHandle root, const char* path) = 0;
  virtual int32_t KORVO_CALL DeleteDir(VfsHandle root, const char* path) = 0;
  // Slot 26: kAttrDirectory (a pack knows a directory only by its path
  // ending in a backslash), kAttrFile, or kAttrAbsent.
  virtual int32_t KORVO_CALL GetAttributes(VfsHandle root, const char* path) = 0;
  // Slot 27: starts a search for files under the start directory ("" the
  // top); recursive searches take subdirectories breadth first. The
  // search handle positioned on the first file, or kInvalidHandle.
  virtual VfsHandle KORVO_CALL FindFirst(VfsHandle root, const char* start, int32_t recursive) = 0;
  // Slot 28: 1 when positioned on a next file, else 0.
  virtual int32_t KORVO_CALL FindNext(VfsHandle find) = 0;
  // Slot 29: ends the search; 0 for an unknown handle.
  virtual int32_t KORVO_CALL FindClose(VfsHandle find) = 0;
  // Slot 30: the searched root, kInvalidHandle for an unknown search.
  virtual VfsHandle KORVO_CALL GetFindPack(VfsHandle find) = 0;
  // Slots 31, 32: the current file's path in the root (start + relative
  // directory + name) and its name after the start; valid until the next
  // call on the search. Null for an unknown search.
  virtual const char* KORVO_CALL GetFindPath(VfsHandle find) = 0;
  virtual const char* KORVO_CALL GetFindRelativeName(VfsHandle find) = 0;
  // Slot 33: creates the directories and file the path names (a trailing
  // backslash: directories only). 1 created or found, 0, -1 unknown root.
  virtual int32_t KORVO_CALL CreatePath(VfsHandle root, const char* path) = 0;
  // Slot 34: the filter for files with the extension (no dot); a null
  // filter stores such files as they are; "" replaces the default filter;
  // "?fdt" compresses the descriptor tables of roots opened later. The
  // filter stays the caller's and must outlive its use. 1; 0 before Init,
  // which then keeps nothing of it (Init sets the default filter anew).
  virtual int32_t KORVO_CALL RegisterFilter(const char* extension, IRWFilter* filter) = 0;
  // Slot 35: the filter a path's content passes through, or null.
  virtual IRWFilter* KORVO_CALL GetFilter(const char* path) = 0;
  // Slots 36, 37: whether the mapper and the allocator are the component's own.
  virtual int32_t KORVO_CALL OwnsFileMapper() = 0;
  virtual int32_t KORVO_CALL OwnsHandleAllocator() = 0;
  // Slots 38, 39: infoA, infoB and the label of the head of a root held
  // open as a native file (a platform file handle). Reading copies at most
  // length - 1 characters; writing keeps the rest of an existing head (the
  // pack's free list and data end among it). 1 on success.
  virtual int32_t KORVO_CALL ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                          int32_t length) = 0;
  virtual int32_t KORVO_CALL WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b, const char* text) = 0;
  // Slot 40: kLocateDirectory, kLocateFile or kLocateAbsent; roots opened
  // with OpenPack are searched first, then mounted roots (whose paths are
  // taken after their prefix).
  virtual int32_t KORVO_CALL LocatePath(const char* path) = 0;

 protected:
  ~IVfsFileSystem() = default;
};

}  // namespace korvo::vfs

#endif
