// pack_file_system.cpp -- the pack file system (259): mounting, loading into the cache, and editing packs in place.
#include "pack_file_system.h"

#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "buffer.h"
#include "korvo/base/ascii.h"
#include "korvo/platform/file.h"
#include "korvo/runtime/registry.h"
#include "pack_file_system_paths.h"
#include "korvo/pack/head_info.h"
#include "zlib_filter.h"

namespace korvo::vfs {
namespace {

using namespace packfs;

// A recorded decoded size a buffer can hold and, for zlib, its stream can
// reach; a host's filter answers for its own ratio.
bool PlausibleDecodedSize(IRWFilter* filter, uint32_t decoded, uint32_t stored) {
  if (decoded > INT32_MAX) return false;
  return filter->GetComponentID() != IRWFilter::kComponentIdZlib || ZlibCanDecodeTo(decoded, stored);
}

// A buffer holding size bytes copied from data; null when none can be had.
Owned<IVfsBuffer> BufferOf(const uint8_t* data, uint32_t size) {
  if (size > INT32_MAX) return nullptr;
  Owned<IVfsBuffer> buffer(CreateBuffer(static_cast<int32_t>(size), Sink()));
  if (buffer && size) std::memcpy(buffer->GetData(), data, size);
  return buffer;
}

Owned<IVfsBuffer> BufferOf(const std::vector<uint8_t>& bytes) {
  return BufferOf(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The one decoding of a file's stored bytes, for loading by name and for
// reading from a root: through its filter into a buffer of the recorded
// decoded size. Null on failure; an implausible decoded size is reported.
// An empty file stores as nothing at all, or as a filter's stream of
// nothing, and reads as empty: the recorded decoded size tells it from a
// failed step, which answers 0 as well. A filter always stores something
// (a step producing nothing has failed), so a filtered file with nothing
// stored is damage.
Owned<IVfsBuffer> Decode(IRWFilter* filter, const std::vector<uint8_t>& stored, uint32_t decoded) {
  if (!filter) return BufferOf(stored);
  if (stored.empty()) return nullptr;
  if (decoded == 0) return BufferOf(stored.data(), 0);
  VFS_FAIL_IF(!PlausibleDecodedSize(filter, decoded, static_cast<uint32_t>(stored.size())), Sink(), kMsgDecodedSize, nullptr);
  Owned<IVfsBuffer> in = BufferOf(stored);
  Owned<IVfsBuffer> content(in ? CreateBuffer(static_cast<int32_t>(decoded), Sink()) : nullptr);
  if (!content || filter->PostLoad(in.get(), content.get()) != static_cast<int32_t>(decoded)) return nullptr;
  return content;
}

}  // namespace

// ---- FDT codec over a filter ----

uint32_t FilterFdtCodec::EncodeBound(uint32_t size) const {
  const Owned<IVfsBuffer> probe(CreateBuffer(static_cast<int32_t>(size), Sink()));
  if (!probe) return 0;
  const int32_t bound = filter_->GetSaveBound(probe.get());
  return bound > 0 ? static_cast<uint32_t>(bound) : 0;
}

// Runs one direction of the filter (PreSave or PostLoad) from src into dst.
bool FilterFdtCodec::Transform(int32_t (KORVO_CALL IRWFilter::*step)(IVfsBuffer*, IVfsBuffer*), const uint8_t* src,
                               uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const {
  const Owned<IVfsBuffer> in = BufferOf(src, size);
  const Owned<IVfsBuffer> out(capacity <= INT32_MAX ? CreateBuffer(static_cast<int32_t>(capacity), Sink()) : nullptr);
  if (!in || !out) return false;
  const int32_t n = (filter_->*step)(in.get(), out.get());
  if (n <= 0 || static_cast<uint32_t>(n) > capacity) return false;
  std::memcpy(dst, out->GetData(), static_cast<size_t>(n));
  *produced = static_cast<uint32_t>(n);
  return true;
}

bool FilterFdtCodec::Encode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity,
                            uint32_t* produced) const {
  return Transform(&IRWFilter::PreSave, src, size, dst, capacity, produced);
}

bool FilterFdtCodec::Decode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity,
                            uint32_t* produced) const {
  return Transform(&IRWFilter::PostLoad, src, size, dst, capacity, produced);
}

// ---- life ----

CVfsPackFileSystem::~CVfsPackFileSystem() = default;

bool CVfsPackFileSystem::OnInit() {
  own_filter_.reset(CreateZlibFilter(Sink()));
  if (!own_filter_) return false;
  SetDefaultFilter(own_filter_.get());
  return true;
}

void CVfsPackFileSystem::OnFinalize() {
  UnmountLocked();
  for (auto& entry : writable_) {
    CloseRoot(entry.first, *entry.second);
    if (parts_.allocator) parts_.allocator->FreeHandle(entry.first);
  }
  writable_.clear();
  own_filter_.reset();
}

PackErrorSink CVfsPackFileSystem::PackSink() const {
  // The format and its arguments, as every message of the unit reaches
  // the sink.
  PackErrorSink errors;
  errors.report = [](void*, const char* format, const char* source, int line, const char* text) {
    if (IVfsErrorSink* sink = Sink()) sink->Report(format, source, line, text);
  };
  return errors;
}

// ---- roots ----

std::unique_ptr<PackRoot> CVfsPackFileSystem::OpenRoot(const std::string& full_path, PackAccess access,
                                                       bool writable) {
  auto root = std::make_unique<PackRoot>();
  root->key = AsciiLower(full_path);
  if (IRWFilter* fdt_filter = GetFilter(".?fdt")) root->codec = std::make_unique<FilterFdtCodec>(fdt_filter);
  PackOptions options;
  options.access = access;
  options.writable = writable;
  options.codec = root->codec.get();
  options.path = full_path;
  options.errors = PackSink();
  root->pack = std::make_unique<PackFile>(root->storage, std::move(options));
  return root;
}

void CVfsPackFileSystem::CloseRoot(VfsHandle handle, PackRoot& root) {
  EndSearchesOf(handle);
  // A pack whose head or FDT cannot be stored has been reported by the
  // format; its native file is closed all the same.
  if (root.mode != kOpenReadOnly && root.pack) root.pack->Store();
  root.storage.Close();
  root.pack.reset();
}

PackRoot* CVfsPackFileSystem::Writable(VfsHandle root) {
  auto it = writable_.find(root);
  return it == writable_.end() ? nullptr : it->second.get();
}

PackRoot* CVfsPackFileSystem::Deletable(VfsHandle root) {
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgRootNotFound, nullptr);
  VFS_FAIL_IF(pack->mode == kOpenReadOnly, Sink(), kMsgNoRightToDelete, nullptr);
  return pack;
}

bool CVfsPackFileSystem::RegisterNames(VfsHandle handle, PackRoot& root) {
  PackFdt& fdt = root.pack->fdt();
  std::unordered_map<const PackFdtRecord*, size_t> index;
  index.reserve(fdt.size());
  for (size_t i = 0; i < fdt.size(); ++i) index.emplace(fdt.at(i), i);
  // Breadth first: a directory's files in sibling order, its
  // subdirectories queued as met.
  std::deque<std::pair<const PackFdtRecord*, std::string>> pending;
  const PackFdtRecord* list = fdt.first();
  std::string relative;
  for (;;) {
    for (const PackFdtRecord* r = list; r; r = r->next) {
      if (r->IsDirectory()) {
        if (r->child) pending.emplace_back(r, relative + r->name + "\\");
      } else if (r->IsFile()) {
        const std::string name = KeyOf(root.prefix + relative + r->name);
        // No path can name a file this deep: it is not mapped rather than
        // failing the whole mount.
        if (name.size() > kVfsMaxPath) continue;
        if (!parts_.mapper->AddMapping(name.c_str(), handle, static_cast<VfsValue>(index[r]))) return false;
      }
    }
    if (pending.empty()) return true;
    list = pending.front().first->child;
    relative = std::move(pending.front().second);
    pending.pop_front();
  }
}

VfsHandle KORVO_CALL CVfsPackFileSystem::MountPack(const char* path, const char* prefix) {
  auto guard = GuardCall("MountPack");
  VFS_FAIL_IF(!path || !prefix, Sink(), kMsgParamError, kInvalidHandle);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!initialised_) return kInvalidHandle;
  char full[kVfsMaxPath + 1];
  const std::string given = NormalisePath(path);
  VFS_FAIL_IF_F(given.empty() || !kp_full_path(given.c_str(), full, sizeof full), Sink(), kInvalidHandle, kFmtNotExist,
                given.c_str());
  const std::string full_path = KeyOf(full);
  const std::string mount_prefix = KeyOf(AsDirectory(NormalisePath(prefix)));

