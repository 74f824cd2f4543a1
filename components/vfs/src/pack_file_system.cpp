// pack_file_system.cpp -- the pack file system (259): mounting, loading into the cache, and editing packs in place.
#include "pack_file_system.h"

#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "buffer.h"
#include "korvo/base/ascii.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/error.h"
#include "korvo/platform/file.h"
#include "korvo/runtime/registry.h"
#include "pack_file_system_paths.h"
#include "korvo/pack/head_info.h"
#include "vfs_shield.h"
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
// *cause tells a buffer that could not be had (out of memory) from damage.
Owned<IVfsBuffer> Decode(IRWFilter* filter, const std::vector<uint8_t>& stored, uint32_t decoded, int* cause) {
  *cause = KP_ERROR_NO_MEMORY;
  if (!filter) return BufferOf(stored);
  *cause = KP_ERROR_DAMAGED;
  if (stored.empty()) return nullptr;
  if (decoded == 0) return BufferOf(stored.data(), 0);
  VFS_FAIL_IF(!PlausibleDecodedSize(filter, decoded, static_cast<uint32_t>(stored.size())), Sink(), kMsgDecodedSize, nullptr);
  Owned<IVfsBuffer> in = BufferOf(stored);
  Owned<IVfsBuffer> content(in ? CreateBuffer(static_cast<int32_t>(decoded), Sink()) : nullptr);
  if (!content) {
    *cause = KP_ERROR_NO_MEMORY;
    return nullptr;
  }
  if (filter->PostLoad(in.get(), content.get()) != static_cast<int32_t>(decoded)) return nullptr;
  return content;
}

// Why a step of a pack failed: the host's reason when its storage met
// one, else the reason the caller knows.
int CauseOf(const PackStorage& storage, int otherwise = KP_ERROR_DAMAGED) {
  return storage.error() != 0 ? storage.error() : otherwise;
}

