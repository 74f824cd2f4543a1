// pack_journal.h -- the rollback journal kept beside a pack while a change is written into it.
//
// Before a change overwrites any byte of a pack, the bytes it will
// overwrite and the pack's length are written to "<pack>-journal" and made
// durable; then the change is written in place and made durable; then the
// journal is deleted. A journal found when the pack is next opened means a
// change stopped part way: writing its bytes back and restoring the length
// gives the pack as it was before the change. A journal that does not
// check out (its own writing stopped) means the pack was never touched,
// and it is deleted.
//
// Layout, integers little-endian: "KVFSJRNL", original length (64-bit),
// page count (32-bit), per page its offset (64-bit), length (32-bit) and
// bytes, and a CRC-32 of everything before it.
#ifndef KORVO_PACK_SRC_PACK_JOURNAL_H
#define KORVO_PACK_SRC_PACK_JOURNAL_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include <string>
#include <vector>

namespace korvo::vfs {

struct PackJournalPage {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct PackJournal {
  uint64_t original_size = 0;
  std::vector<PackJournalPage> pages;
};

// Where the journal of the pack at pack_path lives.
std::string PackJournalPath(const std::string& pack_path);

std::vector<uint8_t> EncodePackJournal(const PackJournal& journal);
// False when the bytes are not a whole journal.
bool DecodePackJournal(const std::vector<uint8_t>& bytes, PackJournal* journal);

}  // namespace korvo::vfs

#endif
