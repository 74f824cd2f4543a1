// file_system_manager.cpp -- the file system manager: mounts, open by name, roots and the forwarding to their file systems.
#include "file_system_manager.h"

#include <algorithm>

#include "buffer_cache.h"
#include "file_mapper.h"
#include "handle_allocator.h"
#include "local_file_system.h"
#include "native_files.h"
#include "pack_file_system.h"
#include "pack_file_system_paths.h"
#include "vfs_file_system_base.h"
#include "vfs_paths.h"
#include "vfs_error.h"
#include "vfs_obtain.h"
#include "vfs_shield.h"
#include "korvo/base/ascii.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/file.h"
#include "korvo/runtime/registry.h"

namespace korvo::vfs {

namespace {

constexpr const char* kVfsSource = "components/vfs/filesysmgr";
constexpr const char* kMsgFileHandleNotExist = "file handle not exist";
constexpr const char* kMsgManagerCreate = "file system manager create error";
constexpr const char* kMsgManagerInit = "file system manager init failed";
// OpenFile sets this flag on the flags it passes on, so file systems receive names that are
// already normalised and take them as given.
constexpr int32_t kNameNormalised = IVfsFileSystem::kOpenNameAsGiven;

// The manager unit's error sink, which CreateFileSystemManager replaces when it is given a
// non-null sink.
IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kManager); }

// Both separator kinds count, so paths written with either slash are trimmed alike.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The full native path of a path text, without a trailing separator (the
// top directory keeps its own); empty when it cannot be formed.
std::string FullNativePath(const char* path) {
  // The text is normalised before kp_full_path sees it; an empty normalised text or a failed
  // expansion gives the empty string, which Mount and OpenRoot treat as a path that does not
  // exist.
  const std::string given = NormaliseLinePath(path);
  char full[kVfsMaxPath + 1];
  if (given.empty() || !kp_full_path(given.c_str(), full, sizeof full)) return std::string();
  std::string result = full;
  while (result.size() > 1 && IsSeparator(result.back())) result.pop_back();
  return result;
}

// A prefix as mounts take it: normalised, ending in a backslash unless empty.
std::string MountPrefix(const char* prefix) { return AsDirectory(NormaliseLinePath(prefix)); }

}  // namespace

// ---- life ----

int32_t KORVO_CALL CFileSystemManager::Init() {
  // Init builds its parts as a chain: each is created only when the one before it came back, so
  // the first failure leaves every later member null, and the test of pack_fs_ alone tells whether
  // all seven exist.
  auto guard = GuardCall("Init");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A second Init on a working manager returns 1 and rebuilds nothing.
    if (initialised_) return 1;
    IVfsErrorSink* sink = Sink();
    allocator_.reset(CreateHandleAllocator(sink));
    pack_mapper_.reset(allocator_ ? CreateFileMapper(sink) : nullptr);
    local_mapper_.reset(pack_mapper_ ? CreateFileMapper(sink) : nullptr);
    // Both caches start with limit 0 and share the one handle allocator; the local cache is built
    // over the local mapper and the pack cache over the pack mapper.
    local_cache_.reset(local_mapper_ ? CreateBufferCache(allocator_.get(), local_mapper_.get(), 0, sink) : nullptr);
    pack_cache_.reset(local_cache_ ? CreateBufferCache(allocator_.get(), pack_mapper_.get(), 0, sink) : nullptr);
    local_fs_.reset(pack_cache_ ? CreateLocalFileSystem(this, sink) : nullptr);
    pack_fs_.reset(local_fs_ ? CreatePackFileSystem(this, sink) : nullptr);
    // Any missing part means ReleaseParts frees whatever was made, leaving initialised_ false so a
    // later Init can try again.
    if (!pack_fs_) {
      ReleaseParts();
      return 0;
    }
    // The pack file system is reachable through its extension, which is how Mount, OpenRoot and
    // the head info calls find it; the local file system is never registered here and is reached
    // through local_fs_ directly.
    RegisterFileSystem(pack_fs_.get(), kPackExtension);
    // With pack_first_ at 0, OpenFile tries the local mapper before the pack mapper.
    pack_first_.store(0);
    initialised_ = true;
    return 1;
  });
}

