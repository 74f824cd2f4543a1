// The net/host conversion without its shortcuts, for checking them against it.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdint>

#include "korvo/kdr/net.h"

namespace kdr_internal {

// kdr_hton / kdr_ntoh walking every entry one by one: the same arguments,
// results and lengths, only slower.
int hton_plain_walk(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version);
int ntoh_plain_walk(const kdr_meta* meta, kdr_buffer* host, kdr_buffer* net, int32_t version);

}  // namespace kdr_internal
