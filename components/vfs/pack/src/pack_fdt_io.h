// pack_fdt_io.h -- the FDT on disk: read with validation, relinked into a tree, stored plain or compressed.
#ifndef KORVO_PACK_SRC_PACK_FDT_IO_H
#define KORVO_PACK_SRC_PACK_FDT_IO_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include <vector>

#include "korvo/pack/error_sink.h"
#include "korvo/pack/fdt.h"
#include "korvo/pack/fdt_codec.h"
#include "korvo/pack/storage.h"

namespace korvo::vfs {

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
