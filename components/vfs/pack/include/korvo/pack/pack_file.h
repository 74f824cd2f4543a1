// pack_file.h -- one open pack: its head and FDT in memory over a storage, opened, read, written and stored.
#ifndef KORVO_PACK_PACK_FILE_H
#define KORVO_PACK_PACK_FILE_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "korvo/pack/error_sink.h"
#include "korvo/pack/fdt.h"
#include "korvo/pack/fdt_codec.h"
#include "korvo/pack/format.h"
#include "korvo/pack/storage.h"

namespace korvo::vfs {

// Which of the two ways a pack is open: mounted read-only, or opened for
// writing. The two read paths differ in their messages.
enum class PackAccess {
  kMounted,
  kWritable,
};

// How a pack is used.
struct PackOptions {
  PackAccess access = PackAccess::kWritable;  // which read path and messages apply
  bool writable = false;                      // whether data and the FDT may be written
  const PackFdtCodec* codec = nullptr;        // the "?fdt" filter; null keeps the FDT plain
  std::string path;                           // the pack's full path, for messages
  PackErrorSink errors;
};

// A pack over a storage that outlives it. Not thread-safe: one pack is used
// from one thread at a time.
class PackFile {
 public:
  PackFile(PackStorage& storage, PackOptions options) : storage_(storage), options_(std::move(options)) {}

  // Every call below returns true on success. A failure returns false
  // after reporting its message(s) to options().errors, unless it says
  // otherwise.

  // Starts a new pack: a fresh head, written at once; empty FDT. Reports
  // nothing (the caller names the pack in its own message).
  bool Create();

  // Reads the head and the FDT and links the table into its tree. A pack
  // opened for writing must carry the magic this system writes at
  // creation, so that no other file is taken for an empty pack and written
  // over (a mounted one is read as it is). A failed
  // FDT read reports "read [path] FDT error" (mounted) or "read file[path]
  // fdt error" (writable), a failed relink "VFS[path] fdt relink error!".
  // On failure the pack is left empty.
  bool Open();

  // Reads the file's content as stored (before its filter's load step) into
  // *data. Fails on a chain that is damaged, or does not hold exactly
  // storedSize bytes, before allocating for a size the pack cannot hold.
  bool ReadData(const PackFdtRecord& record, std::vector<uint8_t>* data);

  // Stores size bytes as the file's content: its own blocks first, then
  // free blocks, then new ones at the end of the block area; what is left
  // over goes to the free list. Sets the record's firstBlock and both sizes
  // to size. A damaged chain of its own fails with nothing written; a
  // damaged free list or an I/O failure may stop the write part way.
  // "root couldn't write" when the pack is not writable.
  bool WriteData(PackFdtRecord& record, const uint8_t* data, uint32_t size);

  // Frees the file's blocks onto the free list; its firstBlock and sizes
  // become 0. "free file block error" on failure; a damaged chain frees
  // nothing.
  bool FreeData(PackFdtRecord& record);

  // Writes the head and, when there is a block area or any record, the FDT
  // at dataEnd, then flushes the storage. A pack with records but no block
  // yet gets its FDT right after the head, so that its entries are kept.
  bool Store();

  // Makes every change since the last commit durable at once: stores the
  // head and the FDT, then commits the storage. On failure the storage
  // still holds what it held before the change; Abandon drops the change.
  bool Commit();
  // Drops the changes since the last commit: the storage's held-back
  // writes, then the head and the FDT read again from what it holds. False
  // when they cannot be read again (the pack is then left empty).
  bool Abandon();

  // Marks where a change starts, for Undo.
  void Mark();
  // Takes back the change since Mark: the storage's writes, the head, and
  // what WriteData and FreeData did to records. Records appended to the
  // table since are the caller's to remove: there were marked_records()
  // at the mark, and every later one is new. False when the storage
  // cannot take its writes back.
  bool Undo();
  size_t marked_records() const { return change_.records; }

  // The head and table in memory; changes reach the file at Store.
  PackHead& head() { return head_; }
  const PackHead& head() const { return head_; }
  PackFdt& fdt() { return fdt_; }
  const PackFdt& fdt() const { return fdt_; }
  const PackOptions& options() const { return options_; }

 private:
  bool CheckWritable();

  // Notes the record's content before WriteData or FreeData changes it.
  void Remember(PackFdtRecord& record);

  // What the change since Mark may have to give back.
  struct Change {
    bool marked = false;
    PackHead head;
    size_t records = 0;
    std::vector<std::pair<PackFdtRecord*, PackFdtFixed>> contents;
  };

  PackStorage& storage_;
  PackOptions options_;
  PackHead head_;
  PackFdt fdt_;
  Change change_;
};

}  // namespace korvo::vfs

#endif
