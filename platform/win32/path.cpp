// path.cpp -- separator and absoluteness rules, and conversion to '\' form.
#include "korvo/platform/path.h"

#include <cstring>

extern "C" {

int kp_path_is_separator(char c) { return c == '\\' || c == '/'; }

// A drive ("C:") or a leading separator ("\dir", "\\server\share").
int kp_path_is_absolute(const char* path) {
  if (!path || !*path) return 0;
  return kp_path_is_separator(path[0]) || std::strchr(path, ':') != nullptr;
}

size_t kp_path_to_native(const char* path, char* out, size_t size) {
  if (!out || size == 0) return 0;
  const size_t n = path ? std::strlen(path) : 0;
  if (n >= size) {
    out[0] = '\0';
    return 0;
  }
  for (size_t i = 0; i < n; ++i) out[i] = path[i] == '/' ? '\\' : path[i];
  out[n] = '\0';
  return n;
}

}
