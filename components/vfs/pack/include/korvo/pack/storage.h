// storage.h -- byte storage under a pack: read and write at an offset, size, resize, flush; packs in native files.
#ifndef KORVO_PACK_STORAGE_H
#define KORVO_PACK_STORAGE_H

#include <stdint.h>

#include <fstream>
#include <string>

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
  // Pushes buffered writes to the medium.
  virtual bool Flush() = 0;

  // ReadAt that counts a short read as kFailed.
  PackIo ReadExact(uint64_t offset, void* data, uint32_t size);
};

// How a file-backed storage opens its file.
enum class PackFileMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write
  kCreate,     // created, or truncated when it exists; read and write
};

// A pack in a native file, through the standard library's file streams.
class FilePackStorage final : public PackStorage {
 public:
  // Opens path (narrow text in the platform's encoding); false when the
  // file cannot be opened as asked. A storage is opened once.
  bool Open(const std::string& path, PackFileMode mode);
  bool IsOpen() const { return file_.is_open(); }
  void Close();

  PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) override;
  PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) override;
  bool Size(uint64_t* size) override;
  bool Resize(uint64_t size) override;
  bool Flush() override;

 private:
  std::fstream file_;
  std::string path_;
  bool writable_ = false;
};

}  // namespace korvo::vfs

#endif
