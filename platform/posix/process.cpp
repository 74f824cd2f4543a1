// process.cpp -- process and thread identity, the executable's path.
#include "korvo/platform/process.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

extern "C" {

uint32_t kp_process_id(void) { return static_cast<uint32_t>(getpid()); }

uint32_t kp_thread_id(void) {
  // The kernel's thread ID: small, unique in the system, like a Windows one.
  thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

size_t kp_executable_path(char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  ssize_t n = readlink("/proc/self/exe", buf, size);
  if (n <= 0 || static_cast<size_t>(n) >= size) {
    buf[0] = '\0';
    return 0;
  }
  buf[n] = '\0';
  return static_cast<size_t>(n);
}


}