// Leaves cause as the thread's last error, for the caller to tell, and a
// line on the debugger output naming what failed and why.
void ReportFailure(const char* action, const std::string& name, const std::string& pack, int cause) {
  char line[1024];
  snprintf(line, sizeof line, "VFS: cannot %s %s%s%s: %s\n", action, name.c_str(), pack.empty() ? "" : " in ",
           pack.c_str(), kp_error_cause(cause));
  kp_debug_output(line);
  kp_set_last_error(cause);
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
    // A new pack its caller never closed is given up: it replaces nothing,
    // as when its writer dies. Changes to existing packs are stored.
    if (entry.second->fresh) entry.second->poisoned = true;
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

bool CVfsPackFileSystem::CloseRoot(VfsHandle handle, PackRoot& root) {
  EndSearchesOf(handle);
  // Changes held back are made durable; a new pack gets its head and
  // table and takes the place of the file.
  bool stored = !root.poisoned;
  if (stored && root.mode != kOpenReadOnly && root.pack) {
    root.storage.ClearError();
    stored = root.fresh ? root.pack->Store() && root.storage.Publish() : !root.held || root.pack->Commit();
    if (!stored) ReportFailure("store", root.pack->options().path, "", CauseOf(root.storage));
  }
  // The native file is closed all the same; a new pack not put in place
  // is deleted, and the file it was to replace stays as it was.
  root.storage.Close();
  root.pack.reset();
  return stored;
}

void CVfsPackFileSystem::StartCall(PackStorage* storage) {
  if (storage) storage->ClearError();
  cause_ = 0;
}

void CVfsPackFileSystem::Blame(int cause) {
  if (cause_ == 0) cause_ = cause;
}

int CVfsPackFileSystem::CallCause(const PackStorage& storage) const {
  return CauseOf(storage, cause_ ? cause_ : KP_ERROR_DAMAGED);
}

void CVfsPackFileSystem::BeginChange(VfsHandle handle, PackRoot& root) {
  StartCall(&root.storage);
  root.pack->Mark();
  changing_ = &root;
  changing_handle_ = handle;
}

void CVfsPackFileSystem::RecoverFromException() noexcept {
  SetLastErrorOfCurrentException();
  const int cause = kp_last_error();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (PackRoot* root = changing_) {
    Blame(cause);
    try {
      EndChange(changing_handle_, *root, false, false, "change", "");
    } catch (...) {
      root->storage.Abandon();
      root->poisoned = true;
    }
    changing_ = nullptr;
  }
  kp_set_last_error(cause);
}

bool CVfsPackFileSystem::CommitRoot(VfsHandle handle, PackRoot& root) {
  if (root.poisoned) return false;
  root.storage.ClearError();
  // A new pack's table is stored once, when it is put in place.
  bool ok = false;
  try {
    ok = root.fresh ? root.storage.Commit() : root.pack->Commit();
  } catch (...) {
    SetLastErrorOfCurrentException();
    Blame(kp_last_error());
  }
  root.held = root.held_adds = false;
  if (ok) return true;
  const int cause = CallCause(root.storage);
  // The file holds what the last commit stored; the table in memory is
  // read back from it. A new pack's file holds no table yet: it is given up.
  EndSearchesOf(handle);
  if (root.fresh || !root.pack->Abandon()) {
    root.storage.Abandon();
    root.poisoned = true;
  }
  ReportFailure("store changes to", root.pack->options().path, "", cause);
  return false;
}

bool CVfsPackFileSystem::CommitHeldAdds() {
  bool ok = true;
  for (auto& [handle, root] : writable_)
    if (root->held_adds && !CommitRoot(handle, *root)) ok = false;
  return ok;
}

bool CVfsPackFileSystem::EndChange(VfsHandle handle, PackRoot& root, bool ok, bool adds, const char* action,
                                   const std::string& name) {
  changing_ = nullptr;
  if (ok) {
    root.held = true;
    root.held_adds = root.held_adds || adds;
    // Held back writes are bounded: past the limit they are committed.
    constexpr uint64_t kHeldLimit = uint64_t(16) << 20;
    return root.storage.HeldBytes() < kHeldLimit || CommitRoot(handle, root);
  }
  const int cause = root.poisoned ? KP_ERROR_DAMAGED : CallCause(root.storage);
  // Its writes, head and record contents are taken back first, while
  // every record they name is alive; then the records it appended go,
  // newest first, so that a directory is empty when its turn comes.
  PackFdt& fdt = root.pack->fdt();
  bool undone = root.pack->Undo();
  while (undone && fdt.size() > root.pack->marked_records()) undone = RemoveRecord(handle, root, fdt.at(fdt.size() - 1));
  if (!undone) {
    EndSearchesOf(handle);
    root.storage.Abandon();
    root.poisoned = true;
  }
  ReportFailure(action, name, root.pack->options().path, cause);
  return false;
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

VfsHandle KORVO_CALL CVfsPackFileSystem::MountPack(const char* path, const char* prefix) try {
  auto guard = GuardCall("MountPack");
  VFS_FAIL_IF(!path || !prefix, Sink(), kMsgParamError, kInvalidHandle);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!initialised_) return kInvalidHandle;
  StartCall(nullptr);
  char full[kVfsMaxPath + 1];
  const std::string given = NormalisePath(path);
  VFS_FAIL_IF_F(given.empty() || !kp_full_path(given.c_str(), full, sizeof full), Sink(), kInvalidHandle, kFmtNotExist,
                given.c_str());
  const std::string full_path = KeyOf(full);
  const std::string mount_prefix = KeyOf(AsDirectory(NormalisePath(prefix)));

  const uint32_t attributes = kp_file_attributes(full);
  if (attributes == KP_FILE_ATTR_INVALID || (attributes & KP_FILE_ATTR_DIRECTORY)) {
    const bool missing = attributes == KP_FILE_ATTR_INVALID;
    VFS_ERROR_F(Sink(), missing ? kFmtNotExist : kFmtNotAFile, full_path.c_str());
    ReportFailure("mount", full_path, "", missing ? KP_ERROR_NOT_FOUND : KP_ERROR_IS_DIRECTORY);
    return kInvalidHandle;
  }
  const std::string key = AsciiLower(full_path);
  for (auto& entry : mounted_) {
    if (entry.second->key == key && EqualNoCase(entry.second->prefix, mount_prefix)) {
      VFS_ERROR_F(Sink(), kFmtMountedTwice, full_path.c_str());
      return entry.first;
    }
  }
  std::unique_ptr<PackRoot> root = OpenRoot(full, PackAccess::kMounted, false);
  root->prefix = mount_prefix;
  if (!root->storage.Open(full, PackFileMode::kRead)) {
    VFS_ERROR_F(Sink(), kFmtFileOpen, full_path.c_str());
    ReportFailure("mount", full_path, "", CauseOf(root->storage));
    return kInvalidHandle;
  }
  if (!root->pack->Open()) {
    ReportFailure("mount", full_path, "", CauseOf(root->storage, KP_ERROR_BAD_FORMAT));
    return kInvalidHandle;
  }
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
} catch (...) {
  return Recovered(kInvalidHandle);
}

void KORVO_CALL CVfsPackFileSystem::UnmountAll() try {
  auto guard = GuardCall("UnmountAll");
  UnmountLocked();
} catch (...) {
  Recovered(0);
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

VfsHandle KORVO_CALL CVfsPackFileSystem::LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) try {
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
    it->second->storage.ClearError();
    if (!it->second->pack->ReadData(*record, &stored)) {
      ReportFailure("load", name, "", CauseOf(it->second->storage));
      return kInvalidHandle;
    }
    decoded_size = record->fixed.decodedSize;
  }
  IRWFilter* filter = GetFilter(name);
  int cause = 0;
  Owned<IVfsBuffer> content = Decode(filter, stored, decoded_size, &cause);
  if (!content) {
    if (!filter || decoded_size == 0 || stored.empty()) VFS_ERROR(Sink(), kMsgCreateBuffer);
    ReportFailure("load", name, "", cause);
    return kInvalidHandle;
  }
  const VfsHandle file = parts_.cache->Insert(name, root, value, content.get());
  if (file != kInvalidHandle) content.release();  // the cache's now
  return file;
} catch (...) {
  return Recovered(kInvalidHandle);
}

