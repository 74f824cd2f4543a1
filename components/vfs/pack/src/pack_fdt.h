// pack_fdt.h -- the in-memory file descriptor table: records, tree links, parse, relink, store.
#ifndef KORVO_VFS_PACK_FDT_H
#define KORVO_VFS_PACK_FDT_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "pack_codec.h"
#include "pack_errors.h"
#include "pack_format.h"
#include "pack_storage.h"

namespace korvo::vfs {

// One FDT record: its name, the stored fixed part, and the in-memory tree
// links that replace the stored links while the pack is open.
struct PackFdtRecord {
  uint32_t headTag = kPackHeadTag;
  std::string name;  // one path component, ANSI code page, no terminator
  PackFdtFixed fixed;

  PackFdtRecord* parent = nullptr;  // directory holding this entry, null at the top
  PackFdtRecord* next = nullptr;    // next entry of the same directory
  PackFdtRecord* prev = nullptr;    // previous entry of the same directory
  PackFdtRecord* child = nullptr;   // first entry inside this directory

  bool IsFile() const { return (fixed.kind & kPackKindFile) != 0; }
  bool IsDirectory() const { return (fixed.kind & kPackKindDirectory) != 0; }
};

// The table in stored order. Records keep their addresses while they are in
// the table. Invariants kept by every operation and required of every table
// read from disk: the records form a forest whose top-level sibling list
// starts at the first record; every entry follows its directory in the
// table and every sibling list runs forward through the table. Those are
// what a lookup that starts at the first record relies on, and they make
// every walk over the links finish.
class PackFdt {
 public:
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  PackFdtRecord* at(size_t index) const { return records_[index].get(); }
  // The first entry of the top level, null when the table is empty.
  PackFdtRecord* first() const { return records_.empty() ? nullptr : records_.front().get(); }

  // Creates a record named name of the given kind, appended at the end of
  // the table and at the end of parent's entries (the top level when parent
  // is null). parent must be a record of this table; null when it is not a
  // directory or the name is longer than a name can be.
  PackFdtRecord* Append(PackFdtRecord* parent, const std::string& name, uint32_t kind);

  // Unlinks record from its sibling list and drops it from the table. A
  // directory must be emptied first: false (and nothing changed) while it
  // has entries or when record is not in this table.
  bool Remove(PackFdtRecord* record);

  // Drops every record.
  void Clear() { records_.clear(); }

  // Index of record in the table, or -1.
  long IndexOf(const PackFdtRecord* record) const;

  // Appends a record as read from disk, links unresolved (parse only).
  void AppendParsed(std::unique_ptr<PackFdtRecord> record) { records_.push_back(std::move(record)); }

 private:
  std::vector<std::unique_ptr<PackFdtRecord>> records_;
};

// Reads the FDT stored at dataEnd: plain when codec is null, else
// compressed through codec. Counts and lengths are checked against the
// file's size before anything is allocated. On failure returns false with
// *fdt empty; a failed seek reports "wrong set file offset", every other
// failure is for the caller to report with the pack's path.
bool PackReadFdt(PackStorage& storage, uint32_t dataEnd, const PackFdtCodec* codec, const PackErrorSink& errors,
                 PackFdt* fdt);

// Turns the stored links of a freshly read table into in-memory links and
// checks the tree's shape. A non-zero link below dataEnd + 4 reports "fdt
// data error!"; a link that names no record, or links that do not form the
// tree described at PackFdt, report "fdt data error". False on failure (the
// caller reports the relink failure with the pack's path).
bool PackRelinkFdt(PackFdt& fdt, uint32_t dataEnd, const PackErrorSink& errors);

// FDT position of every record: the first at dataEnd + 4, each next one
// after the previous plus 60 + its name length. Positions are the same for
// the compressed form. 64-bit: positions past 4 GiB cannot be linked to.
std::vector<uint64_t> PackFdtPositions(const PackFdt& fdt, uint32_t dataEnd);

// Stores the table at dataEnd: the count, then the records in table order,
// plain or (codec given) compressed, with each record's stored links set
// from its in-memory links. Reports "wrong set file offset", "write fdt
// count error", "error fdtlink2offset", the refusal of a record whose tags
// are not intact, and "write vfs fdt error" when the records cannot be
// stored. False on failure.
bool PackWriteFdt(PackStorage& storage, uint32_t dataEnd, PackFdt& fdt, const PackFdtCodec* codec,
                  const PackErrorSink& errors);

}  // namespace korvo::vfs

#endif