void KORVO_CALL CFileSystemManager::Destroy() {
  Shielded([&] {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The lock is recursive, so a ComponentFinalize run from within Release can take it again on
    // this thread.
    Release(0);
  });
}

void KORVO_CALL CFileSystemManager::ComponentFinalize() {
  Shielded([&] {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ReleaseParts();
  });
}

// The file systems close their own roots and searches as they go.
void CFileSystemManager::ReleaseParts() {
  // Forget runs before each reset, so that extensions_, file_systems_ and owners_ keep no pointer
  // to a file system about to be destroyed.
  if (pack_fs_) Forget(pack_fs_.get());
  pack_fs_.reset();
  if (local_fs_) Forget(local_fs_.get());
  local_fs_.reset();
  // The caches, mappers and allocator go after the file systems, in the reverse of the order Init
  // created them.
  pack_cache_.reset();
  local_cache_.reset();
  pack_mapper_.reset();
  local_mapper_.reset();
  allocator_.reset();
  // Handles and mounts are forgotten last; file systems registered by other callers stay in
  // extensions_ and file_systems_.
  owners_.clear();
  mounts_.clear();
  initialised_ = false;
}

// ---- file system registry ----

int32_t KORVO_CALL CFileSystemManager::RegisterFileSystem(IVfsFileSystem* fs, const char* extension) {
  auto guard = GuardCall("RegisterFileSystem");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!fs || !extension, Sink(), kMsgParamError, 0);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Extensions are stored lower-cased, so lookups ignore case; registering an extension again
    // replaces its file system, while file_systems_ keeps each file system once.
    extensions_[AsciiLower(extension)] = fs;
    if (std::find(file_systems_.begin(), file_systems_.end(), fs) == file_systems_.end()) file_systems_.push_back(fs);
    return 1;
  });
}

int32_t KORVO_CALL CFileSystemManager::UnregisterFileSystem(IVfsFileSystem* fs) {
  auto guard = GuardCall("UnregisterFileSystem");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Only the extension entries go: the file system stays in file_systems_ and owners_, so
    // SetKeepCase, UnmountAll and calls on its handles still reach it. The result is 1 even when
    // fs was not registered.
    for (auto it = extensions_.begin(); it != extensions_.end();) it = it->second == fs ? extensions_.erase(it) : ++it;
    return 1;
  });
}

// Drops every trace of a file system that is going away, so that no later
// call reaches it.
void CFileSystemManager::Forget(IVfsFileSystem* fs) {
  // Removing the owner entries also removes those handles from mounts_, so a mount of a forgotten
  // file system can no longer be used as a PackPass owner.
  for (auto it = extensions_.begin(); it != extensions_.end();) it = it->second == fs ? extensions_.erase(it) : ++it;
  file_systems_.erase(std::remove(file_systems_.begin(), file_systems_.end(), fs), file_systems_.end());
  for (auto it = owners_.begin(); it != owners_.end();) {
    if (it->second == fs) {
      mounts_.erase(it->first);
      it = owners_.erase(it);
    } else {
      ++it;
    }
  }
}

int32_t KORVO_CALL CFileSystemManager::ReleaseFileSystems() {
  auto guard = GuardCall("ReleaseFileSystems");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Each once, even when registered under several extensions.
    std::vector<IVfsFileSystem*> registered;
    // A file system registered under several extensions appears several times in extensions_, so
    // duplicates are removed before any is taken over.
    for (const auto& entry : extensions_)
      if (std::find(registered.begin(), registered.end(), entry.second) == registered.end())
        registered.push_back(entry.second);
    for (IVfsFileSystem* fs : registered) {
      Forget(fs);
      // TakeOver moves pack_fs_ or local_fs_ out of its member, leaving that member null, and
      // wraps any other file system in a new Owned; ending holds it until the end of this
      // iteration.
      const Owned<IVfsFileSystem> ending = TakeOver(fs);
    }
    extensions_.clear();
    return 1;
  });
}

