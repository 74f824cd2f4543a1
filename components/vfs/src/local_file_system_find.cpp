// local_file_system_find.cpp -- the local file system's searches: files under a root's directory, subdirectories breadth first.
#include <algorithm>
#include <iterator>

#include "local_file_system.h"
#include "local_file_system_messages.h"
#include "native_files.h"
#include "pack_file_system_paths.h"

namespace korvo::vfs {

using namespace localfs;

bool CVfsLocalFileSystem::Advance(LocalFind& find) {
  for (;;) {
    kp_find_data_t data;
    bool found = false;
    if (find.search) {
      found = kp_find_next(find.search, &data) != 0;
    } else if (!find.opened) {
      find.opened = true;
      const std::string pattern = find.directory + ToNative(find.start + find.relative) + "*";
      find.search = kp_find_first(pattern.c_str(), &data);
      found = find.search != nullptr;
    }
    if (found) {
      if (!(data.attributes & KP_FILE_ATTR_DIRECTORY)) {
        find.name = find.relative + data.name;
        find.path = find.start + find.name;
        return true;
      }
      // "." and "..", and directories kept out of sight by their leading
      // dot. A directory no path can name is not entered: that also ends a
      // walk round a loop of links.
      std::string below = find.relative + data.name + "\\";
      if (data.name[0] != '.' && find.start.size() + below.size() <= kVfsMaxPath)
        find.queue.push_back(std::move(below));
      continue;
    }
    if (find.search) kp_find_close(find.search);
    find.search = nullptr;
    if (!find.recursive || find.queue.empty()) return false;
    find.relative = std::move(find.queue.front());
    find.queue.pop_front();
    find.opened = false;
  }
}

VfsHandle KORVO_CALL CVfsLocalFileSystem::FindFirst(VfsHandle root, const char* start, int32_t recursive) {
  auto guard = GuardCall("FindFirst");
  VFS_FAIL_IF(!start || root == kInvalidHandle, Sink(), kMsgParamError, kInvalidHandle);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto found = roots_.find(root);
  if (!initialised_ || found == roots_.end()) return kInvalidHandle;
  auto find = std::make_unique<LocalFind>();
  find->root = root;
  find->directory = found->second.directory;
  find->recursive = recursive != 0;
  find->start = NormalisePackPath(start);
  find->start.erase(0, std::min(find->start.size(), find->start.find_first_not_of('\\')));
  if (!find->start.empty() && find->start.back() != '\\') find->start += '\\';
  if (!Advance(*find)) return kInvalidHandle;
  const VfsHandle handle = parts_.allocator->AllocHandle();
  if (handle == kInvalidHandle) {
    if (find->search) kp_find_close(find->search);
    VFS_ERROR(Sink(), kMsgMemoryNotEnough);
    return kInvalidHandle;
  }
  finds_[handle] = std::move(find);
  return handle;
}

int32_t KORVO_CALL CVfsLocalFileSystem::FindNext(VfsHandle find) {
  auto guard = GuardCall("FindNext");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it != finds_.end() && Advance(*it->second) ? 1 : 0;
}

int32_t KORVO_CALL CVfsLocalFileSystem::FindClose(VfsHandle find) {
  auto guard = GuardCall("FindClose");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  if (it == finds_.end()) return 0;
  EndSearch(it);
  return 1;
}

VfsHandle KORVO_CALL CVfsLocalFileSystem::GetFindPack(VfsHandle find) {
  auto guard = GuardCall("GetFindPack");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? kInvalidHandle : it->second->root;
}

const char* KORVO_CALL CVfsLocalFileSystem::GetFindPath(VfsHandle find) {
  auto guard = GuardCall("GetFindPath");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? nullptr : it->second->path.c_str();
}

const char* KORVO_CALL CVfsLocalFileSystem::GetFindRelativeName(VfsHandle find) {
  auto guard = GuardCall("GetFindRelativeName");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? nullptr : it->second->name.c_str();
}

void CVfsLocalFileSystem::EndSearch(std::map<VfsHandle, std::unique_ptr<LocalFind>>::iterator it) {
  if (it->second->search) kp_find_close(it->second->search);
  if (parts_.allocator) parts_.allocator->FreeHandle(it->first);
  finds_.erase(it);
}

void CVfsLocalFileSystem::EndSearchesOf(VfsHandle root) {
  for (auto it = finds_.begin(); it != finds_.end();) {
    auto next = std::next(it);
    if (it->second->root == root) EndSearch(it);
    it = next;
  }
}

}  // namespace korvo::vfs
