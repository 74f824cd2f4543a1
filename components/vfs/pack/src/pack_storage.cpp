// pack_storage.cpp -- the storage interface's shared read, and packs in native files.
#include "korvo/pack/storage.h"

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace korvo::vfs {

PackIo PackStorage::ReadExact(uint64_t offset, void* data, uint32_t size) {
  uint32_t got = 0;
  const PackIo io = ReadAt(offset, data, size, &got);
  if (io != PackIo::kOk) return io;
  return got == size ? PackIo::kOk : PackIo::kFailed;
}

bool FilePackStorage::Open(const std::string& path, PackFileMode mode) {
  if (file_.is_open()) return false;
  std::ios::openmode how = std::ios::binary | std::ios::in;
  if (mode != PackFileMode::kRead) how |= std::ios::out;
  if (mode == PackFileMode::kCreate) how |= std::ios::trunc;
  file_.open(path, how);
  if (!file_.is_open()) return false;
  path_ = path;
  writable_ = mode != PackFileMode::kRead;
  return true;
}

void FilePackStorage::Close() {
  if (file_.is_open()) file_.close();
  file_.clear();
}

PackIo FilePackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  *got = 0;
  if (!file_.is_open()) return PackIo::kFailed;
  file_.clear();
  // Seeking past the end is allowed by the stream; only a refused seek fails.
  if (!file_.seekg(std::streamoff(offset), std::ios::beg)) {
    file_.clear();
    return PackIo::kSeekFailed;
  }
  if (size == 0) return PackIo::kOk;
  file_.read(static_cast<char*>(data), std::streamsize(size));
  *got = uint32_t(file_.gcount());
  const bool failed = file_.bad();
  file_.clear();  // the end of the file is a short read, not a failure
  return failed ? PackIo::kFailed : PackIo::kOk;
}

PackIo FilePackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  if (!file_.is_open() || !writable_) return PackIo::kFailed;
  file_.clear();
  if (!file_.seekp(std::streamoff(offset), std::ios::beg)) {
    file_.clear();
    return PackIo::kSeekFailed;
  }
  if (size == 0) return PackIo::kOk;
  if (!file_.write(static_cast<const char*>(data), std::streamsize(size))) {
    file_.clear();
    return PackIo::kFailed;
  }
  return PackIo::kOk;
}

bool FilePackStorage::Size(uint64_t* size) {
  if (!file_.is_open()) return false;
  file_.clear();
  if (!file_.seekg(0, std::ios::end)) {
    file_.clear();
    return false;
  }
  const std::streamoff end = file_.tellg();
  if (end < 0) return false;
  *size = uint64_t(end);
  return true;
}

bool FilePackStorage::Resize(uint64_t size) {
  uint64_t now = 0;
  if (!writable_ || !Size(&now)) return false;
  if (size > now) {
    // Extend by writing zeros: works through the open stream everywhere.
    static const uint8_t kZeros[4096] = {};
    while (now < size) {
      const uint32_t n = uint32_t(std::min<uint64_t>(sizeof kZeros, size - now));
      if (WriteAt(now, kZeros, n) != PackIo::kOk) return false;
      now += n;
    }
    return Flush();
  }
  if (size == now) return true;
  if (!Flush()) return false;
  std::error_code ec;
  std::filesystem::resize_file(path_, size, ec);
  return !ec;
}

bool FilePackStorage::Flush() {
  if (!file_.is_open()) return false;
  file_.clear();
  return bool(file_.flush());
}

}  // namespace korvo::vfs
