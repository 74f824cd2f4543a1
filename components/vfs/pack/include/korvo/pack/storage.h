// storage.h -- byte storage under a pack: read and write at an offset, size, resize, flush; packs in native files.
#ifndef KORVO_PACK_STORAGE_H
#define KORVO_PACK_STORAGE_H

#include <stdint.h>

#include <memory>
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

  // A storage may hold writes back until Commit makes them all reach what
  // lies under it at once (and, for a file, reach the medium so that a
  // crash at any instant leaves all of them or none); Abandon drops what is
  // held back. One that writes at once answers true and has nothing to drop.
  virtual bool Commit() { return true; }
  virtual void Abandon() {}
  // Within what is held back, one change can be taken back: Mark notes
  // where it starts, RollBack drops every write since (false from a
  // storage that wrote them at once).
  virtual void Mark() {}
  virtual bool RollBack() { return false; }
  // Bytes held back, 0 for a storage that writes at once.
  virtual uint64_t HeldBytes() const { return 0; }

  // The platform's error code of the last call that failed for a reason
  // of the host (a full disk, an I/O error, no memory), 0 when none did
  // since ClearError: a failure with none is the pack's own damage.
  int error() const { return error_; }
  void ClearError() { error_ = 0; }

  // ReadAt that counts a short read as kFailed.
  PackIo ReadExact(uint64_t offset, void* data, uint32_t size);

 protected:
  int error_ = 0;
};

// How a file-backed storage opens its file, and whom it shares it with:
// a reader shares with other readers, in this process and any other; a
// writer with no one, so that no reader sees blocks change under it and no
// second table is stored over its own.
enum class PackFileMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write; changes held back until Commit
  kCreate,     // a new pack, written beside the path and put in its place by Publish
};

// A pack in a native file, reached through the platform's file functions
// only. Opened for writing, it holds every write back until Commit, which
// makes them durable all together through the rollback journal beside the
// pack (see pack_journal.h); opening a pack whose journal was left by a
// change that stopped part way first rolls that change back. A new pack
// is written to "<path>-new" and replaces path at Publish, so that a
// failed creation leaves what was there before.
class FilePackStorage final : public PackStorage {
 public:
  FilePackStorage();
  ~FilePackStorage() override;
  FilePackStorage(const FilePackStorage&) = delete;
  FilePackStorage& operator=(const FilePackStorage&) = delete;

  // Opens path (narrow text in the platform's encoding) with the access
  // and sharing of mode; false when the file cannot be opened so (error()
  // tells why: KP_ERROR_IN_USE when another open holds it), when a change
  // left unfinished cannot be rolled back, or when this storage is open
  // already.
  bool Open(const std::string& path, PackFileMode mode);
  bool IsOpen() const;
  // A new pack: commits, makes the file durable and puts it in place of
  // the path; from then on it is an existing pack open for writing (the
  // file is closed and opened again around the rename, which Windows
  // makes only between closed files). True with nothing to do for other
  // modes.
  bool Publish();
  // Closes the file, dropping writes held back; a new pack never published
  // is deleted.
  void Close();

  PackIo ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) override;
  PackIo WriteAt(uint64_t offset, const void* data, uint32_t size) override;
  bool Size(uint64_t* size) override;
  bool Resize(uint64_t size) override;
  bool Flush() override;
  bool Commit() override;
  void Abandon() override;
  void Mark() override;
  bool RollBack() override;
  uint64_t HeldBytes() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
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
