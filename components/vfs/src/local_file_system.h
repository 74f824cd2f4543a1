// local_file_system.h -- CVfsLocalFileSystem (component 258): native directories mounted by name or opened as roots.
#ifndef KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_H
#define KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "korvo/platform/file.h"
#include "korvo/vfs/buffer_cache.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/handle_allocator.h"
#include "vfs_parts.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

// A directory mounted under a name prefix. Nothing is registered in the
// mapper at mount time: names are tried against the mounts when opened.
struct LocalMount {
  std::string directory;  // full host path, ending in the host's separator; its case is the disk's
  std::string prefix;     // "" or ending in a backslash; folded when mounted with keep-case clear
};

// A directory opened for editing; paths of its operations are relative to it.
struct LocalRoot {
  int32_t mode = kOpenReadOnly;  // a kOpen* mode
  std::string directory;  // full host path, ending in the host's separator
};

// A search of the files under a root's directory.
struct LocalFind {
  VfsHandle root = kInvalidHandle;
  std::string directory;  // the root's directory, kept for the search's whole life
  bool recursive = false;
  kp_find_t search = nullptr;     // the native search of the current directory
  bool opened = false;            // the current directory's search has been started
  std::deque<std::string> queue;  // directories still to visit, relative to start, ending in a backslash
  std::string start;              // "" or a directory path ending in a backslash
  std::string relative;           // directory being searched, after start
  std::string path;               // current match: start + relative + name
  std::string name;               // current match after start
};

class CVfsLocalFileSystem final
    : public TComponentBase<CVfsLocalFileSystem, IVfsFileSystem, IVfsFileSystem::kComponentIdLocal> {
 public:
  CVfsLocalFileSystem() = default;
  ~CVfsLocalFileSystem();

  int32_t KORVO_CALL Init(IVfsFileSystemManager* owner) override;
  void KORVO_CALL Destroy() override;
  void KORVO_CALL SetKeepCase(int32_t keep) override;
  int32_t KORVO_CALL GetKeepCase() override;
  // Mounts a native directory under prefix; a new handle on every call.
  VfsHandle KORVO_CALL MountPack(const char* path, const char* prefix) override;
  void KORVO_CALL UnmountAll() override;
  VfsHandle KORVO_CALL LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) override;
  VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) override;
  IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) override;
  int32_t KORVO_CALL CloseFile(VfsHandle file) override;
  int32_t KORVO_CALL SetCacheLimit(int32_t limit) override;
  // Opens a native directory as a root; the directory is not checked.
  VfsHandle KORVO_CALL OpenPack(const char* path, int32_t mode) override;
  int32_t KORVO_CALL ClosePack(VfsHandle root) override;
  int32_t KORVO_CALL CopyFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                              const char* target_path) override;
  IVfsBuffer* KORVO_CALL ReadFile(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) override;
  int32_t KORVO_CALL DeleteFile(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL DeleteDir(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL GetAttributes(VfsHandle root, const char* path) override;
  VfsHandle KORVO_CALL FindFirst(VfsHandle root, const char* start, int32_t recursive) override;
  int32_t KORVO_CALL FindNext(VfsHandle find) override;
  int32_t KORVO_CALL FindClose(VfsHandle find) override;
  VfsHandle KORVO_CALL GetFindPack(VfsHandle find) override;
  const char* KORVO_CALL GetFindPath(VfsHandle find) override;
  const char* KORVO_CALL GetFindRelativeName(VfsHandle find) override;
  int32_t KORVO_CALL CreatePath(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL RegisterFilter(const char* extension, IRWFilter* filter) override;
  IRWFilter* KORVO_CALL GetFilter(const char* path) override;
  int32_t KORVO_CALL OwnsFileMapper() override;
  int32_t KORVO_CALL OwnsHandleAllocator() override;
  int32_t KORVO_CALL ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                  int32_t length) override;
  int32_t KORVO_CALL WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b, const char* text) override;
  int32_t KORVO_CALL LocatePath(const char* path) override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  // A name as the caller gave it (its case kept, for the native path) and
  // as the cache and the prefixes know it.
  struct Name {
    std::string given;
    std::string key;
  };

  Name NameOf(const char* name, int32_t flags) const;
  std::string KeyOf(const std::string& text) const;
  // The native path of the name under the mount, or "" when the mount's
  // prefix does not begin it. Under the lock.
  std::string PathUnder(const LocalMount& mount, const Name& name) const;
  // The native paths the name may have: under the preferred mount first,
  // then under every other mount whose prefix begins it, in ascending
  // handle order. Takes the lock.
  std::vector<std::pair<VfsHandle, std::string>> Candidates(VfsHandle preferred, const Name& name);
  // Reads the file from the given mount, or else from the first mount that
  // holds it, into the cache. Not under the lock.
  VfsHandle LoadFromMounts(VfsHandle preferred, VfsValue value, const Name& name);
  // The root's directory and mode, false for an unknown root.
  bool RootOf(VfsHandle root, LocalRoot* out);
  // The native path of a root operation's path, "" for an unknown root.
  std::string RootPath(VfsHandle root, const char* path, int32_t* mode = nullptr);
  // Under the lock.
  bool Advance(LocalFind& find);
  void EndSearch(std::map<VfsHandle, std::unique_ptr<LocalFind>>::iterator it);
  void EndSearchesOf(VfsHandle root);

  std::recursive_mutex lock_;
  IVfsFileSystemManager* owner_ = nullptr;
  VfsParts parts_;  // allocator, mapper and cache: the manager's, or owned
  IRWFilter* default_filter_ = nullptr;
  std::map<std::string, IRWFilter*> filters_;
  bool initialised_ = false;
  std::atomic<bool> keep_case_{true};       // read by every name operation without the lock
  std::map<VfsHandle, LocalMount> mounts_;  // ascending handles: the order names are tried in
  std::map<VfsHandle, LocalRoot> roots_;
  std::map<VfsHandle, std::unique_ptr<LocalFind>> finds_;
};

// A local file system on its own (owner null: it obtains its own
// allocator, mapper and cache) or working with the manager's local side.
// sink becomes the unit's sink. Null, reported, when the object cannot be
// made ("vfs inerface create error") or initialised ("vfs inerface init
// failed").
IVfsFileSystem* CreateLocalFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
