/* random_bytes.h -- the source of the random bytes that the framings mix in. */
#ifndef KORVO_SESSION_RANDOM_BYTES_H
#define KORVO_SESSION_RANDOM_BYTES_H

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

#include <stddef.h>
#include <stdint.h>

namespace tvxapi_detail {

/* Fills out with n bytes that need only be unpredictable enough to vary the
 * framing (head byte, padding, salt), not key material. Safe to call from
 * any thread. Lives in random_bytes.cpp alone so a port can swap it. */
void random_bytes(uint8_t* out, size_t n);

}  // namespace tvxapi_detail

#endif
