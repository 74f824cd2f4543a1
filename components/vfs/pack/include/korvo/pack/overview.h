// overview.h -- a pack file read, never written, to tell what it holds: head fields, record count, file sizes.
#ifndef KORVO_PACK_OVERVIEW_H
#define KORVO_PACK_OVERVIEW_H

#include <stdint.h>

#include <string>
#include <vector>

#include "korvo/pack/format.h"

namespace korvo::vfs {

// One file record of the table.
struct PackFileEntry {
  std::string path;          // from the top of the pack (PackFdtRecord::Path)
  uint32_t decodedSize = 0;  // content size after the file's filter
  uint32_t storedSize = 0;   // bytes held in the file's block chain
};

// What the pack file system does not report: the head's fields and the
// sizes each file record keeps. For tools; it reports no messages and
// takes no FDT codec, so a table in compressed form yields its count only.
class PackOverview {
 public:
  // Opens the native file at path read-only (sharing it with readers),
  // reads its head and, when there is one, its FDT, and closes the file.
  // True when the file opens and holds a whole head whose dataEnd is 0 or
  // lies past the head; false otherwise, and then every answer is empty.
  // A table that cannot be read plainly does not make it fail (see
  // records_read).
  bool Open(const std::string& path);

  // The head as stored; every field zero before a successful Open.
  const PackHead& head() const { return head_; }
  // The head's label up to its first NUL (at most kPackLabelSize characters).
  std::string label() const;

  // Records in the table, directories included: 0 without an FDT; for a
  // table whose records were not read, its stored count word (0 when even
  // that cannot be read).
  uint32_t record_count() const { return record_count_; }
  // True when the table's records were read and linked (or there is no
  // table); false for a table in compressed form or a damaged one.
  bool records_read() const { return records_read_; }
  // The file records in table order; empty unless records_read().
  const std::vector<PackFileEntry>& files() const { return files_; }

 private:
  PackHead head_;
  uint32_t record_count_ = 0;
  bool records_read_ = false;
  std::vector<PackFileEntry> files_;
};

}  // namespace korvo::vfs

#endif
