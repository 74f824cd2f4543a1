// error.cpp -- the thread's last error (GetLastError) and the causes messages print.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "korvo/platform/error.h"

#include <errno.h>

#include "../common/error_cause.h"
#include "system_text.h"

namespace kp_win32 {

std::string SystemText(unsigned long code) {
  const DWORD kept = GetLastError();
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = n ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  const size_t end = result.find_last_not_of(" .\r\n");
  result.erase(end == std::string::npos ? 0 : end + 1);
  SetLastError(kept);
  return result;
}

}  // namespace kp_win32

namespace {

// The host's texts, kept for the life of the process as the callers are
// promised: one entry per code ever asked for, never changed once made.
const char* CachedSystemText(int code) {
  static std::mutex* lock = new std::mutex;
  static auto* texts = new std::map<int, std::string>;
  std::lock_guard<std::mutex> hold(*lock);
  auto it = texts->find(code);
  if (it == texts->end()) it = texts->emplace(code, kp_win32::SystemText(static_cast<DWORD>(code))).first;
  return it->second.c_str();
}

}  // namespace

extern "C" {

int kp_last_error(void) { return static_cast<int>(GetLastError()); }

void kp_set_last_error(int code) { SetLastError(static_cast<DWORD>(code)); }

int kp_error_from_errno(int errno_value) {
  // The C library's numbers for the causes callers tell apart.
  switch (errno_value) {
    case ENOENT: return KP_ERROR_NOT_FOUND;
    case EBUSY: return KP_ERROR_IN_USE;
    case ENOSPC: return KP_ERROR_DISK_FULL;
    case ENOMEM: return KP_ERROR_NO_MEMORY;
    case EINVAL: return KP_ERROR_BAD_NAME;
    case ENAMETOOLONG: return KP_ERROR_BAD_NAME;
    case EISDIR: return KP_ERROR_IS_DIRECTORY;
    case ENOTDIR: return KP_ERROR_NOT_DIRECTORY;
    case EEXIST: return KP_ERROR_EXISTS;
    case EACCES: return KP_ERROR_ACCESS;
    case EPERM: return KP_ERROR_ACCESS;
    case EXDEV: return KP_ERROR_SAME_FILE;
    default: return errno_value;
  }
}

const char* kp_error_cause(int code) {
  if (const char* named = kp_common::NamedCause(code)) return named;
  // The host's own codes for the same causes, and its texts for the rest.
  switch (code) {
    case ERROR_LOCK_VIOLATION: return "in use";
    case ERROR_HANDLE_DISK_FULL: return "disk full";
    case ERROR_OUTOFMEMORY: return "out of memory";
    case ERROR_FILENAME_EXCED_RANGE: return "name refused";
    case ERROR_FILE_EXISTS: return "already exists";
    case ERROR_WRITE_PROTECT: return "read-only file system";
    case ERROR_IO_DEVICE: return "input/output error";
    default: return CachedSystemText(code);
  }
}

}
