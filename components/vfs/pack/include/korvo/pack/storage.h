// storage.h -- byte storage under a pack: read and write at an offset, size, resize, flush; packs in native files.
#ifndef KORVO_PACK_STORAGE_H
#define KORVO_PACK_STORAGE_H

#include <stdint.h>

#include <string>

#include "korvo/platform/file.h"

namespace korvo::vfs {

// Outcome of one storage call. A seek failure is told apart because the
// pack messages do ("wrong set file offset" against "read file error!").
enum class PackIo {
  kOk,
  kSeekFailed,
  kFailed,
};

// What a pack is read from and written to. Offsets are 64-bit so that an
// FDT may run past the 4 GiB that the pack's own offsets can name.
class PackStorage {
 public:
  virtual ~PackStorage() = default;

  // Reads up to size bytes at offset into data; *got receives the number
  // read. Reading at or past the end is kOk with a short count.
  virtual PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) = 0;
  // Writes size bytes at offset, growing the storage as needed (a gap
  // before offset reads as zero). A short write is kFailed.
  virtual PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) = 0;
  // Current size in bytes; false when it cannot be told.
  virtual bool Size(uint64_t* size) = 0;
  // Truncates or extends (with zero bytes) to exactly size bytes.
  virtual bool Resize(uint64_t size) = 0;
  // Hands writes the storage still holds to what lies under it; true when
  // there are none left.
  virtual bool Flush() = 0;

  // ReadAt that counts a short read as kFailed.
  PackIo ReadExact(uint64_t offset, void* data, uint32_t size);
};

// How a file-backed storage opens its file, and whom it shares it with:
// a reader shares with other readers; a writer with no one, so that no
// reader sees blocks change under it and no second table is stored over
// its own.
enum class PackFileMode {
  kRead,       // existing file, read only; shared with readers
  kReadWrite,  // existing file, read and write; not shared
  kCreate,     // created, or emptied when it exists; read and write; not shared
};

// A pack in a native file, reached through the platform's file functions
// only. Every write goes to the platform at once: the storage holds
// nothing back, so Flush has nothing to hand on (as for every other file
// this system writes, the medium's own caching is left to the system).
class FilePackStorage final : public PackStorage {
 public:
  FilePackStorage() = default;
  ~FilePackStorage() override { Close(); }
  FilePackStorage(const FilePackStorage&) = delete;
  FilePackStorage& operator=(const FilePackStorage&) = delete;

  // Opens path (narrow text in the platform's encoding) with the access
  // and sharing of mode; false when the file cannot be opened so, or when
  // this storage is open already.
  bool Open(const std::string& path, PackFileMode mode);
  bool IsOpen() const { return file_ != KP_INVALID_FILE; }
  // Closes the file; nothing when it is not open.
  void Close();

  PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) override;
  PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) override;
  bool Size(uint64_t* size) override;
  bool Resize(uint64_t size) override;
  bool Flush() override;

 private:
  kp_file_t file_ = KP_INVALID_FILE;
  bool writable_ = false;
};

// A pack in a native file the caller opened and keeps: the storage never
// closes it. Each read or write seeks to its offset and leaves the
// handle's position after the bytes it moved, as the caller's own seek and
// read would; positioned calls would leave it wherever the platform does,
// and the caller goes on using the handle. Flush hands the file's writes
// to the medium.
class BorrowedFilePackStorage final : public PackStorage {
 public:
  explicit BorrowedFilePackStorage(kp_file_t file) : file_(file) {}
  BorrowedFilePackStorage(const BorrowedFilePackStorage&) = delete;
  BorrowedFilePackStorage& operator=(const BorrowedFilePackStorage&) = delete;

  PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) override;
  PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) override;
  bool Size(uint64_t* size) override;
  bool Resize(uint64_t size) override;
  bool Flush() override;

 private:
  kp_file_t file_;
};

}  // namespace korvo::vfs

#endif
