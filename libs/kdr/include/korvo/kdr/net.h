// Conversion of structures between host form and big-endian network form, driven by a meta.
#pragma once

#include <cstdint>

#include "korvo/kdr/metalib.h"

// A byte buffer: in, the room available; out, the bytes produced or consumed.
struct kdr_buffer {
  uint8_t* ptr;
  int32_t len;
};

// Host form to network form. meta must be a struct; version 0 means the
// newest. On return net->len holds the bytes written (also after an error)
// and host->len the host bytes used. Errors: 100 bad arguments, 1 version
// below a base version, 2 network buffer too small, 3 refer above count, 4
// nesting deeper than 32, 6 bad string, 7 host data too short, 8 version
// indicator below its minimum. Entries flagged pointer are not converted.
int kdr_hton(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version);

// Network form to host form, with the same rules; net->len returns the bytes
// consumed, host->len the host bytes used. Never reads or writes outside the
// two buffers. Entries newer than the data's version get their default or
// zeros; length fields let unknown trailing bytes be skipped.
int kdr_ntoh(const kdr_meta* meta, kdr_buffer* host, kdr_buffer* net, int32_t version);

// One entry of a meta: host points at the entry's own data. Basic and string
// entries convert their declared count; a struct entry converts each element
// with kdr_hton / kdr_ntoh on its meta. Union entries need their selector
// and give error 5.
int kdr_entry_hton(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* net, kdr_buffer* host, int32_t version);
int kdr_entry_ntoh(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* host, kdr_buffer* net, int32_t version);
