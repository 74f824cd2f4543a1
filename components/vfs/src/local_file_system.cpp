// local_file_system.cpp -- the local file system (258): native directories mounted by name into the cache, and edited as roots.
#include "local_file_system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "korvo/platform/path.h"
#include "korvo/runtime/registry.h"
#include "korvo/vfs/owned.h"
#include "native_files.h"

namespace korvo::vfs {
namespace {

using namespace localfs;

// A path inside a root: normalised, leading backslashes dropped (the
// root's directory already ends in one).
std::string Relative(const char* path) { return WithoutLeadingBackslashes(NormalisePath(path)); }

// A name to find under a prefix, or a prefix: as a line gives it (see
// NormaliseLinePath), leading backslashes dropped.
std::string LineRelative(const char* path) { return WithoutLeadingBackslashes(NormaliseLinePath(path)); }

size_t LeadingBackslashes(const std::string& text) {
  const size_t first = text.find_first_not_of('\\');
  return first == std::string::npos ? text.size() : first;
}

// The GetAttributes answer for a native entry's attributes.
int32_t Kind(uint32_t attributes) {
  if (attributes == KP_FILE_ATTR_INVALID) return kAttrAbsent;
  return (attributes & KP_FILE_ATTR_DIRECTORY) ? kAttrDirectory : kAttrFile;
}

// The path with "." and ".." folded, for telling whether two paths name
// the same file; the path itself when it cannot be folded.
std::string Folded(const std::string& path) {
  std::vector<char> full(path.size() + 2);
  return kp_full_path(path.c_str(), full.data(), full.size()) ? std::string(full.data()) : path;
}

// Whether two native paths reach one file: the same text once folded, or
// one file under two spellings (a file system that ignores case, a link).
bool SameNativeFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return Folded(a) == Folded(b) || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// ---- life ----

CVfsLocalFileSystem::~CVfsLocalFileSystem() = default;

void CVfsLocalFileSystem::OnFinalize() {
  for (const auto& entry : roots_)
    if (parts_.allocator) parts_.allocator->FreeHandle(entry.first);
  roots_.clear();
  for (const auto& entry : mounts_)
    if (parts_.allocator) parts_.allocator->FreeHandle(entry.first);
  mounts_.clear();
}

CVfsLocalFileSystem::Name CVfsLocalFileSystem::NameOf(const char* name, int32_t flags) const {
  Name out;
  out.given = (flags & kOpenNameAsGiven) ? std::string(name) : LineRelative(name);
  out.key = KeyOf(out.given);
  return out;
}

bool CVfsLocalFileSystem::Inside(const std::string& relative) const {
  if (StaysInside(relative)) return true;
  VFS_REFUSE(Sink(), KP_ERROR_BAD_NAME, kVfsFmtNameRefused, relative.c_str(), "outside its directory");
  return false;
}

// ---- mounts and files by name ----

VfsHandle KORVO_CALL CVfsLocalFileSystem::MountPack(const char* path, const char* prefix) {
  auto guard = GuardCall("MountPack");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!path || !prefix, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kInvalidHandle;
    LocalMount mount;
    mount.directory = NativeDirectory(path);
    if (mount.directory.empty()) return kInvalidHandle;
    // Names are matched without their leading backslashes.
    mount.prefix = KeyOf(AsDirectory(LineRelative(prefix)));
    const VfsHandle handle = NewHandle();
    if (handle != kInvalidHandle) mounts_[handle] = std::move(mount);
    return handle;
  });
}

void KORVO_CALL CVfsLocalFileSystem::UnmountAll() {
  auto guard = GuardCall("UnmountAll");
  Shielded([&] {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& entry : mounts_)
      if (parts_.allocator) parts_.allocator->FreeHandle(entry.first);
    mounts_.clear();
  });
}

