// pack_storage.cpp -- the storage interface's shared read, and packs in native files, opened here or borrowed.
#include "korvo/pack/storage.h"

namespace korvo::vfs {

PackIo PackStorage::ReadExact(uint64_t offset, void* data, uint32_t size) {
  uint32_t got = 0;
  const PackIo io = ReadAt(offset, data, size, &got);
  if (io != PackIo::kOk) return io;
  return got == size ? PackIo::kOk : PackIo::kFailed;
}

namespace {

// Offsets the platform's positioned calls cannot reach fail as a seek
// would have.
bool Reachable(uint64_t offset, uint32_t size) { return offset <= uint64_t(INT64_MAX) - size; }

// Ends the file at size bytes (shortening or lengthening it); the
// position is left there.
bool SetFileSize(kp_file_t file, uint64_t size) {
  uint64_t at = 0;
  return kp_file_seek(file, static_cast<int64_t>(size), KP_SEEK_BEGIN, &at) && kp_file_set_end(file);
}

}  // namespace

bool FilePackStorage::Open(const std::string& path, PackFileMode mode) {
  if (IsOpen()) return false;
  const bool read_only = mode == PackFileMode::kRead;
  const uint32_t access = read_only ? KP_FILE_READ : KP_FILE_READ | KP_FILE_WRITE;
  const uint32_t share = read_only ? KP_SHARE_READ : KP_SHARE_NONE;
  const uint32_t disposition = mode == PackFileMode::kCreate ? KP_CREATE_ALWAYS : KP_OPEN_EXISTING;
  file_ = kp_file_open(path.c_str(), access, share, disposition);
  writable_ = !read_only;
  return IsOpen();
}

void FilePackStorage::Close() {
  kp_file_close(file_);
  file_ = KP_INVALID_FILE;
}

PackIo FilePackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  *got = 0;
  if (!IsOpen()) return PackIo::kFailed;
  if (!Reachable(offset, size)) return PackIo::kSeekFailed;
  if (size == 0) return PackIo::kOk;
  return kp_file_read_at(file_, offset, data, size, got) ? PackIo::kOk : PackIo::kFailed;
}

PackIo FilePackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  if (!IsOpen() || !writable_) return PackIo::kFailed;
  if (!Reachable(offset, size)) return PackIo::kSeekFailed;
  if (size == 0) return PackIo::kOk;
  return kp_file_write_at(file_, offset, data, size) ? PackIo::kOk : PackIo::kFailed;
}

bool FilePackStorage::Size(uint64_t* size) { return IsOpen() && kp_file_get_size(file_, size); }

bool FilePackStorage::Resize(uint64_t size) {
  return IsOpen() && writable_ && Reachable(size, 0) && SetFileSize(file_, size);
}

bool FilePackStorage::Flush() { return IsOpen(); }

PackIo BorrowedFilePackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  uint64_t at = 0;
  if (!kp_file_seek(file_, static_cast<int64_t>(offset), KP_SEEK_BEGIN, &at)) return PackIo::kSeekFailed;
  return kp_file_read(file_, data, size, got) ? PackIo::kOk : PackIo::kFailed;
}

PackIo BorrowedFilePackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  uint64_t at = 0;
  if (!kp_file_seek(file_, static_cast<int64_t>(offset), KP_SEEK_BEGIN, &at)) return PackIo::kSeekFailed;
  return kp_file_write(file_, data, size) ? PackIo::kOk : PackIo::kFailed;
}

bool BorrowedFilePackStorage::Size(uint64_t* size) { return kp_file_get_size(file_, size) != 0; }

bool BorrowedFilePackStorage::Resize(uint64_t size) { return SetFileSize(file_, size); }

bool BorrowedFilePackStorage::Flush() { return kp_file_flush(file_) != 0; }

}  // namespace korvo::vfs
