// pack_file_system.h -- CVfsPackFileSystem (component 259): pack files mounted by name or opened for editing.
#ifndef KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_H
#define KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "korvo/pack/fdt_codec.h"
#include "korvo/pack/pack_file.h"
#include "korvo/pack/storage.h"
#include "korvo/vfs/buffer_cache.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/handle_allocator.h"
#include "vfs_parts.h"
#include "korvo/runtime/component_base.h"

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
  std::string full_path;  // native, for opening and messages
  std::string key;        // full path compared without case
  std::string prefix;     // mounted packs: where their names start, ending in a backslash or empty
  int32_t mode = kOpenReadOnly;  // packs open for editing: a kOpen* mode
};

// A search over a pack open for editing.
struct PackFind {
  VfsHandle root = kInvalidHandle;
  PackFdtRecord* next = nullptr;                                  // next entry of the current list
  std::deque<std::pair<const PackFdtRecord*, std::string>> queue;  // directories still to visit
  std::string start;     // "" or a directory path ending in a backslash
  std::string relative;  // directory of the current list, after start
  std::string path;      // current match: start + relative + name
  std::string name;      // current match after start
  bool recursive = false;
};

class CVfsPackFileSystem final
    : public TComponentBase<CVfsPackFileSystem, IVfsFileSystem, IVfsFileSystem::kComponentIdPack> {
 public:
  CVfsPackFileSystem() = default;
  ~CVfsPackFileSystem();

  int32_t KORVO_CALL Init(IVfsFileSystemManager* owner) override;
  void KORVO_CALL Destroy() override;
  void KORVO_CALL SetKeepCase(int32_t keep) override;
  int32_t KORVO_CALL GetKeepCase() override;
  VfsHandle KORVO_CALL MountPack(const char* path, const char* prefix) override;
  void KORVO_CALL UnmountAll() override;
  VfsHandle KORVO_CALL LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) override;
  VfsHandle KORVO_CALL OpenFile(const char* name, int32_t flags) override;
  IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle file) override;
  int32_t KORVO_CALL CloseFile(VfsHandle file) override;
  int32_t KORVO_CALL SetCacheLimit(int32_t limit) override;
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
  using Roots = std::map<VfsHandle, std::unique_ptr<PackRoot>>;

  // All under the lock.
  PackRoot* Writable(VfsHandle root);
  std::unique_ptr<PackRoot> OpenRoot(const std::string& full_path, PackAccess access, bool writable);
  bool SharingRefuses(const std::string& full_path, bool writable) const;
  bool RegisterNames(VfsHandle handle, PackRoot& root);
  void CloseRoot(VfsHandle handle, PackRoot& root);
  void EndSearchesOf(VfsHandle root);
  void UnmountLocked();
  bool Advance(PackFind& find);
  bool ReadContent(PackRoot& root, const PackFdtRecord& record, IRWFilter* filter, std::vector<uint8_t>* out);
  int32_t StoreContent(PackRoot& root, PackFdtRecord& record, const uint8_t* data, uint32_t size,
                       IRWFilter* filter);
  bool DeleteTree(PackRoot& root, PackFdtRecord* top);
  PackErrorSink PackSink() const;
  std::string NativeKey(const std::string& text) const;

  std::recursive_mutex lock_;
  IVfsFileSystemManager* owner_ = nullptr;
  VfsParts parts_;  // allocator, mapper and cache: the manager's, or owned
  IRWFilter* default_filter_ = nullptr;
  IRWFilter* own_filter_ = nullptr;  // the zlib filter made at Init
  std::map<std::string, IRWFilter*> filters_;
  bool initialised_ = false;
  bool keep_case_ = true;
  Roots mounted_;
  Roots writable_;
  std::map<VfsHandle, std::unique_ptr<PackFind>> finds_;
};

// A pack file system on its own (owner null: it obtains its own
// allocator, mapper and cache) or working with the manager's pack side.
// sink becomes the unit's sink.
// Null, reported, when the object cannot be made ("vfs inerface create
// error") or initialised ("vfs inerface init failed").
IVfsFileSystem* CreatePackFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