  const uint32_t attributes = kp_file_attributes(full);
  VFS_FAIL_IF_F(attributes == KP_FILE_ATTR_INVALID, Sink(), kInvalidHandle, kFmtNotExist, full_path.c_str());
  VFS_FAIL_IF_F(attributes & KP_FILE_ATTR_DIRECTORY, Sink(), kInvalidHandle, kFmtNotAFile, full_path.c_str());
  const std::string key = AsciiLower(full_path);
  for (auto& entry : mounted_) {
    if (entry.second->key == key && EqualNoCase(entry.second->prefix, mount_prefix)) {
      VFS_ERROR_F(Sink(), kFmtMountedTwice, full_path.c_str());
      return entry.first;
    }
  }
  std::unique_ptr<PackRoot> root = OpenRoot(full, PackAccess::kMounted, false);
  root->prefix = mount_prefix;
  VFS_FAIL_IF_F(!root->storage.Open(full, PackFileMode::kRead), Sink(), kInvalidHandle,
                kFmtFileOpen, full_path.c_str());
  if (!root->pack->Open()) return kInvalidHandle;
  const VfsHandle handle = parts_.allocator->AllocHandle();
  if (handle == kInvalidHandle) return kInvalidHandle;
  PackRoot& stored = *root;
  mounted_[handle] = std::move(root);
  if (!RegisterNames(handle, stored)) {
    // Names already registered are recognised as stale from now on.
    stored.storage.Close();
    mounted_.erase(handle);
    parts_.allocator->FreeHandle(handle);
    return kInvalidHandle;
  }
  return handle;
}