VfsHandle KORVO_CALL CVfsPackFileSystem::OpenFile(const char* name, int32_t flags) try {
  auto guard = GuardCall("OpenFile");
  VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
  if (!initialised_) return kInvalidHandle;
  const std::string key =
      KeyOf((flags & kOpenNameAsGiven) ? std::string(name) : WithoutLeadingBackslashes(NormalisePath(name)));
  VfsValue value = 0;
  const VfsHandle owner = parts_.mapper->FindMapping(key.c_str(), &value);
  if (owner == kInvalidHandle) return kInvalidHandle;
  return LoadFile(owner, key.c_str(), value, flags);
} catch (...) {
  return Recovered(kInvalidHandle);
}

// ---- packs open for editing ----

VfsHandle KORVO_CALL CVfsPackFileSystem::OpenPack(const char* path, int32_t mode) try {
  auto guard = GuardCall("OpenPack");
  VFS_FAIL_IF(!path || mode < kOpenReadOnly || mode > kOpenCreateAlways, Sink(), kMsgParamError, kInvalidHandle);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!initialised_) return kInvalidHandle;
  StartCall(nullptr);
  const std::string given = NormalisePath(path);
  char full[kVfsMaxPath + 1];
  VFS_FAIL_IF_F(given.empty() || !kp_full_path(given.c_str(), full, sizeof full), Sink(), kInvalidHandle,
                mode == kOpenReadOnly ? kFmtOpenMissing : kFmtRootWriteOpen, given.c_str());
  const std::string shown = KeyOf(full);
  const uint32_t attributes = kp_file_attributes(full);
  const bool exists = attributes != KP_FILE_ATTR_INVALID;
  if (!exists && (mode == kOpenReadOnly || mode == kOpenExisting)) {
    VFS_ERROR_F(Sink(), mode == kOpenReadOnly ? kFmtOpenMissing : kFmtWriteOpenMissing, shown.c_str());
    ReportFailure("open", shown, "", KP_ERROR_NOT_FOUND);
    return kInvalidHandle;
  }
  const bool fresh = mode == kOpenCreateAlways || (mode == kOpenOrCreate && !exists);
  std::unique_ptr<PackRoot> root = OpenRoot(full, PackAccess::kWritable, mode != kOpenReadOnly);
  root->mode = mode;
  root->fresh = fresh;
  const PackFileMode how = mode == kOpenReadOnly ? PackFileMode::kRead : fresh ? PackFileMode::kCreate : PackFileMode::kReadWrite;
  if (!root->storage.Open(full, how)) {
    VFS_ERROR_F(Sink(), mode == kOpenReadOnly ? kFmtOpenFailed : mode == kOpenExisting ? kFmtFileWriteOpen : kFmtRootWriteOpen,
                shown.c_str());
    ReportFailure("open", shown, "", CauseOf(root->storage));
    return kInvalidHandle;
  }
  if (fresh) {
    if (!root->pack->Create()) {
      VFS_ERROR_F(Sink(), kFmtWriteHeads, shown.c_str());
      ReportFailure("create", shown, "", CauseOf(root->storage));
      return kInvalidHandle;
    }
  } else if (!root->pack->Open()) {
    ReportFailure("open", shown, "", CauseOf(root->storage, KP_ERROR_BAD_FORMAT));
    return kInvalidHandle;
  }
  const VfsHandle handle = NewHandle();
  if (handle != kInvalidHandle) writable_[handle] = std::move(root);
  return handle;
} catch (...) {
  return Recovered(kInvalidHandle);
}