// The caller must already have called Forget for fs, because once this returns, the manager's maps
// are the only place a pointer to it could remain.
Owned<IVfsFileSystem> CFileSystemManager::TakeOver(IVfsFileSystem* fs) {
  if (fs == pack_fs_.get()) return std::move(pack_fs_);
  if (fs == local_fs_.get()) return std::move(local_fs_);
  return Owned<IVfsFileSystem>(fs);
}

IVfsFileSystem* KORVO_CALL CFileSystemManager::GetFileSystem(const char* extension) {
  return Shielded(nullptr, [&]() -> IVfsFileSystem* {
    // Unlike most entry points, no GuardCall here; the lower-cased lookup mirrors
    // RegisterFileSystem.
    if (!extension) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = extensions_.find(AsciiLower(extension));
    return it == extensions_.end() ? nullptr : it->second;
  });
}

// The caller holds lock_; a handle that has no entry gives null.
IVfsFileSystem* CFileSystemManager::Owner(VfsHandle handle) const {
  auto it = owners_.find(handle);
  return it == owners_.end() ? nullptr : it->second;
}

IVfsFileSystem* CFileSystemManager::ForExtensionOf(const std::string& path) const {
  // The key is whatever PathExtension yields for path; only an exact match with a registered,
  // lower-cased extension is found.
  auto it = extensions_.find(PathExtension(path));
  return it == extensions_.end() ? nullptr : it->second;
}

IVfsFileSystem* KORVO_CALL CFileSystemManager::GetHandleFileSystem(VfsHandle handle) {
  return Shielded(nullptr, [&]() -> IVfsFileSystem* {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return Owner(handle);
  });
}

IVfsFileSystem* KORVO_CALL CFileSystemManager::FindHandleFileSystem(VfsHandle handle) {
  return Shielded(nullptr, [&]() -> IVfsFileSystem* {
    // Simply the locked lookup that GetHandleFileSystem performs.
    return GetHandleFileSystem(handle);
  });
}

// ---- settings ----

void KORVO_CALL CFileSystemManager::SetKeepCase(int32_t keep) {
  auto guard = GuardCall("SetKeepCase");
  Shielded([&] {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // local_fs_ is called separately because Init does not register it, so it is not in
    // file_systems_ unless someone registers it; keep_case_ then controls how OpenFile and Locate
    // build their lookup keys.
    for (IVfsFileSystem* fs : file_systems_) fs->SetKeepCase(keep);
    if (local_fs_) local_fs_->SetKeepCase(keep);
    keep_case_.store(keep);
  });
}

int32_t KORVO_CALL CFileSystemManager::SetCacheLimits(int32_t local_limit, int32_t pack_limit) {
  auto guard = GuardCall("SetCacheLimits");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A cache that does not exist is skipped, and whatever SetLimit returns, the result is 1.
    if (local_cache_) local_cache_->SetLimit(local_limit);
    if (pack_cache_) pack_cache_->SetLimit(pack_limit);
    return 1;
  });
}

// ---- mounts ----

