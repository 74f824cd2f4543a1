// The built-in metalib "tvxapi": TPDU heads, extensions and signatures of the session protocol.
#pragma once

#include "korvo/kdr/metalib.h"

// The image (31457 bytes, version 11, 27 metas, 46 macros, 5 macro groups),
// static read-only data used in place: never loaded, written or freed, valid
// for the life of the process, safe to read from any thread.
const kdr_metalib* tvxapi_get_meta();
