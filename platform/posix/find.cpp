// find.cpp -- directory searches with the platform's wildcard patterns.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "korvo/platform/file.h"
#include "native_path.h"

// Holds the state of one search: the open directory stream, the directory part used to stat each
// entry by full path, and the name pattern tested against each entry.
struct kp_find_s {
  DIR* dir = nullptr;
  std::string directory;  // with a trailing '/'
  std::string pattern;
};

namespace {

// '*' any run, '?' one character; letters match without regard to case.
bool WildcardMatch(const char* pattern, const char* name) {
  // '*' and '*.*' match every name, including names without a dot.
  if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
  const char* star = nullptr;
  const char* resume = nullptr;
  // On a mismatch after a '*', the star absorbs one more name character and matching restarts
  // after it. For 'a*c' against 'abbc', 'c' fails on 'b' twice, and the third try lines up.
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The next entry matching the pattern; false at the end.
bool NextMatch(kp_find_s* f, kp_find_data_t* data) {
  while (struct dirent* e = readdir(f->dir)) {
    if (!WildcardMatch(f->pattern.c_str(), e->d_name)) continue;
    // Names that would not fit data->name with their terminator are skipped, not cut.
    if (std::strlen(e->d_name) >= sizeof data->name) continue;
    struct stat st;
    std::string full = f->directory + e->d_name;
    if (stat(full.c_str(), &st) != 0) continue;  // vanished, or a dangling link
    std::strcpy(data->name, e->d_name);
    data->attributes = S_ISDIR(st.st_mode) ? KP_FILE_ATTR_DIRECTORY : KP_FILE_ATTR_NORMAL;
    // Only files can carry READONLY; directories never do, and their size is reported as 0.
    if (!S_ISDIR(st.st_mode) && !(st.st_mode & 0222)) data->attributes |= KP_FILE_ATTR_READONLY;
    data->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

kp_find_t kp_find_first(const char* pattern, kp_find_data_t* data) {
  if (!pattern || !*pattern || !data) return nullptr;
  std::string native = kp_posix::NativePath(pattern);
  size_t slash = native.find_last_of('/');
  auto* f = new kp_find_s;
  // Without a '/', the search is in the current directory. With one, everything up to the last '/'
  // is the directory and the rest the pattern, so 'logs/' searches 'logs/' for '*'.
  f->directory = slash == std::string::npos ? std::string("./") : native.substr(0, slash + 1);
  f->pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (f->pattern.empty()) f->pattern = "*";
  f->dir = opendir(f->directory.c_str());
  // A handle is returned only when a first match exists. A search with no match frees itself and
  // returns null.
  if (!f->dir || !NextMatch(f, data)) {
    kp_find_close(f);
    return nullptr;
  }
  return f;
}

int kp_find_next(kp_find_t find, kp_find_data_t* data) {
  if (!find || !data) return 0;
  return NextMatch(find, data) ? 1 : 0;
}

void kp_find_close(kp_find_t find) {
  if (!find) return;
  if (find->dir) closedir(find->dir);
  delete find;
}

}