void KORVO_CALL CVfsPackFileSystem::UnmountAll() {
  auto guard = GuardCall("UnmountAll");
  UnmountLocked();
}

void CVfsPackFileSystem::UnmountLocked() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto& entry : mounted_) {
    entry.second->storage.Close();
    if (parts_.allocator) parts_.allocator->FreeHandle(entry.first);
  }
  mounted_.clear();
}

// ---- loading mounted files ----

VfsHandle KORVO_CALL CVfsPackFileSystem::LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) {
  auto guard = GuardCall("LoadFile");
  (void)flags;
  VFS_FAIL_IF(!name || root == kInvalidHandle, Sink(), kMsgParamError, kInvalidHandle);
  if (!initialised_) return kInvalidHandle;
  if (root == parts_.cache->GetId()) {
    const VfsHandle file = static_cast<VfsHandle>(value);
    return parts_.cache->AddRef(file) > 0 ? file : kInvalidHandle;
  }
  std::vector<uint8_t> stored;
  uint32_t decoded_size = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = mounted_.find(root);
    // The mapper keeps the names of unmounted packs, and a handle may have
    // been given to another mount since: the record must be a file of this
    // mount whose name is the one asked for.
    const PackRoot* mount = it == mounted_.end() ? nullptr : it->second.get();
    const PackFdtRecord* record = nullptr;
    if (mount && value < mount->pack->fdt().size()) {
      record = mount->pack->fdt().at(static_cast<size_t>(value));
      if (!record->IsFile() || !EqualNoCase(KeyOf(mount->prefix + record->Path()), name)) record = nullptr;
    }
    VFS_FAIL_IF_F(!record, Sink(), kInvalidHandle, kFmtHrootMissing, name);
    if (!it->second->pack->ReadData(*record, &stored)) return kInvalidHandle;
    decoded_size = record->fixed.decodedSize;
  }
  IRWFilter* filter = GetFilter(name);
  Owned<IVfsBuffer> content = Decode(filter, stored, decoded_size);
  if (!content) {
    VFS_FAIL_IF(!filter || decoded_size == 0 || stored.empty(), Sink(), kMsgCreateBuffer, kInvalidHandle);
    return kInvalidHandle;
  }
  const VfsHandle file = parts_.cache->Insert(name, root, value, content.get());
  if (file != kInvalidHandle) content.release();  // the cache's now
  return file;
}

