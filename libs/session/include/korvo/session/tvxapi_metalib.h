/* tvxapi_metalib.h -- the built-in metalib "tvxapi": TPDU heads, extensions
 * and signatures of the session protocol. */
#ifndef KORVO_SESSION_TVXAPI_METALIB_H
#define KORVO_SESSION_TVXAPI_METALIB_H

#include "korvo/kdr/metalib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The image (31457 bytes, version 11, 27 metas, 46 macros, 5 macro groups),
 * static read-only data used in place: never loaded, written or freed, valid
 * for the life of the process, safe to read from any thread. */
const kdr_metalib* tvxapi_get_meta(void);

#ifdef __cplusplus
}
#endif

#endif
