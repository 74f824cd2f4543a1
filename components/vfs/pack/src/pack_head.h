// pack_head.h -- the pack head: creation, reading and writing at offset 0.
#ifndef KORVO_PACK_SRC_PACK_HEAD_H
#define KORVO_PACK_SRC_PACK_HEAD_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include "korvo/pack/error_sink.h"
#include "korvo/pack/format.h"
#include "korvo/pack/pack_file.h"
#include "korvo/pack/storage.h"

namespace korvo::vfs {

// The head of a new pack: all zero but the magic and the 512-byte unit.
PackHead PackNewHead();

// Reads the 156-byte head. The magic is not looked at. A failed or short
// read, or a dataEnd that lies inside the head, reports "read VFS file head
// error" (mounted) or "read vfs head error!" (writable); false then.
bool PackReadHead(PackStorage& storage, PackAccess access, const PackErrorSink& errors, PackHead* head);

// Writes the head at offset 0; "write vfs head error" and false on failure.
bool PackWriteHead(PackStorage& storage, const PackHead& head, const PackErrorSink& errors);

}  // namespace korvo::vfs

#endif
