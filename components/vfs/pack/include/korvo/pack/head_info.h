// head_info.h -- the caller-defined part of a pack's head (infoA, infoB, label), read and written alone.
#ifndef KORVO_PACK_HEAD_INFO_H
#define KORVO_PACK_HEAD_INFO_H

#include <stdint.h>

#include "korvo/pack/storage.h"

namespace korvo::vfs {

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
