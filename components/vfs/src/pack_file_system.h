// pack_file_system.h -- CVfsPackFileSystem (component 259): pack files mounted by name or opened for editing.
#ifndef KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_H
#define KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"
#include "korvo/pack/fdt_codec.h"
#include "korvo/pack/pack_file.h"
#include "pack_file_system_messages.h"
#include "korvo/pack/storage.h"
#include "vfs_file_system_base.h"

namespace korvo::vfs {

// The "?fdt" filter as the pack format's FDT codec.
class FilterFdtCodec final : public PackFdtCodec {
 public:
  explicit FilterFdtCodec(IRWFilter* filter) : filter_(filter) {}
  uint32_t EncodeBound(uint32_t size) const override;
  bool Encode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override;
  bool Decode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override;

 private:
  bool Transform(int32_t (KORVO_CALL IRWFilter::*step)(IVfsBuffer*, IVfsBuffer*), const uint8_t* src, uint32_t size,
                 uint8_t* dst, uint32_t capacity, uint32_t* produced) const;

  IRWFilter* filter_;
};

// One pack, mounted or open for editing: the native file, its head and FDT.
struct PackRoot {
  FilePackStorage storage;
  std::unique_ptr<FilterFdtCodec> codec;
  std::unique_ptr<PackFile> pack;
  std::string key;                // full path compared without case
  std::string prefix;             // mounted packs: where their names start, ending in a backslash or empty
  int32_t mode = kOpenReadOnly;  // packs open for editing: a kOpen* mode
  bool fresh = false;       // a new pack not yet in place of the file it replaces: published at close
  bool poisoned = false;    // changes were lost past taking back: nothing more is stored
  bool held = false;        // changes held back, not yet committed
  bool held_adds = false;   // among them, changes that add or replace content
};

class CVfsPackFileSystem final : public VfsFileSystemBase<CVfsPackFileSystem, IVfsFileSystem::kComponentIdPack> {
 public:
  static constexpr VfsFileSystemRules kRules{VfsUnit::kPackFileSystem, packfs::kVfsSource, VfsSide::kPack,
                                             /*reserved_extensions_use_default=*/false, packfs::kMsgFindUnknown};

  CVfsPackFileSystem() = default;
  ~CVfsPackFileSystem();

  // CommitHeldAdds under the lock, for CommitHeldPackChanges.
  bool CommitHeld();

  VfsHandle KORVO_CALL MountPack(const char* path, const char* prefix) override;
  void KORVO_CALL UnmountAll() override;
  VfsHandle KORVO_CALL LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) override;
  VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) override;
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
  friend class VfsFileSystemBase<CVfsPackFileSystem, IVfsFileSystem::kComponentIdPack>;
  using Roots = std::map<VfsHandle, std::unique_ptr<PackRoot>>;

  // The base's hooks, under the lock: the zlib filter as the default; every
  // pack closed.
  bool OnInit();
  void OnFinalize();

  // All under the lock.
  // The pack open for editing under the handle, or null. Deletable also
  // reports an unknown root and one opened read only.
  PackRoot* Writable(VfsHandle root);
  PackRoot* Deletable(VfsHandle root);
  std::unique_ptr<PackRoot> OpenRoot(const std::string& full_path, PackAccess access, bool writable);
  bool RegisterNames(VfsHandle handle, PackRoot& root);
  // Closes the pack; false when a new pack could not be stored and put in
  // place, or a change had failed past undoing.
  bool CloseRoot(VfsHandle handle, PackRoot& root);
  void UnmountLocked();
  // A file's content as its filter decodes it, in a new buffer; null on
  // failure (an implausible decoded size is reported).
  Owned<IVfsBuffer> ReadContent(PackRoot& root, const PackFdtRecord& record, IRWFilter* filter);
  // Stores size bytes through the filter as the record's content; *stored
  // receives the size stored. False on failure.
  bool StoreContent(PackRoot& root, PackFdtRecord& record, const uint8_t* data, uint32_t size, IRWFilter* filter,
                    int32_t* stored);
  // Drops the record from the table after the pack's open searches let go
  // of it; "free fdt error" when it cannot be.
  bool RemoveRecord(VfsHandle handle, PackRoot& root, PackFdtRecord* record);
  // Frees the chains of top and everything below it (null: the whole pack)
  // and drops their records; the open searches of the pack go on.
  bool DeleteTree(VfsHandle handle, PackRoot& root, PackFdtRecord* top);
  // DeleteTree as one change, after the file system's held additions are
  // committed; ok when it stands.
  bool DeleteEntry(VfsHandle handle, PackRoot& root, PackFdtRecord* top, const std::string& name);
  PackErrorSink PackSink() const;
  // Changes to an editable pack are held back in memory and made durable
  // together (CommitRoot): at close, before anything of the file system is
  // deleted (so that a move never loses its file), and whenever the held
  // bytes pass a limit. A process that dies in between leaves the pack as
  // the last commit left it. Each change is whole or taken back:
  // BeginChange marks where it starts; EndChange keeps it, or takes it
  // back when it failed, and then leaves the cause as the thread's last
  // error and a line on the debugger output. adds: the change adds or
  // replaces content. ok when the change stands.
  void BeginChange(VfsHandle handle, PackRoot& root);
  // Starts a call: no cause of an earlier one stays. Blame notes why the
  // call is failing, when the storage met no reason of the host's.
  void StartCall(PackStorage* storage);
  void Blame(int cause);
  // Why the call under way failed: the storage's host reason, else the
  // blamed one, else damage in the pack.
  int CallCause(const PackStorage& storage) const;
  bool EndChange(VfsHandle handle, PackRoot& root, bool ok, bool adds, const char* action, const std::string& name);
  // Makes the changes held back for the root durable; on failure they are
  // lost, the pack keeps what its last commit stored, and the cause is
  // reported.
  bool CommitRoot(VfsHandle handle, PackRoot& root);
  // Commits every editable pack holding back added content; false when
  // one fails.
  bool CommitHeldAdds();
  // An interface method's answer when its body threw: the change under way
  // is taken back, and the last error says why (out of memory, mostly).
  void RecoverFromException() noexcept;
  template <class T>
  T Recovered(T failure) noexcept {
    RecoverFromException();
    return failure;
  }

  Owned<IRWFilter> own_filter_;  // the zlib filter made at Init
  int cause_ = 0;                // why the call under way is failing, 0 when not known
  PackRoot* changing_ = nullptr;  // the pack whose change is under way, between BeginChange and EndChange
  VfsHandle changing_handle_ = kInvalidHandle;
  Roots mounted_;
  Roots writable_;
};

// CreateFileSystem<CVfsPackFileSystem>.
IVfsFileSystem* CreatePackFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink);

// Makes durable now what a pack file system holds back of added content,
// so that a move from another file system deletes its source only once
// the file is safe in the pack. True for any other file system, and when
// there was nothing to commit.
bool CommitHeldPackChanges(IVfsFileSystem* fs);

}  // namespace korvo::vfs

#endif
