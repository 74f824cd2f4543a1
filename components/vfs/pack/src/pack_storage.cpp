// pack_storage.cpp -- the storage interface's shared read, and packs in native files the caller holds open.
#include "korvo/pack/storage.h"

#include "pack_native_file.h"

namespace korvo::vfs {

// A read that succeeds but comes back short counts as kFailed. Any other failure keeps the ReadAt
// code.
PackIo PackStorage::ReadExact(uint64_t offset, void* data, uint32_t size) {
  uint32_t got = 0;
  const PackIo io = ReadAt(offset, data, size, &got);
  if (io != PackIo::kOk) return io;
  return got == size ? PackIo::kOk : PackIo::kFailed;
}

PackIo BorrowedFilePackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  uint64_t at = 0;
  // Each call seeks to offset first, so no position is assumed from an earlier call. A failed seek
  // is reported as kSeekFailed, apart from a failed read.
  if (!kp_file_seek(file_, static_cast<int64_t>(offset), KP_SEEK_BEGIN, &at)) return PackIo::kSeekFailed;
  return kp_file_read(file_, data, size, got) ? PackIo::kOk : PackIo::kFailed;
}

PackIo BorrowedFilePackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  uint64_t at = 0;
  if (!kp_file_seek(file_, static_cast<int64_t>(offset), KP_SEEK_BEGIN, &at)) return PackIo::kSeekFailed;
  return kp_file_write(file_, data, size) ? PackIo::kOk : PackIo::kFailed;
}

// The platform calls return nonzero on success; this turns that into a bool.
bool BorrowedFilePackStorage::Size(uint64_t* size) { return kp_file_get_size(file_, size) != 0; }

// This shares SetNativeFileSize with the other file storage, so it both shortens and lengthens,
// and it fails above INT64_MAX.
bool BorrowedFilePackStorage::Resize(uint64_t size) { return SetNativeFileSize(file_, size); }

bool BorrowedFilePackStorage::Flush() { return kp_file_flush(file_) != 0; }

}  // namespace korvo::vfs
