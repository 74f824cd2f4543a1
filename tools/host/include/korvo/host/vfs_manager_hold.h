// vfs_manager_hold.h -- the file system manager as a host holds it for one job: initialised, and ended on every way out.
#ifndef KORVO_HOST_VFS_MANAGER_HOLD_H
#define KORVO_HOST_VFS_MANAGER_HOLD_H

#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "korvo/host/factory_host.h"

namespace korvo_tool {

// The manager is a singleton: a release without force leaves it alive, so
// the hold ends it with a forced release (OwnedSingleton), after unmounting
// everything, and nothing is left alive when the library unloads.
class VfsManagerHold {
 public:
  explicit VfsManagerHold(const FactoryHost& host)
      : manager_(host.CreateAs<korvo::vfs::IVfsFileSystemManager>()) {
    if (manager_ && !manager_->Init()) manager_.reset();
  }
  ~VfsManagerHold() {
    if (manager_) manager_->UnmountAll();
  }
  VfsManagerHold(const VfsManagerHold&) = delete;
  VfsManagerHold& operator=(const VfsManagerHold&) = delete;

  // Null when the manager could not be made or initialised.
  korvo::vfs::IVfsFileSystemManager* get() const { return manager_.get(); }

 private:
  korvo::vfs::OwnedSingleton<korvo::vfs::IVfsFileSystemManager> manager_;
};

}  // namespace korvo_tool

#endif