VfsHandle KORVO_CALL CVfsPackFileSystem::OpenFile(const char* name, int32_t flags) {
  auto guard = GuardCall("OpenFile");
  VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
  if (!initialised_) return kInvalidHandle;
  const std::string key =
      KeyOf((flags & kOpenNameAsGiven) ? std::string(name) : WithoutLeadingBackslashes(NormalisePath(name)));
  VfsValue value = 0;
  const VfsHandle owner = parts_.mapper->FindMapping(key.c_str(), &value);
  if (owner == kInvalidHandle) return kInvalidHandle;
  return LoadFile(owner, key.c_str(), value, flags);
}

// ---- packs open for editing ----

VfsHandle KORVO_CALL CVfsPackFileSystem::OpenPack(const char* path, int32_t mode) {
  auto guard = GuardCall("OpenPack");
  VFS_FAIL_IF(!path || mode < kOpenReadOnly || mode > kOpenCreateAlways, Sink(), kMsgParamError, kInvalidHandle);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!initialised_) return kInvalidHandle;
  const std::string given = NormalisePath(path);
  char full[kVfsMaxPath + 1];
  VFS_FAIL_IF_F(given.empty() || !kp_full_path(given.c_str(), full, sizeof full), Sink(), kInvalidHandle,
                mode == kOpenReadOnly ? kFmtOpenMissing : kFmtRootWriteOpen, given.c_str());
  const std::string shown = KeyOf(full);
  const uint32_t attributes = kp_file_attributes(full);
  const bool exists = attributes != KP_FILE_ATTR_INVALID;
  VFS_FAIL_IF_F(!exists && (mode == kOpenReadOnly || mode == kOpenExisting), Sink(), kInvalidHandle,
                mode == kOpenReadOnly ? kFmtOpenMissing : kFmtWriteOpenMissing, shown.c_str());
  const bool fresh = mode == kOpenCreateAlways || (mode == kOpenOrCreate && !exists);
  std::unique_ptr<PackRoot> root = OpenRoot(full, PackAccess::kWritable, mode != kOpenReadOnly);
  root->mode = mode;
  const PackFileMode how = mode == kOpenReadOnly ? PackFileMode::kRead : fresh ? PackFileMode::kCreate : PackFileMode::kReadWrite;
  VFS_FAIL_IF_F(!root->storage.Open(full, how), Sink(), kInvalidHandle,
                mode == kOpenReadOnly ? kFmtOpenFailed : mode == kOpenExisting ? kFmtFileWriteOpen : kFmtRootWriteOpen,
                shown.c_str());
  if (fresh) {
    VFS_FAIL_IF_F(!root->pack->Create(), Sink(), kInvalidHandle, kFmtWriteHeads, shown.c_str());
  } else if (!root->pack->Open()) {
    return kInvalidHandle;
  }
  const VfsHandle handle = NewHandle();
  if (handle != kInvalidHandle) writable_[handle] = std::move(root);
  return handle;
}

