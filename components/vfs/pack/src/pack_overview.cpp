// pack_overview.cpp -- a pack's head and plain FDT read without the pack file system, for tools.
#include "korvo/pack/overview.h"

#include <string.h>

#include "korvo/pack/fdt.h"
#include "korvo/pack/storage.h"
#include "pack_fdt_io.h"
#include "pack_head.h"

namespace korvo::vfs {

bool PackOverview::Open(const std::string& path) {
  *this = PackOverview();
  FilePackStorage storage;
  const PackErrorSink quiet;
  PackHead head;
  if (!storage.Open(path, PackFileMode::kRead) || !PackReadHead(storage, PackAccess::kMounted, quiet, &head))
    return false;
  head_ = head;
  records_read_ = true;
  // A dataEnd of 0 means there is no FDT to read. The head alone is the overview, with no records
  // and no files.
  if (head.dataEnd == 0) return true;
  PackFdt fdt;
  // If the FDT cannot be read or relinked, records_read_ turns false. Only the count stored at
  // dataEnd is kept, and only when those bytes can be read. Open still succeeds, because the head
  // was read.
  if (!PackReadFdt(storage, head.dataEnd, nullptr, quiet, &fdt) || !PackRelinkFdt(fdt, head.dataEnd, quiet)) {
    records_read_ = false;
    uint8_t count[kPackFdtCountSize];
    if (storage.ReadExact(head.dataEnd, count, sizeof count) == PackIo::kOk) record_count_ = PackGet32(count);
    return true;
  }
  record_count_ = static_cast<uint32_t>(fdt.size());
  for (size_t i = 0; i < fdt.size(); ++i) {
    const PackFdtRecord& record = *fdt.at(i);
    // Only file records are listed, while record_count_ above counts every record.
    if (record.IsFile()) files_.push_back({record.Path(), record.fixed.decodedSize, record.fixed.storedSize});
  }
  return true;
}

std::string PackOverview::label() const { return std::string(head_.label, strnlen(head_.label, kPackLabelSize)); }

}  // namespace korvo::vfs
