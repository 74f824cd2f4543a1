// pack_head.h -- the pack head: creation, reading and writing at offset 0, and the head info.
#ifndef KORVO_VFS_PACK_HEAD_H
#define KORVO_VFS_PACK_HEAD_H

#include <stdint.h>

#include "pack_errors.h"
#include "pack_format.h"
#include "pack_storage.h"

namespace korvo::vfs {

// Which of the two ways a pack is open: mounted read-only, or opened for
// writing. The two read paths differ in their messages.
enum class PackAccess {
  kMounted,
  kWritable,
};

// The head of a new pack: all zero but the magic and the 512-byte unit.
PackHead PackNewHead();

// Reads the 156-byte head. The magic is not looked at. A failed or short
// read, or a dataEnd that lies inside the head, reports "read VFS file head
// error" (mounted) or "read vfs head error!" (writable); false then.
bool PackReadHead(PackStorage& storage, PackAccess access, const PackErrorSink& errors, PackHead* head);

// Writes the head at offset 0; "write vfs head error" and false on failure.
bool PackWriteHead(PackStorage& storage, const PackHead& head, const PackErrorSink& errors);

// Writes infoA, infoB and the label (text formatted with "%s", at most 29
// characters; null is empty) into the head at offset 0. When the storage
// already starts with a pack head (its magic and a unit size), everything
// else in it is kept, so that a pack's blocks and FDT stay reachable;
// otherwise a fresh head is written. False when the storage fails.
bool PackWriteHeadInfo(PackStorage& storage, uint32_t infoA, uint32_t infoB, const char* text);

// Reads infoA, infoB and the label from the head at offset 0; the label is
// copied into text with at most length - 1 characters and a terminator
// (nothing when text is null or length is 0). False when there is no
// complete head to read.
bool PackReadHeadInfo(PackStorage& storage, uint32_t* infoA, uint32_t* infoB, char* text, uint32_t length);

}  // namespace korvo::vfs

#endif
