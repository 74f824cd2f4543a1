// native_files.cpp -- native paths, whole files and whole trees of the local file system, over the platform.
#include "native_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "buffer.h"
#include "vfs_paths.h"
#include "korvo/platform/file.h"
#include "korvo/platform/path.h"
#include "korvo/vfs/owned.h"

namespace korvo::vfs::localfs {
namespace {

bool IsDirectory(uint32_t attributes) {
  return attributes != KP_FILE_ATTR_INVALID && (attributes & KP_FILE_ATTR_DIRECTORY) != 0;
}

// The directory path without its trailing separator, as removal wants it.
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && kp_path_is_separator(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::string ToNative(std::string text) {
  for (char& c : text)
    if (kp_path_is_separator(c)) c = KP_PATH_SEP;
  return text;
}

std::string NativeDirectory(const char* text) {
  const std::string given = NormaliseLinePath(text);
  if (given.empty()) return std::string();
  char full[kVfsMaxPath + 1];
  if (!kp_full_path(given.c_str(), full, sizeof full)) return std::string();
  std::string directory = ToNative(full);
  if (directory.empty() || directory.back() != KP_PATH_SEP) directory += KP_PATH_SEP;
  return directory;
}

bool IsNativeFile(const std::string& path) {
  const uint32_t attributes = kp_file_attributes(path.c_str());
  return attributes != KP_FILE_ATTR_INVALID && !(attributes & KP_FILE_ATTR_DIRECTORY);
}

IVfsBuffer* ReadNativeFile(const std::string& path) {
  const kp_file_t file = kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
  if (file == KP_INVALID_FILE) return nullptr;
  Owned<IVfsBuffer> buffer;
  uint64_t size = 0;
  if (kp_file_get_size(file, &size) && size <= INT32_MAX) {
    buffer.reset(CreateBuffer(static_cast<int32_t>(size), nullptr));
    uint32_t got = 0;
    if (buffer && size > 0 &&
        (!kp_file_read(file, buffer->GetData(), static_cast<uint32_t>(size), &got) || got != size))
      buffer.reset();
  }
  kp_file_close(file);
  return buffer.release();
}

bool WriteNativeFile(const std::string& path, const uint8_t* data, uint32_t size) {
  // Created anew: a longer file written before must not keep its tail.
  const kp_file_t file = kp_file_open(path.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
  if (file == KP_INVALID_FILE) return false;
  const bool ok = size == 0 || kp_file_write(file, data, size) != 0;
  kp_file_close(file);
  return ok;
}

bool CreateNativeDirectoriesAlong(const std::string& path) {
  const size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) return true;
  for (size_t at = path.find_first_of("\\/"); at != std::string::npos && at <= last;
       at = path.find_first_of("\\/", at + 1)) {
    if (at == 0 || kp_path_is_separator(path[at - 1]) || path[at - 1] == ':') continue;  // the top, a drive
    const std::string directory = path.substr(0, at);
    const uint32_t attributes = kp_file_attributes(directory.c_str());
    if (attributes != KP_FILE_ATTR_INVALID) {
      if (!IsDirectory(attributes)) return false;
      continue;
    }
    // Another party may have made it meanwhile.
    if (!kp_dir_create(directory.c_str()) && !IsDirectory(kp_file_attributes(directory.c_str()))) return false;
  }
  return true;
}

bool IsSelfOrParent(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

bool RemoveNativeTree(const std::string& directory, bool keep_top) {
  const std::string top = WithoutTrailingSeparator(directory);
  if (!IsDirectory(kp_file_attributes(top.c_str()))) return false;
  // The platform's search reports a link to a directory as a directory. A
  // link is removed as a file is (a real directory never is), so trying
  // that first removes the link and leaves the tree it points to alone.
  if (!keep_top && kp_file_delete(top.c_str())) return true;
  // Depth first; every directory visited goes to the front of the removal
  // list, so that it is removed after every directory below it.
  std::vector<std::string> pending{top + KP_PATH_SEP};
  std::vector<std::string> removal;  // visited order; removed from the back
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    if (current.size() > top.size() + 1) removal.push_back(WithoutTrailingSeparator(current));
    kp_find_data_t data;
    kp_find_t search = kp_find_first((current + "*").c_str(), &data);
    for (bool more = search != nullptr; more; more = kp_find_next(search, &data) != 0) {
      if (IsSelfOrParent(data.name)) continue;
      const std::string path = current + data.name;
      if (data.attributes & KP_FILE_ATTR_DIRECTORY) {
        if (!kp_file_delete(path.c_str())) pending.push_back(path + KP_PATH_SEP);
      } else if (!kp_file_delete(path.c_str())) {
        kp_find_close(search);
        return false;
      }
    }
    kp_find_close(search);
  }
  for (auto it = removal.rbegin(); it != removal.rend(); ++it)
    if (!kp_dir_remove(it->c_str())) return false;
  return keep_top || kp_dir_remove(top.c_str()) != 0;
}

}  // namespace korvo::vfs::localfs
