// path.cpp -- separator and absoluteness rules, and conversion to host form:
// the platform's own rules, the same on every host.
#include "korvo/platform/path.h"

#include <cstring>

extern "C" {

int kp_path_is_separator(char c) { return c == '\\' || c == '/'; }

int kp_path_is_absolute(const char* path) {
  if (!path || !*path) return 0;
  return kp_path_is_separator(path[0]) || std::strchr(path, ':') != nullptr;
}

size_t kp_path_to_native(const char* path, char* out, size_t size) {
  if (!out || size == 0) return 0;
  size_t n = path ? std::strlen(path) : 0;
  if (n >= size) {
    out[0] = '\0';
    return 0;
  }
  for (size_t i = 0; i < n; ++i) out[i] = kp_path_is_separator(path[i]) ? KP_PATH_SEP : path[i];
  out[n] = '\0';
  return n;
}

}