int32_t KORVO_CALL CVfsPackFileSystem::ClosePack(VfsHandle root) {
  auto guard = GuardCall("ClosePack");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = writable_.find(root);
  if (it == writable_.end()) return 0;
  CloseRoot(root, *it->second);
  writable_.erase(it);
  parts_.allocator->FreeHandle(root);
  return 1;
}

Owned<IVfsBuffer> CVfsPackFileSystem::ReadContent(PackRoot& root, const PackFdtRecord& record, IRWFilter* filter) {
  std::vector<uint8_t> stored;
  if (!root.pack->ReadData(record, &stored)) return nullptr;
  return Decode(filter, stored, record.fixed.decodedSize);
}

int32_t CVfsPackFileSystem::StoreContent(PackRoot& root, PackFdtRecord& record, const uint8_t* data, uint32_t size,
                                         IRWFilter* filter) {
  if (!filter) return root.pack->WriteData(record, data, size) ? static_cast<int32_t>(record.fixed.storedSize) : 0;
  const Owned<IVfsBuffer> in = BufferOf(data, size);
  if (!in) return 0;
  const int32_t bound = filter->GetSaveBound(in.get());
  const Owned<IVfsBuffer> out(bound > 0 ? CreateBuffer(bound, Sink()) : nullptr);
  const int32_t produced = out ? filter->PreSave(in.get(), out.get()) : 0;
  if (produced <= 0 || !root.pack->WriteData(record, out->GetData(), static_cast<uint32_t>(produced))) return 0;
  record.fixed.decodedSize = size;
  record.fixed.storedSize = static_cast<uint32_t>(produced);
  return produced;
}

IVfsBuffer* KORVO_CALL CVfsPackFileSystem::ReadFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("ReadFile");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, nullptr);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgHrootNotFound, nullptr);
  const std::string name = NormalisePath(path);
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, false);
  VFS_FAIL_IF_F(!record || !record->IsFile(), Sink(), nullptr, kFmtFileNotFound, name.c_str());
  IRWFilter* filter = GetFilter(record->name.c_str());
  Owned<IVfsBuffer> content = ReadContent(*pack, *record, filter);
  VFS_FAIL_IF(!content && (!filter || record->fixed.decodedSize == 0 || record->fixed.storedSize == 0), Sink(),
              kMsgMemoryNotEnough, nullptr);
  return content.release();  // the caller's
}

int32_t KORVO_CALL CVfsPackFileSystem::WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) {
  auto guard = GuardCall("WriteFile");
  VFS_FAIL_IF(!path || !content || content->GetSize() < 0, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgInvalidRoot, 0);
  // Refused before the walk, which would add entries a read-only pack
  // cannot keep.
  VFS_FAIL_IF(pack->mode == kOpenReadOnly, Sink(), kMsgRootCannotWrite, 0);
  const std::string name = NormalisePath(path);
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, true);
  VFS_FAIL_IF_F(!record || !record->IsFile(), Sink(), 0, kFmtCreatePath, name.c_str());
  return StoreContent(*pack, *record, content->GetData(), static_cast<uint32_t>(content->GetSize()),
                      GetFilter(record->name.c_str()));
}

int32_t KORVO_CALL CVfsPackFileSystem::CreatePath(VfsHandle root, const char* path) {
  auto guard = GuardCall("CreatePath");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgRootNotFound, -1);
  if (pack->mode == kOpenReadOnly) return 0;
  return WalkPackPath(pack->pack->fdt(), NormalisePath(path), true) ? 1 : 0;
}

int32_t KORVO_CALL CVfsPackFileSystem::GetAttributes(VfsHandle root, const char* path) {
  auto guard = GuardCall("GetAttributes");
  if (!path) return kAttrAbsent;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  if (!pack) return kAttrAbsent;
  const PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), NormalisePath(path), false);
  return !record ? kAttrAbsent : record->IsDirectory() ? kAttrDirectory : kAttrFile;
}

