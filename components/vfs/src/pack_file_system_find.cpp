// pack_file_system_find.cpp -- the pack file system's searches: files of a pack, breadth first through its directories.
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "pack_file_system.h"
#include "pack_file_system_paths.h"

namespace korvo::vfs {
namespace {

using namespace packfs;

// A walk through the FDT of a pack open for editing. It holds the next
// entry of the current list and the directories still to visit; the file
// system tells it of every record about to be removed, so that it never
// holds one that is gone.
class PackSearch final : public VfsSearch {
 public:
  explicit PackSearch(PackFdtRecord* first) : next_(first) {}

  // Called while the record is still linked: its next sibling is then the
  // entry after it (itself linked, or null).
  void Forget(const void* entry) override {
    if (next_ == entry) next_ = next_->next;
    for (auto it = queue_.begin(); it != queue_.end();)
      it = it->first == entry ? queue_.erase(it) : it + 1;
  }

  bool Advance() override {
    for (;;) {
      while (PackFdtRecord* r = next_) {
        next_ = r->next;
        if (r->IsDirectory()) {
          if (r->child) queue_.emplace_back(r, relative);
        } else if (r->IsFile()) {
          Found(r->name);
          return true;
        }
      }
      if (!recursive || queue_.empty()) return false;
      const PackFdtRecord* directory = queue_.front().first;
      relative = queue_.front().second + directory->name + "\\";
      queue_.pop_front();
      next_ = directory->child;
    }
  }

 private:
  PackFdtRecord* next_;                                             // next entry of the current list
  std::deque<std::pair<const PackFdtRecord*, std::string>> queue_;  // directories still to visit, with their parent's relative path
};

}  // namespace

VfsHandle KORVO_CALL CVfsPackFileSystem::FindFirst(VfsHandle root, const char* start, int32_t recursive) {
  auto guard = GuardCall("FindFirst");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PackRoot* pack = Writable(root);
  VFS_FAIL_IF(!pack, Sink(), kMsgRootNotFound, kInvalidHandle);
  PackFdt& fdt = pack->pack->fdt();
  if (fdt.empty()) return kInvalidHandle;
  const std::string from = SearchStart(start);
  PackFdtRecord* first = fdt.first();
  if (!from.empty()) {
    PackFdtRecord* directory = WalkPackPath(fdt, from, false);
    VFS_FAIL_IF(!directory || !directory->child, Sink(), kMsgStartNotFound, kInvalidHandle);
    first = directory->child;
  }
  auto search = std::make_unique<PackSearch>(first);
  search->root = root;
  search->recursive = recursive != 0;
  search->start = from;
  return StartSearch(std::move(search));
}

}  // namespace korvo::vfs