VfsHandle KORVO_CALL CFileSystemManager::Mount(const char* path, const char* prefix) {
  auto guard = GuardCall("Mount");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!path || !prefix, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    VfsHandle handle = kInvalidHandle;
    IVfsFileSystem* fs = nullptr;
    const std::string full = FullNativePath(path);
    // An empty full path is treated as an invalid attribute, so a path that cannot be expanded
    // fails just like a missing one, with KP_ERROR_NOT_FOUND.
    const uint32_t attributes = full.empty() ? KP_FILE_ATTR_INVALID : kp_file_attributes(full.c_str());
    // The cause a failure leaves: missing, a file no file system takes
    // (a bad format to all of them), or the file system's own.
    int cause = KP_ERROR_NOT_FOUND;
    // A manager that is not initialised also fails with the not-found cause.
    if (initialised_ && attributes != KP_FILE_ATTR_INVALID) {
      const std::string native = NormalisePath(full.c_str());
      cause = KP_ERROR_BAD_FORMAT;
      // Directories go to the local file system as a path ending in a backslash; files go to the
      // file system of their extension, and a file whose extension no one registered keeps the
      // bad-format cause.
      if (attributes & KP_FILE_ATTR_DIRECTORY) {
        fs = local_fs_.get();
        handle = fs->MountPack(AsDirectory(native).c_str(), MountPrefix(prefix).c_str());
        // The last error is read right after MountPack, so a failure reports the file system's own
        // cause.
        cause = kp_last_error();
      } else if ((fs = ForExtensionOf(native)) != nullptr) {
        handle = fs->MountPack(native.c_str(), MountPrefix(prefix).c_str());
        cause = kp_last_error();
      }
    }
    // mounts_ marks the handle as a mount, so that CloseFile and CloseRoot refuse it, while
    // PackPass accepts it as a mapper owner.
    if (handle != kInvalidHandle) {
      owners_[handle] = fs;
      mounts_.insert(handle);
    }
    // Tools that watch the debugger output match these texts as they are.
    kp_debug_output(handle == kInvalidHandle ? "[VFS_TRACE]mount fails" : "[VFS_TRACE]mount sucess");
    // The cause is set after the trace output, so the caller sees it as the last error.
    if (handle == kInvalidHandle) kp_set_last_error(cause);
    return handle;
  });
}

void KORVO_CALL CFileSystemManager::UnmountAll() {
  auto guard = GuardCall("UnmountAll");
  Shielded([&] {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // After the file systems unmount, only the manager's records of mount handles are dropped;
    // handles of open files, roots and searches keep their owners.
    for (IVfsFileSystem* fs : file_systems_) fs->UnmountAll();
    if (local_fs_) local_fs_->UnmountAll();
    // The mount handles went back to the allocator.
    for (VfsHandle mount : mounts_) owners_.erase(mount);
    mounts_.clear();
  });
}

// ---- files by name ----

// A name the pack mapper knows: loaded from its mount, or taken again from
// the pack cache.
VfsHandle CFileSystemManager::PackPass(const std::string& key) {
  if (!pack_mapper_) return kInvalidHandle;
  VfsValue value = 0;
  // The mapper gives either the pack cache's id, meaning value is a file handle already in that
  // cache, or the handle of the mount that registered the name, with value for that mount's
  // LoadFile.
  const VfsHandle owner = pack_mapper_->FindMapping(key.c_str(), &value);
  if (owner == kInvalidHandle) return kInvalidHandle;
  if (owner == pack_cache_->GetId()) {
    const VfsHandle file = static_cast<VfsHandle>(value);
    // A cached file gains one more reference; if AddRef fails, the name counts as absent and
    // OpenFile may fall back to the other pass.
    if (!pack_cache_->AddRef(file)) return kInvalidHandle;
    // Every pack file system reads its files from the one pack cache, so
    // the pack file system can serve the handle whoever loaded it.
    IVfsFileSystem*& recorded = owners_[file];
    // operator[] has just inserted a null entry if the handle was unknown; that entry is filled
    // with pack_fs_, or else with the first registered file system, and erased when neither
    // exists, so no null owner is left in owners_.
    if (!recorded) recorded = pack_fs_ ? pack_fs_.get() : (file_systems_.empty() ? nullptr : file_systems_.front());
    if (!recorded) owners_.erase(file);
    return file;
  }
  // An owner that is no longer in mounts_, for example after UnmountAll, gives no file instead of
  // a call into a file system with a stale handle.
  IVfsFileSystem* fs = mounts_.count(owner) ? Owner(owner) : nullptr;
  if (!fs) return kInvalidHandle;
  // key is already normalised and case-folded, hence the flag.
  const VfsHandle file = fs->LoadFile(owner, key.c_str(), value, kNameNormalised);
  if (file != kInvalidHandle) owners_[file] = fs;
  return file;
}