int32_t KORVO_CALL CVfsPackFileSystem::ClosePack(VfsHandle root) try {
  auto guard = GuardCall("ClosePack");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = writable_.find(root);
  if (it == writable_.end()) return 0;
  const bool stored = CloseRoot(root, *it->second);
  writable_.erase(it);
  parts_.allocator->FreeHandle(root);
  return stored ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

Owned<IVfsBuffer> CVfsPackFileSystem::ReadContent(PackRoot& root, const PackFdtRecord& record, IRWFilter* filter) {
  std::vector<uint8_t> stored;
  if (!root.pack->ReadData(record, &stored)) return nullptr;
  int cause = 0;
  Owned<IVfsBuffer> content = Decode(filter, stored, record.fixed.decodedSize, &cause);
  if (!content) Blame(cause);
  return content;
}

bool CVfsPackFileSystem::StoreContent(PackRoot& root, PackFdtRecord& record, const uint8_t* data, uint32_t size,
                                      IRWFilter* filter, int32_t* stored) {
  *stored = 0;
  if (!filter) {
    if (!root.pack->WriteData(record, data, size)) return false;
    *stored = static_cast<int32_t>(record.fixed.storedSize);
    return true;
  }
  const Owned<IVfsBuffer> in = BufferOf(data, size);
  const int32_t bound = in ? filter->GetSaveBound(in.get()) : 0;
  const Owned<IVfsBuffer> out(bound > 0 ? CreateBuffer(bound, Sink()) : nullptr);
  if (!out) {
    Blame(KP_ERROR_NO_MEMORY);
    return false;
  }
  const int32_t produced = filter->PreSave(in.get(), out.get());
  if (produced <= 0 || !root.pack->WriteData(record, out->GetData(), static_cast<uint32_t>(produced))) return false;
  record.fixed.decodedSize = size;
  record.fixed.storedSize = static_cast<uint32_t>(produced);
  *stored = produced;
  return true;
}

IVfsBuffer* KORVO_CALL CVfsPackFileSystem::ReadFile(VfsHandle root, const char* path) try {
  auto guard = GuardCall("ReadFile");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, nullptr);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgHrootNotFound, nullptr);
  StartCall(&pack->storage);
  const std::string name = NormalisePath(path);
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, false);
  if (!record || !record->IsFile()) {
    VFS_ERROR_F(Sink(), kFmtFileNotFound, name.c_str());
    ReportFailure("read", name, pack->pack->options().path, record ? KP_ERROR_IS_DIRECTORY : KP_ERROR_NOT_FOUND);
    return nullptr;
  }
  IRWFilter* filter = GetFilter(record->name.c_str());
  Owned<IVfsBuffer> content = ReadContent(*pack, *record, filter);
  if (!content) {
    if (!filter || record->fixed.decodedSize == 0 || record->fixed.storedSize == 0) VFS_ERROR(Sink(), kMsgMemoryNotEnough);
    ReportFailure("read", name, pack->pack->options().path, CallCause(pack->storage));
    return nullptr;
  }
  return content.release();  // the caller's
} catch (...) {
  return Recovered(nullptr);
}

