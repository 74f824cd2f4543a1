// local_file_system.h -- CVfsLocalFileSystem (component 258): native directories mounted by name or opened as roots.
#ifndef KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_H
#define KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_system.h"
#include "vfs_file_system_base.h"
#include "vfs_shield.h"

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
  std::string directory;         // full host path, ending in the host's separator
};

class CVfsLocalFileSystem final : public VfsFileSystemBase<CVfsLocalFileSystem, IVfsFileSystem::kComponentIdLocal> {
 public:
  // Local files pass through no filter: the ones registered are only kept.
  static constexpr VfsFileSystemRules kRules{VfsUnit::kLocalFileSystem, "components/vfs/localfs", VfsSide::kLocal,
                                             /*reserved_extensions_use_default=*/true,
                                             /*unknown_search_message=*/nullptr};

  CVfsLocalFileSystem() = default;
  ~CVfsLocalFileSystem();

  // Mounts a native directory under prefix; a new handle on every call.
  VfsHandle KORVO_CALL MountPack(const char* path, const char* prefix) override;
  void KORVO_CALL UnmountAll() override;
  VfsHandle KORVO_CALL LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) override;
  VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) override;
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
  int32_t KORVO_CALL CreatePath(VfsHandle root, const char* path) override;
  int32_t KORVO_CALL ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                  int32_t length) override;
  int32_t KORVO_CALL WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b, const char* text) override;
  int32_t KORVO_CALL LocatePath(const char* path) override;

 private:
  friend class VfsFileSystemBase<CVfsLocalFileSystem, IVfsFileSystem::kComponentIdLocal>;

  // The base's hooks, under the lock: nothing to add; every root and
  // mount forgotten.
  bool OnInit() { return true; }
  void OnFinalize();

  // A name as the caller gave it (its case kept, for the native path) and
  // as the cache and the prefixes know it.
  struct Name {
    std::string given;
    std::string key;
  };

  Name NameOf(const char* name, int32_t flags) const;
  // Whether a relative path stays inside the directory it is joined to;
  // refused (reported, last error KP_ERROR_BAD_NAME) when not.
  bool Inside(const std::string& relative) const;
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

  std::map<VfsHandle, LocalMount> mounts_;  // ascending handles: the order names are tried in
  std::map<VfsHandle, LocalRoot> roots_;
};

// CreateFileSystem<CVfsLocalFileSystem>.
IVfsFileSystem* CreateLocalFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