// The local file system folds the name itself; it is handed as given so
// that the native part keeps its case.
VfsHandle CFileSystemManager::LocalPass(const std::string& name, const std::string& key, int32_t flags) {
  if (!local_fs_ || !local_mapper_) return kInvalidHandle;
  VfsValue value = 0;
  // A name the local mapper knows is loaded through its registration with value; any other name
  // goes to OpenFile, which reads it from disk, with the name as given rather than the key.
  const VfsHandle owner = local_mapper_->FindMapping(key.c_str(), &value);
  const VfsHandle file = owner != kInvalidHandle ? local_fs_->LoadFile(owner, name.c_str(), value, flags)
                                                 : local_fs_->OpenFile(name.c_str(), flags);
  if (file != kInvalidHandle) owners_[file] = local_fs_.get();
  return file;
}

VfsHandle KORVO_CALL CFileSystemManager::OpenFile(const char* name, int32_t flags) {
  auto guard = GuardCall("OpenFile");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kInvalidHandle;
    // With the flag already set, the caller's name is used unchanged; otherwise it is normalised
    // here. The key only folds case when keep_case_ is 0, which CaseKey decides.
    const std::string normalised = (flags & kNameNormalised) ? std::string(name) : NormaliseLinePath(name);
    const std::string key = CaseKey(keep_case_.load() != 0, normalised);
    flags |= kNameNormalised;
    // The preferred pass runs first and the other only when it finds nothing, so with pack_first_
    // at 0 a local file hides a pack file of the same name.
    if (pack_first_.load()) {
      const VfsHandle file = PackPass(key);
      return file != kInvalidHandle ? file : LocalPass(normalised, key, flags);
    }
    const VfsHandle file = LocalPass(normalised, key, flags);
    return file != kInvalidHandle ? file : PackPass(key);
  });
}

IVfsBuffer* KORVO_CALL CFileSystemManager::GetFileBuffer(VfsHandle file) {
  auto guard = GuardCall("GetFileBuffer");
  return Shielded(nullptr, [&]() -> IVfsBuffer* {
    return Forward<IVfsBuffer*>(file, nullptr, &IVfsFileSystem::GetFileBuffer, file);
  });
}

int32_t KORVO_CALL CFileSystemManager::CloseFile(VfsHandle file) {
  auto guard = GuardCall("CloseFile");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* fs = Owner(file);
    // A mount handle has an owner too, so it is rejected here explicitly; a handle with no owner
    // is reported as not existing.
    VFS_FAIL_IF(!fs || mounts_.count(file), Sink(), kMsgFileHandleNotExist, 0);
    const int32_t still_referenced = fs->CloseFile(file);
    // A nonzero result means references remain, so the owner entry stays until the close that
    // returns 0.
    if (!still_referenced) owners_.erase(file);
    return still_referenced;
  });
}

// ---- roots ----

VfsHandle KORVO_CALL CFileSystemManager::OpenRoot(const char* path, int32_t mode) {
  auto guard = GuardCall("OpenRoot");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!path, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kInvalidHandle;
    const std::string full = FullNativePath(path);
    if (full.empty()) return kInvalidHandle;
    const std::string native = NormalisePath(full.c_str());
    uint32_t attributes = kp_file_attributes(full.c_str());
    // A missing path is only created in kOpenOrCreate or kOpenCreateAlways mode; any other mode
    // fails here.
    if (attributes == KP_FILE_ATTR_INVALID) {
      if (mode != kOpenOrCreate && mode != kOpenCreateAlways) return kInvalidHandle;
      // A file of a registered kind becomes a new file of that kind, any
      // other path a directory.
      if (ForExtensionOf(native)) {
        // For a path with a registered extension, the directories along it are created and the
        // path itself is treated as a new file (attributes 0); any other path is created as a
        // directory, which the trailing backslash asks for.
        if (!localfs::CreateNativeDirectoriesAlong(native)) return kInvalidHandle;
        attributes = 0;
      } else {
        if (!localfs::CreateNativeDirectoriesAlong(native + '\\')) return kInvalidHandle;
        attributes = KP_FILE_ATTR_DIRECTORY;
      }
    }
    IVfsFileSystem* fs = nullptr;
    VfsHandle root = kInvalidHandle;
    // The same choice as in Mount: directories go to the local file system, files to the file
    // system of their extension, and a file of an unknown extension opens no root.
    if (attributes & KP_FILE_ATTR_DIRECTORY) {
      fs = local_fs_.get();
      root = fs->OpenPack(AsDirectory(native).c_str(), mode);
    } else if ((fs = ForExtensionOf(native)) != nullptr) {
      root = fs->OpenPack(native.c_str(), mode);
    }
    // A root is recorded as owned but not as a mount, so CloseRoot is allowed to close it.
    if (root != kInvalidHandle) owners_[root] = fs;
    return root;
  });
}

