// pack_file_system_find.cpp -- the pack file system's searches: files of a pack, breadth first through its directories.
#include <algorithm>

#include "pack_file_system.h"
#include "pack_file_system_messages.h"
#include "pack_file_system_paths.h"

namespace korvo::vfs {

using namespace packfs;

bool CVfsPackFileSystem::Advance(PackFind& find) {
  for (;;) {
    while (PackFdtRecord* r = find.next) {
      find.next = r->next;
      if (r->IsDirectory()) {
        if (r->child) find.queue.emplace_back(r, find.relative);
      } else if (r->IsFile()) {
        find.name = find.relative + r->name;
        find.path = find.start + find.name;
        return true;
      }
    }
    if (!find.recursive || find.queue.empty()) return false;
    const PackFdtRecord* directory = find.queue.front().first;
    find.relative = find.queue.front().second + directory->name + "\\";
    find.queue.pop_front();
    find.next = directory->child;
  }
}

VfsHandle KORVO_CALL CVfsPackFileSystem::FindFirst(VfsHandle root, const char* start, int32_t recursive) {
  auto guard = GuardCall("FindFirst");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgRootNotFound, kInvalidHandle);
  PackFdt& fdt = pack->pack->fdt();
  if (fdt.empty()) return kInvalidHandle;
  auto find = std::make_unique<PackFind>();
  find->root = root;
  find->recursive = recursive != 0;
  std::string from = NormalisePackPath(start ? start : "");
  from.erase(0, std::min(from.size(), from.find_first_not_of('\\')));
  if (from.empty()) {
    find->next = fdt.first();
  } else {
    if (from.back() != '\\') from += '\\';
    PackFdtRecord* directory = WalkPackPath(fdt, from, false);
    VFS_FAIL_IF(!directory || !directory->child, Sink(), kMsgStartNotFound, kInvalidHandle);
    find->next = directory->child;
  }
  find->start = from;
  if (!Advance(*find)) return kInvalidHandle;
  const VfsHandle handle = parts_.allocator->AllocHandle();
  VFS_FAIL_IF(handle == kInvalidHandle, Sink(), kMsgMemoryNotEnough, kInvalidHandle);
  finds_[handle] = std::move(find);
  return handle;
}

int32_t KORVO_CALL CVfsPackFileSystem::FindNext(VfsHandle find) {
  auto guard = GuardCall("FindNext");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  VFS_FAIL_IF(it == finds_.end(), Sink(), kMsgFindUnknown, 0);
  return Advance(*it->second) ? 1 : 0;
}

int32_t KORVO_CALL CVfsPackFileSystem::FindClose(VfsHandle find) {
  auto guard = GuardCall("FindClose");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  if (it == finds_.end()) return 0;
  finds_.erase(it);
  parts_.allocator->FreeHandle(find);
  return 1;
}

VfsHandle KORVO_CALL CVfsPackFileSystem::GetFindPack(VfsHandle find) {
  auto guard = GuardCall("GetFindPack");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? kInvalidHandle : it->second->root;
}

const char* KORVO_CALL CVfsPackFileSystem::GetFindPath(VfsHandle find) {
  auto guard = GuardCall("GetFindPath");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? nullptr : it->second->path.c_str();
}

const char* KORVO_CALL CVfsPackFileSystem::GetFindRelativeName(VfsHandle find) {
  auto guard = GuardCall("GetFindRelativeName");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = finds_.find(find);
  return it == finds_.end() ? nullptr : it->second->name.c_str();
}

void CVfsPackFileSystem::EndSearchesOf(VfsHandle root) {
  for (auto it = finds_.begin(); it != finds_.end();) {
    if (it->second->root == root) {
      parts_.allocator->FreeHandle(it->first);
      it = finds_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace korvo::vfs