std::string CVfsLocalFileSystem::PathUnder(const LocalMount& mount, const Name& name) const {
  const size_t skip = LeadingBackslashes(name.key);
  const std::string& prefix = mount.prefix;
  if (name.key.size() - skip < prefix.size() || name.key.compare(skip, prefix.size(), prefix) != 0)
    return std::string();
  // Folding keeps every byte in its place: the rest of the name is taken
  // from the caller's text, whose case the disk may need.
  return mount.directory + ToNative(name.given.substr(skip + prefix.size()));
}

std::vector<std::pair<VfsHandle, std::string>> CVfsLocalFileSystem::Candidates(VfsHandle preferred,
                                                                              const Name& name) {
  std::vector<std::pair<VfsHandle, std::string>> candidates;
  if (!Inside(name.given)) return candidates;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto remembered = mounts_.find(preferred);
  if (remembered != mounts_.end()) {
    std::string path = PathUnder(remembered->second, name);
    if (!path.empty()) candidates.emplace_back(preferred, std::move(path));
  }
  for (const auto& entry : mounts_) {
    if (entry.first == preferred) continue;
    std::string path = PathUnder(entry.second, name);
    if (!path.empty()) candidates.emplace_back(entry.first, std::move(path));
  }
  return candidates;
}

VfsHandle CVfsLocalFileSystem::LoadFromMounts(VfsHandle preferred, VfsValue value, const Name& name) {
  // The mount the mapper remembered first, then every mount in ascending
  // handle order: the name may have been remembered for a mount that has
  // gone since, or whose file has.
  for (const auto& candidate : Candidates(preferred, name)) {
    // The first file that exists wins, even when it cannot be read. Read
    // first and ask about existence only on failure: one path lookup for
    // the usual case.
    Owned<IVfsBuffer> content(ReadNativeFile(candidate.second));
    if (!content) {
      if (IsNativeFile(candidate.second)) return kInvalidHandle;
      continue;
    }
    const VfsHandle file = parts_.cache->Insert(name.key.c_str(), candidate.first,
                                                candidate.first == preferred ? value : 0, content.get());
    if (file != kInvalidHandle) content.release();  // the cache's now
    return file;
  }
  return kInvalidHandle;
}

VfsHandle KORVO_CALL CVfsLocalFileSystem::LoadFile(VfsHandle root, const char* name, VfsValue value, int32_t flags) {
  auto guard = GuardCall("LoadFile");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!name || root == kInvalidHandle, Sink(), kMsgParamError, kInvalidHandle);
    if (!initialised_) return kInvalidHandle;
    if (root == parts_.cache->GetId()) {
      const VfsHandle file = static_cast<VfsHandle>(value);
      if (parts_.cache->AddRef(file) > 0) return file;
      root = kInvalidHandle;  // no longer cached: read it again
    }
    return LoadFromMounts(root, value, NameOf(name, flags));
  });
}

VfsHandle KORVO_CALL CVfsLocalFileSystem::OpenFile(const char* name, int32_t flags) {
  auto guard = GuardCall("OpenFile");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
    if (!initialised_) return kInvalidHandle;
    const Name wanted = NameOf(name, flags);
    VfsValue value = 0;
    const VfsHandle owner = parts_.mapper->FindMapping(wanted.key.c_str(), &value);
    if (owner == kInvalidHandle) return LoadFromMounts(kInvalidHandle, 0, wanted);
    return LoadFile(owner, wanted.given.c_str(), value, flags | kOpenNameAsGiven);
  });
}

// ---- roots ----

VfsHandle KORVO_CALL CVfsLocalFileSystem::OpenPack(const char* path, int32_t mode) {
  auto guard = GuardCall("OpenPack");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!path || mode < kOpenReadOnly || mode > kOpenCreateAlways, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!initialised_) return kInvalidHandle;
    LocalRoot root;
    root.mode = mode;
    root.directory = NativeDirectory(path);
    if (root.directory.empty()) return kInvalidHandle;
    const VfsHandle handle = NewHandle();
    if (handle != kInvalidHandle) roots_[handle] = std::move(root);
    return handle;
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::ClosePack(VfsHandle root) {
  auto guard = GuardCall("ClosePack");
  return Shielded(0, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = roots_.find(root);
    if (!initialised_ || it == roots_.end()) return 0;
    EndSearchesOf(root);
    roots_.erase(it);
    parts_.allocator->FreeHandle(root);
    return 1;
  });
}

