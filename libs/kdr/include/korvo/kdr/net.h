// net.h -- conversion of structures between host form and big-endian network form, driven by a meta.
#ifndef KORVO_KDR_NET_H
#define KORVO_KDR_NET_H

#include <stdint.h>

#include "korvo/kdr/metalib.h"

#ifdef __cplusplus
extern "C" {
#endif

// A byte buffer: in, the room available; out, the bytes produced or consumed.
typedef struct kdr_buffer {
  uint8_t* ptr;
  int32_t len;
} kdr_buffer;

// Host form to network form. meta must be a struct; version
// KDR_VERSION_NEWEST (0) means the newest. On return net->len holds the
// bytes written (also after an error) and host->len the host bytes used.
// Errors: KDR_ERR_BAD_ARG, KDR_ERR_CUT_VERSION (version below a base
// version), KDR_ERR_NET_NO_SPACE (network buffer too small),
// KDR_ERR_BAD_REFER (refer above count), KDR_ERR_TOO_DEEP (nesting deeper
// than 32), KDR_ERR_STRING_TOO_LONG (bad string, also one without NUL in
// the host data that is there), KDR_ERR_HOST_NO_SPACE (host data too short
// for an entry, a version indicator or a default: the elements of a
// structure array need room only for the entries that take part),
// KDR_ERR_BAD_VERSION_INDICATOR (version indicator below its minimum),
// KDR_ERR_LENGTH_FIELD_TOO_NARROW (a packed length its size field cannot
// hold: refused, never cut), KDR_ERR_NULL_POINTER (see below).
// An entry flagged KDR_ENTRY_POINTER (numbers only) holds in the structure
// the address of its values: count elements of its unit (the refer's count,
// else the declared one) are read from there, or when unpacking written
// there, into memory the caller provides and points to beforehand. An entry
// newer than the data gets its default or zeros there. A null address gives
// KDR_ERR_NULL_POINTER, a pointer or string entry that is no number
// KDR_ERR_BAD_META_TYPE; the host bytes used count the address field only.
int kdr_hton(const kdr_meta* meta, kdr_buffer* net, kdr_buffer* host, int32_t version);

// Network form to host form, with the same rules; net->len returns the bytes
// consumed, host->len the host bytes used. Never reads or writes outside the
// two buffers. Entries newer than the data's version get their default or
// zeros; length fields let unknown trailing bytes be skipped.
int kdr_ntoh(const kdr_meta* meta, kdr_buffer* host, kdr_buffer* net, int32_t version);

// One entry of a meta: host points at the entry's own data. Basic and string
// entries convert their declared count; a struct entry converts each element
// with kdr_hton / kdr_ntoh on its meta. Union entries need their selector
// and give KDR_ERR_BAD_META_TYPE.
int kdr_entry_hton(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* net, kdr_buffer* host, int32_t version);
int kdr_entry_ntoh(const kdr_meta* meta, int32_t entry_idx, kdr_buffer* host, kdr_buffer* net, int32_t version);

#ifdef __cplusplus
}
#endif

#endif
