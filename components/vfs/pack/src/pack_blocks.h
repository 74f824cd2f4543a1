// pack_blocks.h -- block chains of a pack: reading a file's data, the write and free algorithms, the free list.
#ifndef KORVO_PACK_SRC_PACK_BLOCKS_H
#define KORVO_PACK_SRC_PACK_BLOCKS_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include <vector>

#include "korvo/pack/error_sink.h"
#include "korvo/pack/format.h"
#include "korvo/pack/pack_file.h"
#include "korvo/pack/storage.h"

namespace korvo::vfs {

// Largest unit size a pack is written with: larger ones come only from
// damaged heads, and every append would grow the file by a whole unit.
constexpr uint32_t kPackMaxWriteUnitSize = 1u << 20;

// Reads the storedSize data bytes of the chain that starts at firstBlock
// into *data. Every block must carry the head tag, lie inside the block
// area and appear once; no block may hold more than the bytes still
// expected; the chain must end exactly when the bytes do. A storedSize
// larger than the block area fails before anything is allocated. Messages
// follow access: "read file error!" / "read file error", "head tag
// invalid" / "file block head tag error", and "file block size error" for a
// writable pack's oversized block.
bool PackReadChain(PackStorage& storage, const PackHead& head, PackAccess access, uint32_t firstBlock,
                   uint32_t storedSize, const PackErrorSink& errors, std::vector<uint8_t>* data);

// Stores size bytes as the content of the file whose fixed part is fixed:
// reuses its own chain (keeping the first block), then takes free blocks
// in free-list order (splitting only the last one taken), then appends at
// dataEnd. Surplus units and blocks the content no longer needs go to the
// front of the free list. Updates head (free list, dataEnd) and fixed
// (firstBlock, decodedSize = storedSize = size). The existing chain is
// checked whole before anything is written: a damaged chain fails with
// nothing changed. An I/O failure stops the write part way ("wrong set file
// offset", "write file error!", "read file error!"). False on failure.
bool PackWriteChain(PackStorage& storage, PackHead& head, PackFdtFixed& fixed, const uint8_t* data, uint32_t size,
                    const PackErrorSink& errors);

// Pushes every block of the chain at firstBlock onto the front of the free
// list, in chain order, adding their units to freeUnits. The chain is
// checked whole first ("error read file", "file head tag invalid"); a
// damaged chain frees nothing. False on failure.
bool PackFreeChain(PackStorage& storage, PackHead& head, uint32_t firstBlock, const PackErrorSink& errors);

// Byte span of a block of units units at offset when it lies inside the
// block area [156, dataEnd) and can hold its head; 0 otherwise.
uint64_t PackBlockSpan(const PackHead& head, uint32_t offset, uint32_t units);

}  // namespace korvo::vfs

#endif