int32_t KORVO_CALL CFileSystemManager::CloseRoot(VfsHandle root) {
  auto guard = GuardCall("CloseRoot");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* fs = Owner(root);
    // Mount handles are refused, and when ClosePack fails the owner entry stays, so the root
    // remains usable.
    if (!fs || mounts_.count(root) || !fs->ClosePack(root)) return 0;
    owners_.erase(root);
    return 1;
  });
}

bool CFileSystemManager::CopiesOntoItself(IVfsFileSystem* fs, VfsHandle source_root, const std::string& source_path,
                                          VfsHandle target_root, const std::string& target_path) {
  // Only a copy within one non-local file system and one root is checked here; the target is
  // resolved exactly as the copy would resolve it before the two paths are compared.
  if (fs == local_fs_.get() || source_root != target_root) return false;
  const std::string target = ResolveCopyTarget(*fs, target_root, source_path, target_path);
  return EqualPackPaths(source_path, target);
}

// Reads the file from one file system and writes it to the other; the
// target resolves as a copy within one file system would.
int32_t CFileSystemManager::CopyAcross(IVfsFileSystem* source_fs, VfsHandle source_root,
                                       const std::string& source_path, IVfsFileSystem* target_fs,
                                       VfsHandle target_root, const std::string& target_path) {
  // An unresolvable target fails before anything is read.
  const std::string resolved = ResolveCopyTarget(*target_fs, target_root, source_path, target_path);
  if (resolved.empty()) return 0;
  Owned<IVfsBuffer> content(source_fs->ReadFile(source_root, source_path.c_str()));
  if (!content) return 0;
  // The size is taken before content is released, because the result check below needs it.
  const bool empty = content->GetSize() == 0;
  int32_t written = target_fs->WriteFile(target_root, resolved.c_str(), content.get());
  content.reset();
  // Empty content may store as nothing: the file itself tells.
  if (!written && empty) written = target_fs->GetAttributes(target_root, resolved.c_str()) == kAttrFile;
  return written > 0 ? 1 : 0;
}

int32_t KORVO_CALL CFileSystemManager::CopyFile(VfsHandle source_root, const char* source_path,
                                                VfsHandle target_root, const char* target_path) {
  auto guard = GuardCall("CopyFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(source_root == kInvalidHandle || !source_path || target_root == kInvalidHandle || !target_path,
                Sink(), kMsgParamError, 0);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* source_fs = Owner(source_root);
    IVfsFileSystem* target_fs = Owner(target_root);
    if (!source_fs || !target_fs) return 0;
    const std::string from = NormalisePath(source_path);
    const std::string to = NormalisePath(target_path);
    // A copy onto itself would rewrite the file at best; a move would then
    // delete it.
    if (source_fs == target_fs && CopiesOntoItself(source_fs, source_root, from, target_root, to)) {
      VFS_REFUSE(Sink(), KP_ERROR_SAME_FILE, kVfsFmtSameFile, to.c_str());
      return 0;
    }
    // Within one file system the caller's raw paths are passed and the file system resolves them
    // itself; across file systems the normalised paths are used.
    if (source_fs == target_fs) return source_fs->CopyFile(source_root, source_path, target_root, target_path) ? 1 : 0;
    return CopyAcross(source_fs, source_root, from, target_fs, target_root, to);
  });
}

