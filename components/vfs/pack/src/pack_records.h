// pack_records.h -- byte images of the pack records: each record encoded to and decoded from its bytes.
#ifndef KORVO_PACK_SRC_PACK_RECORDS_H
#define KORVO_PACK_SRC_PACK_RECORDS_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include "korvo/pack/format.h"

namespace korvo::vfs {

// Encode writes exactly the record's size at out, decode reads it from in.
void PackEncodeHead(const PackHead& head, uint8_t out[kPackHeadSize]);
PackHead PackDecodeHead(const uint8_t in[kPackHeadSize]);
void PackEncodeBlockHead(const PackBlockHead& head, uint8_t out[kPackBlockHeadSize]);
PackBlockHead PackDecodeBlockHead(const uint8_t in[kPackBlockHeadSize]);
void PackEncodeFreeHead(const PackFreeHead& head, uint8_t out[kPackFreeHeadSize]);
PackFreeHead PackDecodeFreeHead(const uint8_t in[kPackFreeHeadSize]);
void PackEncodeFdtFixed(const PackFdtFixed& fixed, uint8_t out[kPackFdtFixedSize]);
PackFdtFixed PackDecodeFdtFixed(const uint8_t in[kPackFdtFixedSize]);

}  // namespace korvo::vfs

#endif
