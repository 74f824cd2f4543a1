// Text form of one element of a basic entry, shared by structure output and metalib dumps.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdint>

#include "korvo/kdr/metalib.h"
#include "text_sink.h"

namespace kdr_internal {

// Writes the value at p (unit bytes of host data, avail bytes readable from
// p) in the entry's format followed by one space. KDR_OK, a sink error, or
// KDR_ERR_STRING_TOO_LONG for a string without its NUL inside the readable
// bytes.
int format_value(TextSink& out, const kdr_metalib* lib, const kdr_entry* e, const uint8_t* p, int64_t avail);

}  // namespace kdr_internal
