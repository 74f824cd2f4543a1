// pack_file.cpp -- opening, reading, writing and storing one pack through the format pieces.
#include "korvo/pack/pack_file.h"

#include "pack_blocks.h"
#include "pack_errors.h"
#include "pack_fdt_io.h"
#include "pack_head.h"

namespace korvo::vfs {

// Create gives a fresh head, an empty table and no marked change, then writes only the head. Its
// errors go to a default PackErrorSink rather than options_.errors.
bool PackFile::Create() {
  head_ = PackNewHead();
  change_ = Change{};
  fdt_.Clear();
  return PackWriteHead(storage_, head_, PackErrorSink{});
}

// Open clears the in-memory state first, and head_ takes the read head only after the table has
// been read and relinked, so any failure leaves head_ zeroed.
bool PackFile::Open() {
  change_ = Change{};
  fdt_.Clear();
  head_ = PackHead{};
  const bool mounted = options_.access == PackAccess::kMounted;
  PackHead head;
  if (!PackReadHead(storage_, options_.access, options_.errors, &head)) return false;
  // A writable open refuses a head without kPackMagic, while a mounted one accepts any magic,
  // since PackReadHead does not look at it.
  PACK_FAIL_IF(options_.writable && head.magic != kPackMagic, options_.errors, PackMessage::WRITE_HEAD_READ);
  // A dataEnd of zero means no table is stored, so fdt_ stays empty.
  if (head.dataEnd != 0) {
    if (!PackReadFdt(storage_, head.dataEnd, options_.codec, options_.errors, &fdt_)) {
      PACK_ERROR_PATH(options_.errors, mounted ? PackPathMessage::MOUNT_FDT_READ : PackPathMessage::WRITE_FDT_READ,
                      options_.path.c_str());
      return false;
    }
    if (!PackRelinkFdt(fdt_, head.dataEnd, options_.errors)) {
      PACK_ERROR_PATH(options_.errors, PackPathMessage::FDT_RELINK, options_.path.c_str());
      return false;
    }
  }
  head_ = head;
  return true;
}

bool PackFile::ReadData(const PackFdtRecord& record, std::vector<uint8_t>* data) {
  return PackReadChain(storage_, head_, options_.access, record.fixed.firstBlock, record.fixed.storedSize,
                       options_.errors, data);
}

bool PackFile::CheckWritable() {
  PACK_FAIL_IF(!options_.writable, options_.errors, PackMessage::ROOT_READ_ONLY);
  return true;
}

// Mark starts the storage's own mark and snapshots head_; from then on Remember saves each
// record's fixed part before it changes.
void PackFile::Mark() {
  storage_.Mark();
  change_.marked = true;
  change_.head = head_;
  change_.records = fdt_.size();
  change_.contents.clear();
}

// The record is held by address, so it must stay where it is until Undo writes the saved copy back
// through it.
void PackFile::Remember(PackFdtRecord& record) {
  if (change_.marked) change_.contents.emplace_back(&record, record.fixed);
}

bool PackFile::Undo() {
  if (!change_.marked || !storage_.RollBack()) return false;
  head_ = change_.head;
  // Restoring in reverse lets a record remembered twice end with its earliest copy. For example,
  // if it was saved before WriteData and again before FreeData, the pre-WriteData copy is written
  // last.
  for (auto it = change_.contents.rbegin(); it != change_.contents.rend(); ++it) it->first->fixed = it->second;
  change_.contents.clear();
  return true;
}

bool PackFile::WriteData(PackFdtRecord& record, const uint8_t* data, uint32_t size) {
  if (!CheckWritable()) return false;
  // The fixed part is saved before PackWriteChain changes it.
  Remember(record);
  return PackWriteChain(storage_, head_, record.fixed, data, size, options_.errors);
}

bool PackFile::FreeData(PackFdtRecord& record) {
  if (!CheckWritable()) return false;
  Remember(record);
  PACK_FAIL_IF(!PackFreeChain(storage_, head_, record.fixed.firstBlock, options_.errors), options_.errors,
               PackMessage::FREE_CHAIN);
  // A freed record points at no block and has zero sizes.
  record.fixed.firstBlock = 0;
  record.fixed.storedSize = 0;
  record.fixed.decodedSize = 0;
  return true;
}

bool PackFile::Store() {
  if (!CheckWritable()) return false;
  // Entries without any data still need somewhere to live.
  if (head_.dataEnd == 0 && !fdt_.empty()) head_.dataEnd = kPackHeadSize;
  if (!PackWriteHead(storage_, head_, options_.errors)) return false;
  // The table is written only when a dataEnd exists, which the step above ensures for a non-empty
  // table.
  if (head_.dataEnd != 0 && !PackWriteFdt(storage_, head_.dataEnd, fdt_, options_.codec, options_.errors)) return false;
  PACK_FAIL_IF(!storage_.Flush(), options_.errors, PackMessage::WRITE_FDT);
  return true;
}

bool PackFile::Commit() {
  if (!Store()) return false;
  PACK_FAIL_IF(!storage_.Commit(), options_.errors, PackMessage::WRITE_FDT);
  return true;
}

// After the storage drops its pending writes, Open reads the head and table back, so the in-memory
// state matches what the storage still holds.
bool PackFile::Abandon() {
  storage_.Abandon();
  return Open();
}

}  // namespace korvo::vfs
