// file_share.cpp -- the table of open files and their share modes.
#include "file_share.h"

#include <errno.h>
#include <sys/file.h>

#include <mutex>
#include <unordered_map>

#include "korvo/platform/file.h"

namespace kp_posix {
namespace {

struct OpenFile {
  dev_t device;
  ino_t inode;
  uint32_t access;
  uint32_t share;
};

// Whether an open with (access, share) may stand beside one with (held_access, held_share).
bool Compatible(uint32_t access, uint32_t share, uint32_t held_access, uint32_t held_share) {
  auto allows = [](uint32_t share_bits, uint32_t access_bits) {
    return (!(access_bits & KP_FILE_READ) || (share_bits & KP_SHARE_READ)) &&
           (!(access_bits & KP_FILE_WRITE) || (share_bits & KP_SHARE_WRITE));
  };
  return allows(held_share, access) && allows(share, held_access);
}

// Few files are open at once, so one map by descriptor, searched whole on
// admission, is enough.
struct ShareTable {
  std::mutex lock;
  std::unordered_map<int, OpenFile> by_fd;
};

ShareTable& Table() {
  static ShareTable* table = new ShareTable;  // outlives every module's exit-time closes
  return *table;
}

// Other processes are reached through the host's whole-file locks, which
// know only shared and exclusive: an open that keeps writers out takes a
// shared lock, and one that writes while keeping writers out, or keeps
// everyone out, an exclusive one. Two opens whose locks conflict are
// always two that the rule refuses, so this never refuses more than the
// rule does; it misses the rarer refusals (a reader keeping out a writer
// that shares writing), which hold within the process through the table.
int HostLockFor(uint32_t access, uint32_t share) {
  if (share & KP_SHARE_WRITE) return 0;
  if (share == KP_SHARE_NONE || (access & KP_FILE_WRITE)) return LOCK_EX;
  return LOCK_SH;
}

// Takes the lock without waiting; true when taken, or when the file's
// file system keeps no locks (the rule then holds within the process only).
bool TakeHostLock(int fd, int kind) {
  if (kind == 0) return true;
  while (flock(fd, kind | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
  return true;
}

}  // namespace

bool ShareAdmit(int fd, dev_t device, ino_t inode, uint32_t access, uint32_t share) {
  ShareTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  table.by_fd.erase(fd);
  for (const auto& [held_fd, held] : table.by_fd) {
    if (held.device == device && held.inode == inode && !Compatible(access, share, held.access, held.share)) {
      errno = EBUSY;
      return false;
    }
  }
  if (!TakeHostLock(fd, HostLockFor(access, share))) {
    errno = EBUSY;
    return false;
  }
  table.by_fd[fd] = OpenFile{device, inode, access, share};
  return true;
}

void ShareRelease(int fd) {
  ShareTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  table.by_fd.erase(fd);
}

}  // namespace kp_posix
