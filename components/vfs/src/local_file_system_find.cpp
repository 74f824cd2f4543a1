// local_file_system_find.cpp -- the local file system's searches: files under a root's directory, subdirectories breadth first.
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "korvo/platform/file.h"
#include "local_file_system.h"
#include "native_files.h"

namespace korvo::vfs {
namespace {

using namespace localfs;

// A walk through native directories, one platform search at a time.
class LocalSearch final : public VfsSearch {
 public:
  explicit LocalSearch(std::string directory) : directory_(std::move(directory)) {}
  ~LocalSearch() override {
    if (native_) kp_find_close(native_);
  }
  LocalSearch(const LocalSearch&) = delete;
  LocalSearch& operator=(const LocalSearch&) = delete;

  bool Advance() override {
    for (;;) {
      kp_find_data_t data;
      bool found = false;
      if (native_) {
        found = kp_find_next(native_, &data) != 0;
      } else if (!opened_) {
        opened_ = true;
        const std::string pattern = directory_ + ToNative(start + relative) + "*";
        native_ = kp_find_first(pattern.c_str(), &data);
        found = native_ != nullptr;
      }
      if (found) {
        if (!(data.attributes & KP_FILE_ATTR_DIRECTORY)) {
          Found(data.name);
          return true;
        }
        // "." and "..", and directories kept out of sight by their leading
        // dot. A directory no path can name is not entered: that also ends
        // a walk round a loop of links.
        std::string below = relative + data.name + "\\";
        if (data.name[0] != '.' && start.size() + below.size() <= kVfsMaxPath) queue_.push_back(std::move(below));
        continue;
      }
      if (native_) kp_find_close(native_);
      native_ = nullptr;
      if (!recursive || queue_.empty()) return false;
      relative = std::move(queue_.front());
      queue_.pop_front();
      opened_ = false;
    }
  }

 private:
  std::string directory_;          // the root's directory, kept for the search's whole life
  kp_find_t native_ = nullptr;     // the native search of the current directory
  bool opened_ = false;            // the current directory's search has been started
  std::deque<std::string> queue_;  // directories still to visit, relative to start, ending in a backslash
};

}  // namespace

VfsHandle KORVO_CALL CVfsLocalFileSystem::FindFirst(VfsHandle root, const char* start, int32_t recursive) {
  auto guard = GuardCall("FindFirst");
  return Shielded(kInvalidHandle, [&]() -> VfsHandle {
    VFS_FAIL_IF(!start || root == kInvalidHandle, Sink(), kMsgParamError, kInvalidHandle);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto found = roots_.find(root);
    if (!initialised_ || found == roots_.end()) return kInvalidHandle;
    auto search = std::make_unique<LocalSearch>(found->second.directory);
    search->root = root;
    search->recursive = recursive != 0;
    search->start = SearchStart(start);
    if (!Inside(search->start)) return kInvalidHandle;
    return StartSearch(std::move(search));
  });
}

}  // namespace korvo::vfs
