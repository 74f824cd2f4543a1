// fdt.h -- the file descriptor table of an open pack: its records and the tree their links form.
#ifndef KORVO_PACK_FDT_H
#define KORVO_PACK_FDT_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "korvo/pack/format.h"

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
  // The path from the top of the pack: the names of the directories above
  // and this record's own, joined by the pack path separator.
  std::string Path() const;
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

}  // namespace korvo::vfs

#endif