bool CVfsPackFileSystem::RemoveRecord(VfsHandle handle, PackRoot& root, PackFdtRecord* record) {
  // Open searches of the pack may hold the record: they move past it first.
  ForgetInSearches(handle, record);
  VFS_FAIL_IF(!root.pack->fdt().Remove(record), Sink(), kMsgFreeFdt, false);
  return true;
}

bool CVfsPackFileSystem::DeleteTree(VfsHandle handle, PackRoot& root, PackFdtRecord* top) {
  // The entries below top list by list: top's own, then each directory's
  // in the order the directories were met, top itself last. The chains
  // are freed in that order, which fixes the free list (last freed first)
  // and so where later writes land.
  std::vector<PackFdtRecord*> order;
  for (PackFdtRecord* r = top ? top->child : root.pack->fdt().first(); r; r = r->next) order.push_back(r);
  for (size_t i = 0; i < order.size(); ++i)
    for (PackFdtRecord* r = order[i]->IsDirectory() ? order[i]->child : nullptr; r; r = r->next) order.push_back(r);
  if (top) order.push_back(top);
  bool ok = true;
  for (PackFdtRecord* record : order)
    if (record->fixed.firstBlock != 0 && !root.pack->FreeData(*record)) ok = false;
  // The records below top go in the reverse order, so that every directory
  // is empty when its turn comes, and top last; the table they leave does
  // not depend on it.
  if (top) order.pop_back();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (!RemoveRecord(handle, root, *it)) return false;
  return (!top || RemoveRecord(handle, root, top)) && ok;
}

int32_t KORVO_CALL CVfsPackFileSystem::DeleteFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteFile");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Deletable(root);
  if (!pack) return 0;
  const std::string name = NormalisePath(path);
  // A directory is found only through a path ending in a backslash, so
  // "d" names no file here even when "d\" is a directory.
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, false);
  VFS_FAIL_IF(!record, Sink(), kMsgDeleteFileMissing, 0);
  VFS_FAIL_IF(record->IsDirectory(), Sink(), kMsgTargetIsDir, 0);
  return DeleteTree(root, *pack, record) ? 1 : 0;
}

int32_t KORVO_CALL CVfsPackFileSystem::DeleteDir(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteDir");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Deletable(root);
  if (!pack) return 0;
  const std::string name = NormalisePath(path);
  PackFdtRecord* record = nullptr;
  // "" or backslashes alone: the whole pack. Otherwise the path is taken as
  // given: a directory only with its trailing backslash.
  if (name.find_first_not_of('\\') != std::string::npos) {
    record = WalkPackPath(pack->pack->fdt(), name, false);
    VFS_FAIL_IF(!record, Sink(), kMsgDeleteDirMissing, 0);
    VFS_FAIL_IF(!record->IsDirectory(), Sink(), kMsgTargetIsFile, 0);
  }
  return DeleteTree(root, *pack, record) ? 1 : 0;
}