int32_t KORVO_CALL CFileSystemManager::MoveFile(VfsHandle source_root, const char* source_path,
                                                VfsHandle target_root, const char* target_path) {
  auto guard = GuardCall("MoveFile");
  return Shielded(0, [&]() -> int32_t {
    // One lock over copy and delete, so that no other caller sees the file in
    // both places or in neither.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // CopyFile takes the recursive lock again on this thread, and its own checks and reporting
    // apply.
    if (!CopyFile(source_root, source_path, target_root, target_path)) return 0;
    // A pack holds its changes back: the file must be safe in the target
    // before the source goes (within one pack file system its deletion
    // sees to that itself).
    IVfsFileSystem* target_fs = Owner(target_root);
    // When the commit fails, the result is 0 and the source file is left in place.
    if (target_fs != Owner(source_root) && !CommitHeldPackChanges(target_fs)) return 0;
    // The delete's result is the move's result.
    return DeleteFile(source_root, source_path);
  });
}

// ---- root operations ----

IVfsBuffer* KORVO_CALL CFileSystemManager::ReadFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("ReadFile");
  return Shielded(nullptr, [&]() -> IVfsBuffer* {
    VFS_FAIL_IF(root == kInvalidHandle || !path, Sink(), kMsgParamError, nullptr);
    return Forward<IVfsBuffer*>(root, nullptr, &IVfsFileSystem::ReadFile, root, path);
  });
}

int32_t KORVO_CALL CFileSystemManager::WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) {
  auto guard = GuardCall("WriteFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(root == kInvalidHandle || !path, Sink(), kMsgParamError, 0);
    return Forward<int32_t>(root, 0, &IVfsFileSystem::WriteFile, root, path, content);
  });
}

int32_t KORVO_CALL CFileSystemManager::DeleteFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(root == kInvalidHandle || !path, Sink(), kMsgParamError, 0);
    return Forward<int32_t>(root, 0, &IVfsFileSystem::DeleteFile, root, path);
  });
}

int32_t KORVO_CALL CFileSystemManager::DeleteDir(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteDir");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(root == kInvalidHandle || !path, Sink(), kMsgParamError, 0);
    return Forward<int32_t>(root, 0, &IVfsFileSystem::DeleteDir, root, path);
  });
}

// ---- searches ----

VfsHandle KORVO_CALL CFileSystemManager::FindFirst(VfsHandle root, const char* path, int32_t recursive) {
  auto guard = GuardCall("FindFirst");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* fs = Owner(root);
    if (!fs) return kInvalidHandle;
    // A null path searches from the top of the root, as an empty path.
    const VfsHandle find = fs->FindFirst(root, path ? path : "", recursive);
    // The search handle is recorded, so that FindNext, FindClose and the accessors can find its
    // file system.
    if (find != kInvalidHandle) owners_[find] = fs;
    return find;
  });
}

// The search accessors look their file system up under the lock (the map
// changes under other callers) and call it outside.
int32_t KORVO_CALL CFileSystemManager::FindNext(VfsHandle find) {
  auto guard = GuardCall("FindNext");
  return Shielded(0, [&]() -> int32_t {
    // The lookup locks and unlocks inside GetHandleFileSystem, so the file system's FindNext runs
    // without the manager's lock.
    IVfsFileSystem* fs = GetHandleFileSystem(find);
    return fs ? fs->FindNext(find) : 0;
  });
}

int32_t KORVO_CALL CFileSystemManager::FindClose(VfsHandle find) {
  auto guard = GuardCall("FindClose");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IVfsFileSystem* fs = Owner(find);
    if (!fs) return 0;
    const int32_t result = fs->FindClose(find);
    // The owner entry goes whatever FindClose returns, so a failed close still leaves the handle
    // unknown to the manager.
    owners_.erase(find);
    return result;
  });
}

