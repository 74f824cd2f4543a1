// file.cpp -- files and whole-file operations over file descriptors.
#include "korvo/platform/file.h"

#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/fault_gate.h"
#include "file_share.h"
#include "native_path.h"

namespace {

using kp_common::FaultChange;
using kp_common::GateEarlyResult;

}  // namespace

extern "C" {

// Maps stat results onto the platform's attribute bits. A null, empty or unreachable path gives
// KP_FILE_ATTR_INVALID, and a directory gives KP_FILE_ATTR_DIRECTORY alone. stat follows symbolic
// links, so a link reports what it points to.
uint32_t kp_file_attributes(const char* path) {
  if (!path || !*path) return KP_FILE_ATTR_INVALID;
  struct stat st;
  if (stat(kp_posix::NativePath(path).c_str(), &st) != 0) return KP_FILE_ATTR_INVALID;
  if (S_ISDIR(st.st_mode)) return KP_FILE_ATTR_DIRECTORY;
  // 0222 covers the owner, group and other write bits. A mode of 0644 has 0200 set and stays
  // NORMAL; 0444 masks to 0 and adds READONLY.
  return (st.st_mode & 0222) ? KP_FILE_ATTR_NORMAL : KP_FILE_ATTR_NORMAL | KP_FILE_ATTR_READONLY;
}

int kp_file_exists(const char* path) {
  if (!path || !*path) return 0;
  // F_OK asks only whether the path resolves. A directory counts as existing, and a dangling
  // symbolic link does not.
  return access(kp_posix::NativePath(path).c_str(), F_OK) == 0;
}

// Opens for writing, creating the file with mode 0644 (before umask) when missing. It is
// registered as a write that shares reading and writing. O_APPEND is not set, so the position
// starts at 0 and callers reach the end through kp_file_seek_end.
kp_file_t kp_file_open_append(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return KP_INVALID_FILE;
  }
  int fd = open(kp_posix::NativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return KP_INVALID_FILE;
  struct stat st;
  // A failed fstat or a refusal by the share table closes the descriptor. errno is saved across
  // close so the caller sees the cause, such as EBUSY from the share table, rather than what close
  // leaves.
  if (fstat(fd, &st) != 0 || !kp_posix::ShareAdmit(fd, st.st_dev, st.st_ino, KP_FILE_WRITE, KP_SHARE_READ | KP_SHARE_WRITE)) {
    const int error = errno;
    close(fd);
    errno = error;
    return KP_INVALID_FILE;
  }
  return static_cast<kp_file_t>(fd);
}

int kp_file_seek_end(kp_file_t file) {
  // Returns 0 on success or an errno value. EIO is returned when errno is zero after a failure, so
  // every failure gives a nonzero result.
  if (lseek(static_cast<int>(file), 0, SEEK_END) < 0) return errno ? errno : EIO;
  return 0;
}

int kp_file_write(kp_file_t file, const void* data, uint32_t size) {
  // A non-negative result from the fault gate for a write change ends the call with that result
  // before any byte is written.
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  const char* p = static_cast<const char*>(data);
  // write may accept fewer bytes than asked, so the loop resumes after what was taken until size
  // reaches 0. EINTR retries. Any other error returns 0 with write's errno, possibly after some
  // bytes were written. A size of 0 writes nothing and returns 1.
  while (size > 0) {
    ssize_t n = write(static_cast<int>(file), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    p += n;
    size -= static_cast<uint32_t>(n);
  }
  return 1;
}

// The share-table entry is dropped before close, so the descriptor number, once the host reuses
// it, carries no old access or share bits. KP_INVALID_FILE does nothing.
void kp_file_close(kp_file_t file) {
  if (file == KP_INVALID_FILE) return;
  kp_posix::ShareRelease(static_cast<int>(file));
  close(static_cast<int>(file));
}

// access must hold KP_FILE_READ, KP_FILE_WRITE or both; otherwise errno is EINVAL, as it is for an
// empty path or an unknown disposition. Steps run in order: open (creating when asked), refuse
// directories, admit through the share table, then truncate for KP_CREATE_ALWAYS.
kp_file_t kp_file_open(const char* path, uint32_t access, uint32_t share, uint32_t disposition) {
  if (!path || !*path || !(access & (KP_FILE_READ | KP_FILE_WRITE))) {
    errno = EINVAL;
    return KP_INVALID_FILE;
  }
  int flags = O_CLOEXEC;
  if ((access & KP_FILE_READ) && (access & KP_FILE_WRITE))
    flags |= O_RDWR;
  else
    flags |= (access & KP_FILE_WRITE) ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case KP_CREATE_ALWAYS: flags |= O_CREAT; break;  // emptied once the share modes admit the open
    // KP_OPEN_ALWAYS and KP_CREATE_ALWAYS set the same flags; they differ only in the ftruncate
    // after admission.
    case KP_OPEN_ALWAYS: flags |= O_CREAT; break;
    case KP_OPEN_EXISTING: break;
    default: errno = EINVAL; return KP_INVALID_FILE;
  }
  std::string native = kp_posix::NativePath(path);
  int fd = open(native.c_str(), flags, 0644);
  if (fd < 0) return KP_INVALID_FILE;
  // The platform does not open directories as files. Checked on the open
  // descriptor: one lookup of the path, and no window between two.
  struct stat st;
  const bool unknown = fstat(fd, &st) != 0;
  if (unknown || S_ISDIR(st.st_mode)) {
    // errno becomes EISDIR for a directory, or keeps fstat's own error. It is saved before close
    // so close cannot change it.
    const int error = unknown ? errno : EISDIR;
    close(fd);
    errno = error;
    return KP_INVALID_FILE;
  }
  // A file another open refuses to share is left as it is: not emptied.
  if (!kp_posix::ShareAdmit(fd, st.st_dev, st.st_ino, access, share)) {
    // EBUSY is set after close, so close cannot overwrite it.
    close(fd);
    errno = EBUSY;
    return KP_INVALID_FILE;
  }
  // A truncation failure goes through kp_file_close rather than close, because the share table now
  // holds this descriptor and must forget it.
  if (disposition == KP_CREATE_ALWAYS && ftruncate(fd, 0) != 0) {
    const int error = errno;
    kp_file_close(static_cast<kp_file_t>(fd));
    errno = error;
    return KP_INVALID_FILE;
  }
  return static_cast<kp_file_t>(fd);
}

// Fills up to size bytes, looping over short reads. End of file stops early and still returns 1,
// so callers detect it by *read_count < size. An error other than EINTR returns 0, with the bytes
// already read in *read_count.
int kp_file_read(kp_file_t file, void* data, uint32_t size, uint32_t* read_count) {
  uint32_t done = 0;
  char* p = static_cast<char*>(data);
  while (done < size) {
    ssize_t n = read(static_cast<int>(file), p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read_count) *read_count = done;
      return 0;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (read_count) *read_count = done;
  return 1;
}

int kp_file_seek(kp_file_t file, int64_t offset, int origin, uint64_t* position) {
  // Any origin other than KP_SEEK_CURRENT or KP_SEEK_END counts from the start of the file.
  int whence = origin == KP_SEEK_CURRENT ? SEEK_CUR : origin == KP_SEEK_END ? SEEK_END : SEEK_SET;
  off_t at = lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
  if (at < 0) return 0;
  if (position) *position = static_cast<uint64_t>(at);
  return 1;
}

// Positioned calls leave the descriptor's position alone here (pread and
// pwrite); offsets past what off_t can name are refused.
int kp_file_read_at(kp_file_t file, uint64_t offset, void* data, uint32_t size, uint32_t* read_count) {
  uint32_t done = 0;
  char* p = static_cast<char*>(data);
  int ok = 1;
  // Refuses ranges whose end would pass INT64_MAX before any read. For example, offset INT64_MAX -
  // 10 with size 16 exceeds INT64_MAX - 16. *read_count is still set to 0 on that path.
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) {
    errno = EINVAL;
    ok = 0;
  }
  while (ok && done < size) {
    // Each pass reads at offset + done, so a short read continues just after the bytes already
    // placed at p + done.
    ssize_t n = pread(static_cast<int>(file), p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = 0;
    } else if (n == 0) {
      break;
    } else {
      done += static_cast<uint32_t>(n);
    }
  }
  if (read_count) *read_count = done;
  return ok;
}

// Uses the same fault gate and range check as the other writes. pwrite loops over short writes at
// advancing offsets and leaves the descriptor's position unmoved. An error other than EINTR
// returns 0.
int kp_file_write_at(kp_file_t file, uint64_t offset, const void* data, uint32_t size) {
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) {
    errno = EINVAL;
    return 0;
  }
  const char* p = static_cast<const char*>(data);
  uint32_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(static_cast<int>(file), p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    done += static_cast<uint32_t>(n);
  }
  return 1;
}