bool CVfsLocalFileSystem::RootOf(VfsHandle root, LocalRoot* out) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = roots_.find(root);
  if (!initialised_ || it == roots_.end()) return false;
  *out = it->second;
  return true;
}

std::string CVfsLocalFileSystem::RootPath(VfsHandle root, const char* path, int32_t* mode) {
  LocalRoot found;
  if (!path || !RootOf(root, &found)) return std::string();
  const std::string relative = Relative(path);
  if (!Inside(relative)) return std::string();
  if (mode) *mode = found.mode;
  return found.directory + ToNative(relative);
}

IVfsBuffer* KORVO_CALL CVfsLocalFileSystem::ReadFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("ReadFile");
  return Shielded(nullptr, [&]() -> IVfsBuffer* {
    VFS_FAIL_IF(!path || root == kInvalidHandle, Sink(), kMsgParamError, nullptr);
    const std::string native = RootPath(root, path);
    return native.empty() ? nullptr : ReadNativeFile(native);
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::WriteFile(VfsHandle root, const char* path, IVfsBuffer* content) {
  auto guard = GuardCall("WriteFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!path || !content || root == kInvalidHandle || content->GetSize() < 0, Sink(), kMsgParamError, 0);
    int32_t mode = kOpenReadOnly;
    const std::string native = RootPath(root, path, &mode);
    // A root opened read only is not written, as it is not deleted from.
    if (native.empty() || mode == kOpenReadOnly || !CreateNativeDirectoriesAlong(native)) return 0;
    return WriteNativeFile(native, content->GetData(), static_cast<uint32_t>(content->GetSize())) ? 1 : 0;
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::DeleteFile(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!path || root == kInvalidHandle, Sink(), kMsgParamError, 0);
    int32_t mode = kOpenReadOnly;
    const std::string native = RootPath(root, path, &mode);
    return !native.empty() && mode != kOpenReadOnly && kp_file_delete(native.c_str()) ? 1 : 0;
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::DeleteDir(VfsHandle root, const char* path) {
  auto guard = GuardCall("DeleteDir");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!path || root == kInvalidHandle, Sink(), kMsgParamError, 0);
    int32_t mode = kOpenReadOnly;
    const std::string native = RootPath(root, path, &mode);
    if (native.empty() || mode == kOpenReadOnly) return 0;
    // "" (or a lone backslash) empties the root; the root's own directory
    // stays, as the root stays open.
    return RemoveNativeTree(native, Relative(path).empty()) ? 1 : 0;
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::GetAttributes(VfsHandle root, const char* path) {
  auto guard = GuardCall("GetAttributes");
  return Shielded(kAttrAbsent, [&]() -> int32_t {
    const std::string native = RootPath(root, path);
    return native.empty() ? kAttrAbsent : Kind(kp_file_attributes(native.c_str()));
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::CreatePath(VfsHandle root, const char* path) {
  auto guard = GuardCall("CreatePath");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!path || root == kInvalidHandle, Sink(), kMsgParamError, 0);
    int32_t mode = kOpenReadOnly;
    const std::string native = RootPath(root, path, &mode);
    return !native.empty() && mode != kOpenReadOnly && CreateNativeDirectoriesAlong(native) ? 1 : 0;
  });
}

int32_t KORVO_CALL CVfsLocalFileSystem::CopyFile(VfsHandle source_root, const char* source_path, VfsHandle target_root,
                                                 const char* target_path) {
  auto guard = GuardCall("CopyFile");
  return Shielded(0, [&]() -> int32_t {
    VFS_FAIL_IF(!source_path || !target_path || source_root == kInvalidHandle || target_root == kInvalidHandle, Sink(),
                kMsgParamError, 0);
    LocalRoot source;
    LocalRoot target;
    if (!RootOf(source_root, &source) || !RootOf(target_root, &target) || target.mode == kOpenReadOnly) return 0;
    const std::string from = Relative(source_path);
    const std::string given_target = Relative(target_path);
    if (!Inside(from) || !Inside(given_target)) return 0;
    const std::string to = ResolveCopyTarget(*this, target_root, from, given_target);
    if (to.empty() || !Inside(to)) return 0;
    const std::string source_native = source.directory + ToNative(from);
    const std::string target_native = target.directory + ToNative(to);
    if (!IsNativeFile(source_native)) return 0;
    // Copying a file onto itself would empty it before reading it, and a
    // move would then delete it.
    if (SameNativeFile(source_native, target_native)) {
      VFS_REFUSE(Sink(), KP_ERROR_SAME_FILE, kVfsFmtSameFile, to.c_str());
      return 0;
    }
    if (!CreateNativeDirectoriesAlong(target_native)) return 0;
    // A read-only target is overwritten all the same.
    if (kp_file_attributes(target_native.c_str()) != KP_FILE_ATTR_INVALID)
      kp_file_set_attributes(target_native.c_str(), KP_FILE_ATTR_ARCHIVE);
    return kp_file_copy(source_native.c_str(), target_native.c_str(), 0) ? 1 : 0;
  });
}

// ---- head info, lookup ----

int32_t KORVO_CALL CVfsLocalFileSystem::ReadHeadInfo(intptr_t file, uint32_t* info_a, uint32_t* info_b, char* text,
                                                     int32_t length) {
  auto guard = GuardCall("ReadHeadInfo");
  // Native directories have no head: nothing is read or touched.
  (void)info_a;
  (void)info_b;
  (void)text;
  (void)length;
  return initialised_ && file != KP_INVALID_FILE ? 1 : 0;
}

int32_t KORVO_CALL CVfsLocalFileSystem::WriteHeadInfo(intptr_t file, uint32_t info_a, uint32_t info_b,
                                                      const char* text) {
  auto guard = GuardCall("WriteHeadInfo");
  (void)info_a;
  (void)info_b;
  (void)text;
  return initialised_ && file != KP_INVALID_FILE ? 1 : 0;
}

int32_t KORVO_CALL CVfsLocalFileSystem::LocatePath(const char* path) {
  auto guard = GuardCall("LocatePath");
  return Shielded(kLocateAbsent, [&]() -> int32_t {
    if (!path || !initialised_) return kLocateAbsent;
    // A relative path is first taken as a name under the mounts (as OpenFile
    // takes it, directories included), then as the platform takes it.
    const Name name = NameOf(path, 0);
    if (!name.key.empty() && !kp_path_is_absolute(path)) {
      for (const auto& candidate : Candidates(kInvalidHandle, name)) {
        const uint32_t attributes = kp_file_attributes(candidate.second.c_str());
        if (attributes != KP_FILE_ATTR_INVALID) return static_cast<int32_t>(attributes);
      }
    }
    const uint32_t attributes = kp_file_attributes(path);
    return attributes == KP_FILE_ATTR_INVALID ? kLocateAbsent : static_cast<int32_t>(attributes);
  });
}

// ---- creation ----

IVfsFileSystem* CreateLocalFileSystem(IVfsFileSystemManager* owner, IVfsErrorSink* sink) {
  return CreateFileSystem<CVfsLocalFileSystem>(owner, sink);
}

KORVO_COMPONENT_UNIT(kVfsLocalFileSystemUnit, IVfsFileSystem::kComponentIdLocal, NewComponent<CVfsLocalFileSystem>)

}  // namespace korvo::vfs