VfsHandle KORVO_CALL CFileSystemManager::GetFindRoot(VfsHandle find) {
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    return Forward<VfsHandle>(find, kInvalidHandle, &IVfsFileSystem::GetFindPack, find);
  });
}

const char* KORVO_CALL CFileSystemManager::GetFindPath(VfsHandle find) {
  return Shielded(nullptr, [&]() -> const char* {
    return Forward<const char*>(find, nullptr, &IVfsFileSystem::GetFindPath, find);
  });
}

const char* KORVO_CALL CFileSystemManager::GetFindRelativeName(VfsHandle find) {
  return Shielded(nullptr, [&]() -> const char* {
    return Forward<const char*>(find, nullptr, &IVfsFileSystem::GetFindRelativeName, find);
  });
}

// ---- mapped names and head information ----

const char* KORVO_CALL CFileSystemManager::NextPackMappedName() {
  return Shielded(nullptr, [&]() -> const char* {
    return pack_mapper_ ? pack_mapper_->NextMappedName() : nullptr;
  });
}

int32_t KORVO_CALL CFileSystemManager::ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                                    int32_t length) {
  return Shielded(0, [&]() -> int32_t {
    // Head info always goes to the file system registered for kPackExtension, whichever file is
    // passed.
    IVfsFileSystem* fs = GetFileSystem(kPackExtension);
    return fs ? fs->ReadHeadInfo(file, info_a, info_b, text, length) : 0;
  });
}

int32_t KORVO_CALL CFileSystemManager::WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b,
                                                     const char* text) {
  return Shielded(0, [&]() -> int32_t {
    IVfsFileSystem* fs = GetFileSystem(kPackExtension);
    return fs ? fs->WriteHeadInfo(file, info_a, info_b, text) : 0;
  });
}

int32_t KORVO_CALL CFileSystemManager::Locate(const char* path) {
  auto guard = GuardCall("Locate");
  return Shielded(kLocateAbsent, [&]() -> int32_t {
    if (!path) return kLocateAbsent;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kLocateAbsent;
    const std::string name = NormaliseLinePath(path);
    const std::string key = CaseKey(keep_case_.load() != 0, name);
    // initialised_ guarantees that both mappers and the pack cache exist, so they are used without
    // null checks.
    VfsHandle owner = pack_mapper_->FindMapping(key.c_str(), nullptr);
    // A name the pack cache holds is a pack file, whichever pack it came from.
    if (owner != kInvalidHandle && owner == pack_cache_->GetId()) return kLocateFile;
    // The local mapper is asked only when the pack mapper does not know the name, so pack names
    // are found first, the opposite of OpenFile's default order.
    if (owner == kInvalidHandle) owner = local_mapper_->FindMapping(key.c_str(), nullptr);
    if (owner == kInvalidHandle) return kLocateAbsent;
    IVfsFileSystem* fs = Owner(owner);
    return fs ? fs->LocatePath(name.c_str()) : kLocateAbsent;
  });
}

// ---- creation ----

IVfsFileSystemManager* CreateFileSystemManager(IVfsErrorSink* sink) {
  // The sink is installed before creation, so failures reported during Init go to it.
  if (sink) SetVfsErrorSink(VfsUnit::kManager, sink);
  IComponent* made = CreateOwnComponent(IVfsFileSystemManager::kComponentId);
  VFS_FAIL_IF(!made, sink, kMsgManagerCreate, nullptr);
  // The holder keeps the new manager until Init succeeds; release then hands it to the caller, and
  // if Init fails the holder disposes of it.
  OwnedSingleton<IVfsFileSystemManager> manager(static_cast<IVfsFileSystemManager*>(made));
  VFS_FAIL_IF(!manager->Init(), sink, kMsgManagerInit, nullptr);
  return manager.release();
}

KORVO_COMPONENT_UNIT(kVfsManagerUnit, IVfsFileSystemManager::kComponentId, SingletonComponent<CFileSystemManager>)

}  // namespace korvo::vfs