int kp_file_get_size(kp_file_t file, uint64_t* size) {
  struct stat st;
  if (fstat(static_cast<int>(file), &st) != 0) return 0;
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return 1;
}

// Cuts or extends the file to the current position read with lseek(SEEK_CUR). A position of 100 in
// a 300-byte file leaves 100 bytes. The fault gate is asked with a release change here, not a
// write one.
int kp_file_set_end(kp_file_t file) {
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  off_t at = lseek(static_cast<int>(file), 0, SEEK_CUR);
  return at >= 0 && ftruncate(static_cast<int>(file), at) == 0;
}

int kp_file_flush(kp_file_t file) {
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  // fsync pushes the file's data and metadata to the device; returns 1 on success.
  return fsync(static_cast<int>(file)) == 0;
}

// lstat, not stat, so a symbolic link is removed itself even when it points to a directory. A real
// directory returns 0 without unlink.
int kp_file_delete(const char* path) {
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  if (!path || !*path) return 0;
  std::string native = kp_posix::NativePath(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return unlink(native.c_str()) == 0;
}

int kp_file_copy(const char* from, const char* to, int fail_if_exists) {
  if (!from || !to) return 0;
  // The source shares only reading, so the share table refuses it while this process holds it open
  // for writing. Writers are also kept out during the copy.
  kp_file_t in = kp_file_open(from, KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
  if (in == KP_INVALID_FILE) return 0;
  // Checked after the source opens, so a missing source fails first. errno becomes EEXIST when the
  // target exists.
  if (fail_if_exists && kp_file_exists(to)) {
    kp_file_close(in);
    errno = EEXIST;
    return 0;
  }
  // KP_SHARE_NONE keeps every other open of the target out while it is written. KP_CREATE_ALWAYS
  // empties an existing target only after that admission.
  kp_file_t out = kp_file_open(to, KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
  if (out == KP_INVALID_FILE) {
    kp_file_close(in);
    return 0;
  }
  // Copies in 65536-byte chunks, writing exactly what each read returned. kp_file_read fills the
  // buffer unless it reaches end of file, so a count of 0 ends the loop with ok still 1.
  std::vector<char> buffer(1 << 16);
  int ok = 1;
  for (;;) {
    uint32_t n = 0;
    if (!kp_file_read(in, buffer.data(), static_cast<uint32_t>(buffer.size()), &n)) {
      ok = 0;
      break;
    }
    if (n == 0) break;
    if (!kp_file_write(out, buffer.data(), n)) {
      ok = 0;
      break;
    }
  }
  // Both handles are closed on every path after the loop. A target left partial by a failure stays
  // in place.
  kp_file_close(in);
  kp_file_close(out);
  return ok;
}

// Refuses with EEXIST when the target exists, since rename alone would replace it. rename works
// within one file system only, so a move across devices fails with rename's errno.
int kp_file_move(const char* from, const char* to) {
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  if (!from || !to) return 0;
  std::string a = kp_posix::NativePath(from), b = kp_posix::NativePath(to);
  if (access(b.c_str(), F_OK) == 0) {  // the platform does not replace an existing target
    errno = EEXIST;
    return 0;
  }
  return rename(a.c_str(), b.c_str()) == 0;
}

// Unlike kp_file_move, rename here replaces an existing target in one step. Arguments are checked
// before the fault gate, so bad arguments always fail with EINVAL.
int kp_file_replace(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) {
    errno = EINVAL;
    return 0;
  }
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  return rename(kp_posix::NativePath(from).c_str(), kp_posix::NativePath(to).c_str()) == 0;
}

// fsync on a directory descriptor commits its entries, such as a name just created or renamed
// inside it. errno from fsync is kept across close.
int kp_dir_flush(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return 0;
  }
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  const int fd = open(kp_posix::NativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int ok = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return ok;
}

// Only READONLY is honoured. With it, all three write bits are cleared (0644 becomes 0444);
// without it, only the owner write bit is added (0444 becomes 0644). Setuid, setgid and sticky
// bits within 07777 are kept.
int kp_file_set_attributes(const char* path, uint32_t attributes) {
  if (!path || !*path) return 0;
  std::string native = kp_posix::NativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return 0;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & KP_FILE_ATTR_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  return chmod(native.c_str(), mode) == 0;
}

int kp_dir_create(const char* path) {
  if (!path || !*path) return 0;
  // Uses mode 0755 before umask. Fails when the path exists or its parent is missing.
  return mkdir(kp_posix::NativePath(path).c_str(), 0755) == 0;
}

int kp_dir_remove(const char* path) {
  if (!path || !*path) return 0;
  // rmdir removes only an empty directory.
  return rmdir(kp_posix::NativePath(path).c_str()) == 0;
}

// Returns the length written without the terminator. It returns 0 for an empty path, an unreadable
// working directory, or a result that needs size bytes or more; in the last case out becomes an
// empty string.
size_t kp_full_path(const char* path, char* out, size_t size) {
  if (!path || !*path || !out || size == 0) return 0;
  std::string native = kp_posix::NativePath(path);
  // A relative path is joined to getcwd's result, so the answer depends on the process's current
  // directory at the call.
  if (native[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    native = std::string(cwd) + "/" + native;
  }
  // Fold "." and ".." and repeated separators without touching the disk.
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits on every '/', skipping the empty parts from leading or doubled slashes. '..' pops the
  // last part and is ignored at the root, so '/a/../../b' gives '/b'. Symbolic links are not
  // resolved.
  while (start <= native.size()) {
    size_t slash = native.find('/', start);
    std::string part = native.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string full;
  for (const std::string& p : parts) full += "/" + p;
  if (full.empty()) full = "/";
  // A trailing slash in the input is kept unless the result is the root: '/a/b/' stays '/a/b/',
  // and '/' stays '/'.
  bool trailing = native.size() > 1 && native.back() == '/';
  if (trailing && full != "/") full += "/";
  // full.size() >= size leaves no room for the terminator, so a 5-character result needs size 6.
  if (full.size() >= size) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, full.c_str(), full.size() + 1);
  return full.size();
}

}