int32_t KORVO_CALL CVfsPackFileSystem::WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) try {
  auto guard = GuardCall("WriteFile");
  VFS_FAIL_IF(!path || !content || content->GetSize() < 0, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgInvalidRoot, 0);
  // Refused before the walk, which would add entries a read-only pack
  // cannot keep.
  VFS_FAIL_IF(pack->mode == kOpenReadOnly, Sink(), kMsgRootCannotWrite, 0);
  BeginChange(root, *pack);
  const std::string name = NormalisePath(path);
  PackNameProblem refused = PackNameProblem::kNone;
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, true, &refused);
  int32_t stored = 0;
  bool ok = record && record->IsFile();
  if (!ok) {
    VFS_ERROR_F(Sink(), kFmtCreatePath, name.c_str());
    Blame(refused != PackNameProblem::kNone ? KP_ERROR_BAD_NAME
          : record                         ? KP_ERROR_IS_DIRECTORY
                                           : KP_ERROR_NOT_DIRECTORY);
  } else {
    ok = StoreContent(*pack, *record, content->GetData(), static_cast<uint32_t>(content->GetSize()),
                      GetFilter(record->name.c_str()), &stored);
  }
  return EndChange(root, *pack, ok, true, "write", name) ? stored : 0;
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::CreatePath(VfsHandle root, const char* path) try {
  auto guard = GuardCall("CreatePath");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgRootNotFound, -1);
  if (pack->mode == kOpenReadOnly) return 0;
  BeginChange(root, *pack);
  const std::string name = NormalisePath(path);
  PackNameProblem refused = PackNameProblem::kNone;
  const bool made = WalkPackPath(pack->pack->fdt(), name, true, &refused) != nullptr;
  if (!made) Blame(refused != PackNameProblem::kNone ? KP_ERROR_BAD_NAME : KP_ERROR_NOT_DIRECTORY);
  return EndChange(root, *pack, made, true, "create", name) ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::GetAttributes(VfsHandle root, const char* path) try {
  auto guard = GuardCall("GetAttributes");
  if (!path) return kAttrAbsent;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  if (!pack) return kAttrAbsent;
  const PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), NormalisePath(path), false);
  return !record ? kAttrAbsent : record->IsDirectory() ? kAttrDirectory : kAttrFile;
} catch (...) {
  return Recovered(kAttrAbsent);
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
  // A chain that cannot be freed fails the whole deletion, which is then
  // dropped: no entry goes without its blocks.
  for (PackFdtRecord* record : order)
    if (record->fixed.firstBlock != 0 && !root.pack->FreeData(*record)) return false;
  // The records below top go in the reverse order, so that every directory
  // is empty when its turn comes, and top last; the table they leave does
  // not depend on it.
  if (top) order.pop_back();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (!RemoveRecord(handle, root, *it)) return false;
  return !top || RemoveRecord(handle, root, top);
}