int32_t KORVO_CALL CVfsPackFileSystem::CopyFile(VfsHandle source_root, const char* source_path,
                                                VfsHandle target_root, const char* target_path) {
  auto guard = GuardCall("CopyFile");
  VFS_FAIL_IF(!source_path || !target_path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* source = Writable(source_root);
  VFS_FAIL_IF(!source, Sink(), kMsgInvalidSource, 0);
  PackRoot* target = Writable(target_root);
  VFS_FAIL_IF(!target, Sink(), kMsgInvalidTarget, 0);
  const std::string from = NormalisePath(source_path);
  const std::string to = ResolveCopyTarget(*this, target_root, from, NormalisePath(target_path));
  PackFdtRecord* record = WalkPackPath(source->pack->fdt(), from, false);
  VFS_FAIL_IF_F(!record || !record->IsFile(), Sink(), 0, kFmtCopyNotFound, from.c_str());
  IRWFilter* from_filter = GetFilter(from.c_str());
  IRWFilter* to_filter = GetFilter(to.c_str());
  const PackFdtFixed sizes = record->fixed;
  // One filter both sides: the stored bytes move as they are.
  const bool as_stored = from_filter == to_filter;
  std::vector<uint8_t> stored;
  Owned<IVfsBuffer> decoded;
  const bool read = as_stored ? source->pack->ReadData(*record, &stored)
                              : (decoded = ReadContent(*source, *record, from_filter)) != nullptr;
  VFS_FAIL_IF(!read, Sink(), kMsgReadFile, 0);
  VFS_FAIL_IF(target->mode == kOpenReadOnly, Sink(), kMsgRootCannotWrite, 0);
  PackFdtRecord* copy = WalkPackPath(target->pack->fdt(), to, true);
  VFS_FAIL_IF_F(!copy || !copy->IsFile(), Sink(), 0, kFmtCopyCreatePath, to.c_str());
  bool ok;
  if (as_stored) {
    ok = target->pack->WriteData(*copy, stored.data(), static_cast<uint32_t>(stored.size()));
    copy->fixed.decodedSize = sizes.decodedSize;
    copy->fixed.storedSize = sizes.storedSize;
  } else {
    const auto size = static_cast<uint32_t>(decoded->GetSize());
    ok = StoreContent(*target, *copy, decoded->GetData(), size, to_filter) > 0 || (size == 0 && !to_filter);
  }
  VFS_FAIL_IF(!ok, Sink(), kMsgWriteFile, 0);
  return 1;
}

// ---- head info, lookup ----

int32_t KORVO_CALL CVfsPackFileSystem::ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                                    int32_t length) {
  auto guard = GuardCall("ReadHeadInfo");
  if (!initialised_) return 0;
  VFS_FAIL_IF(file == KP_INVALID_FILE || !info_a || !info_b || length < 0, Sink(), kMsgParamError, 0);
  BorrowedFilePackStorage storage(static_cast<kp_file_t>(file));
  return PackReadHeadInfo(storage, info_a, info_b, text, static_cast<uint32_t>(length)) ? 1 : 0;
}

int32_t KORVO_CALL CVfsPackFileSystem::WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b,
                                                     const char* text) {
  auto guard = GuardCall("WriteHeadInfo");
  if (!initialised_) return 0;
  VFS_FAIL_IF(file == KP_INVALID_FILE, Sink(), kMsgParamError, 0);
  BorrowedFilePackStorage storage(static_cast<kp_file_t>(file));
  return PackWriteHeadInfo(storage, info_a, info_b, text) ? 1 : 0;  // it flushes the head itself
}

int32_t KORVO_CALL CVfsPackFileSystem::LocatePath(const char* path) {
  auto guard = GuardCall("LocatePath");
  if (!path) return kLocateAbsent;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::string name = NormalisePath(path);
  auto attributes = [](const PackFdtRecord* r) { return r->IsDirectory() ? kLocateDirectory : kLocateFile; };
  for (auto& entry : writable_)
    if (const PackFdtRecord* r = WalkPackPath(entry.second->pack->fdt(), name, false)) return attributes(r);
  for (auto& entry : mounted_) {
    const std::string& prefix = entry.second->prefix;
    if (!EqualNoCase(std::string_view(name).substr(0, prefix.size()), prefix)) continue;
    if (const PackFdtRecord* r = WalkPackPath(entry.second->pack->fdt(), name.substr(prefix.size()), false))
      return attributes(r);
  }
  return kLocateAbsent;
}

// ---- creation ----

IVfsFileSystem* CreatePackFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink) {
  return CreateFileSystem<CVfsPackFileSystem>(owner, sink);
}

KORVO_COMPONENT_UNIT(kVfsPackFileSystemUnit, IVfsFileSystem::kComponentIdPack, NewComponent<CVfsPackFileSystem>)

}  // namespace korvo::vfs
