// find.cpp -- directory searches over FindFirstFile: patterns, case and the
// "." and ".." entries are the host's own.
#include <windows.h>

#include <cstring>
#include <string>

#include "korvo/platform/file.h"
#include "native_path.h"

// Owns the search handle opened by kp_find_first; kp_find_close releases both the handle and this
// record.
struct kp_find_s {
  HANDLE search = INVALID_HANDLE_VALUE;
};

namespace {

void Report(const WIN32_FIND_DATAA& found, kp_find_data_t* data) {
  static_assert(sizeof data->name >= sizeof found.cFileName, "every host name fits");
  std::strcpy(data->name, found.cFileName);
  data->attributes = kp_win32::PlatformAttributes(found.dwFileAttributes);
  // A directory reports size 0; a file joins the two 32-bit halves, so high 1 and low 16 give
  // 4294967312.
  data->size = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? 0
                   : (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

}  // namespace

extern "C" {

kp_find_t kp_find_first(const char* pattern, kp_find_data_t* data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string native = kp_win32::NativePath(pattern);
  if (native.back() == '\\') native += '*';  // "dir/" lists the whole directory
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(native.c_str(), &found);
  // The host's error stays in the thread's last error, and nothing has been allocated yet.
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  Report(found, data);
  auto* f = new kp_find_s;
  f->search = search;
  return f;
}

int kp_find_next(kp_find_t find, kp_find_data_t* data) {
  if (!find || !data) return 0;
  WIN32_FIND_DATAA found;
  // Returns 0 both when the entries run out and on failure, leaving data untouched.
  if (!FindNextFileA(find->search, &found)) return 0;
  Report(found, data);
  return 1;
}

void kp_find_close(kp_find_t find) {
  if (!find) return;
  FindClose(find->search);
  delete find;
}

}
