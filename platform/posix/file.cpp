// file.cpp -- file attributes and append-only files over file descriptors.
#include "korvo/platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "native_path.h"

extern "C" {

uint32_t kp_file_attributes(const char* path) {
  if (!path || !*path) return KP_FILE_ATTR_INVALID;
  struct stat st;
  if (stat(kp_posix::NativePath(path).c_str(), &st) != 0) return KP_FILE_ATTR_INVALID;
  return S_ISDIR(st.st_mode) ? KP_FILE_ATTR_DIRECTORY : KP_FILE_ATTR_NORMAL;
}

int kp_file_exists(const char* path) {
  if (!path || !*path) return 0;
  return access(kp_posix::NativePath(path).c_str(), F_OK) == 0;
}

kp_file_t kp_file_open_append(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return KP_INVALID_FILE;
  }
  int fd = open(kp_posix::NativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd < 0 ? KP_INVALID_FILE : static_cast<kp_file_t>(fd);
}

int kp_file_seek_end(kp_file_t file) {
  if (lseek(static_cast<int>(file), 0, SEEK_END) < 0) return errno ? errno : EIO;
  return 0;
}

int kp_file_write(kp_file_t file, const void* data, uint32_t size) {
  const char* p = static_cast<const char*>(data);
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

void kp_file_close(kp_file_t file) {
  if (file != KP_INVALID_FILE) close(static_cast<int>(file));
}

}