bool CVfsPackFileSystem::DeleteEntry(VfsHandle handle, PackRoot& root, PackFdtRecord* top, const std::string& name) {
  // Whatever was added elsewhere is made durable before anything goes, so
  // that a move never loses its file.
  if (!CommitHeldAdds()) return false;
  BeginChange(handle, root);
  return EndChange(handle, root, DeleteTree(handle, root, top), false, "delete", name);
}

int32_t KORVO_CALL CVfsPackFileSystem::DeleteFile(VfsHandle root, const char* path) try {
  auto guard = GuardCall("DeleteFile");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Deletable(root);
  if (!pack) return 0;
  StartCall(&pack->storage);
  const std::string name = NormalisePath(path);
  // A directory is found only through a path ending in a backslash, so
  // "d" names no file here even when "d\" is a directory.
  PackFdtRecord* record = WalkPackPath(pack->pack->fdt(), name, false);
  if (!record || record->IsDirectory()) {
    VFS_ERROR(Sink(), record ? kMsgTargetIsDir : kMsgDeleteFileMissing);
    ReportFailure("delete", name, pack->pack->options().path, record ? KP_ERROR_IS_DIRECTORY : KP_ERROR_NOT_FOUND);
    return 0;
  }
  return DeleteEntry(root, *pack, record, name) ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::DeleteDir(VfsHandle root, const char* path) try {
  auto guard = GuardCall("DeleteDir");
  VFS_FAIL_IF(!path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Deletable(root);
  if (!pack) return 0;
  StartCall(&pack->storage);
  const std::string name = NormalisePath(path);
  PackFdtRecord* record = nullptr;
  // "" or backslashes alone: the whole pack. Otherwise the path is taken as
  // given: a directory only with its trailing backslash.
  if (name.find_first_not_of('\\') != std::string::npos) {
    record = WalkPackPath(pack->pack->fdt(), name, false);
    if (!record || !record->IsDirectory()) {
      VFS_ERROR(Sink(), record ? kMsgTargetIsFile : kMsgDeleteDirMissing);
      ReportFailure("delete", name, pack->pack->options().path, record ? KP_ERROR_NOT_DIRECTORY : KP_ERROR_NOT_FOUND);
      return 0;
    }
  }
  return DeleteEntry(root, *pack, record, name) ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::CopyFile(VfsHandle source_root, const char* source_path,
                                                VfsHandle target_root, const char* target_path) try {
  auto guard = GuardCall("CopyFile");
  VFS_FAIL_IF(!source_path || !target_path, Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* source = Writable(source_root);
  VFS_FAIL_IF(!source, Sink(), kMsgInvalidSource, 0);
  PackRoot* target = Writable(target_root);
  VFS_FAIL_IF(!target, Sink(), kMsgInvalidTarget, 0);
  StartCall(&source->storage);
  target->storage.ClearError();
  const std::string from = NormalisePath(source_path);
  const std::string to = ResolveCopyTarget(*this, target_root, from, NormalisePath(target_path));
  if (source_root == target_root && EqualPackPaths(from, to)) {
    VFS_ERROR_F(Sink(), kVfsFmtSameFile, to.c_str());
    ReportFailure("copy", from, source->pack->options().path, KP_ERROR_SAME_FILE);
    return 0;
  }
  PackFdtRecord* record = WalkPackPath(source->pack->fdt(), from, false);
  if (!record || !record->IsFile()) {
    VFS_ERROR_F(Sink(), kFmtCopyNotFound, from.c_str());
    ReportFailure("copy", from, source->pack->options().path, record ? KP_ERROR_IS_DIRECTORY : KP_ERROR_NOT_FOUND);
    return 0;
  }
  IRWFilter* from_filter = GetFilter(from.c_str());
  IRWFilter* to_filter = GetFilter(to.c_str());
  const PackFdtFixed sizes = record->fixed;
  // One filter both sides: the stored bytes move as they are.
  const bool as_stored = from_filter == to_filter;
  std::vector<uint8_t> stored;
  Owned<IVfsBuffer> decoded;
  const bool read = as_stored ? source->pack->ReadData(*record, &stored)
                              : (decoded = ReadContent(*source, *record, from_filter)) != nullptr;
  if (!read) {
    VFS_ERROR(Sink(), kMsgReadFile);
    ReportFailure("read", from, source->pack->options().path, CallCause(source->storage));
    return 0;
  }
  VFS_FAIL_IF(target->mode == kOpenReadOnly, Sink(), kMsgRootCannotWrite, 0);
  BeginChange(target_root, *target);
  PackNameProblem refused = PackNameProblem::kNone;
  PackFdtRecord* copy = WalkPackPath(target->pack->fdt(), to, true, &refused);
  bool ok = copy && copy->IsFile();
  if (!ok) {
    VFS_ERROR_F(Sink(), kFmtCopyCreatePath, to.c_str());
    Blame(refused != PackNameProblem::kNone ? KP_ERROR_BAD_NAME
          : copy                           ? KP_ERROR_IS_DIRECTORY
                                           : KP_ERROR_NOT_DIRECTORY);
  } else if (as_stored) {
    ok = target->pack->WriteData(*copy, stored.data(), static_cast<uint32_t>(stored.size()));
    copy->fixed.decodedSize = sizes.decodedSize;
    copy->fixed.storedSize = sizes.storedSize;
  } else {
    int32_t written = 0;
    ok = StoreContent(*target, *copy, decoded->GetData(), static_cast<uint32_t>(decoded->GetSize()), to_filter, &written);
  }
  if (!ok) VFS_ERROR(Sink(), kMsgWriteFile);
  return EndChange(target_root, *target, ok, true, "write", to) ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

// ---- head info, lookup ----

int32_t KORVO_CALL CVfsPackFileSystem::ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                                    int32_t length) try {
  auto guard = GuardCall("ReadHeadInfo");
  if (!initialised_) return 0;
  VFS_FAIL_IF(file == KP_INVALID_FILE || !info_a || !info_b || length < 0, Sink(), kMsgParamError, 0);
  BorrowedFilePackStorage storage(static_cast<kp_file_t>(file));
  return PackReadHeadInfo(storage, info_a, info_b, text, static_cast<uint32_t>(length)) ? 1 : 0;
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b,
                                                     const char* text) try {
  auto guard = GuardCall("WriteHeadInfo");
  if (!initialised_) return 0;
  VFS_FAIL_IF(file == KP_INVALID_FILE, Sink(), kMsgParamError, 0);
  BorrowedFilePackStorage storage(static_cast<kp_file_t>(file));
  return PackWriteHeadInfo(storage, info_a, info_b, text) ? 1 : 0;  // it flushes the head itself
} catch (...) {
  return Recovered(0);
}

int32_t KORVO_CALL CVfsPackFileSystem::LocatePath(const char* path) try {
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
} catch (...) {
  return Recovered(kLocateAbsent);
}

// ---- creation ----

IVfsFileSystem* CreatePackFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink) {
  return CreateFileSystem<CVfsPackFileSystem>(owner, sink);
}

bool CVfsPackFileSystem::CommitHeld() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  try {
    return CommitHeldAdds();
  } catch (...) {
    return Recovered(false);
  }
}

bool CommitHeldPackChanges(IVfsFileSystem* fs) {
  auto* pack = dynamic_cast<CVfsPackFileSystem*>(fs);
  return !pack || pack->CommitHeld();
}

KORVO_COMPONENT_UNIT(kVfsPackFileSystemUnit, IVfsFileSystem::kComponentIdPack, NewComponent<CVfsPackFileSystem>)

}  // namespace korvo::vfs
