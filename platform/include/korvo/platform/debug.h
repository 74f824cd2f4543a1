/* debug.h -- the debugger output, one sink per process.
 *
 * Without a sink installed by the process, the environment variable
 * KORVO_DEBUG_OUTPUT chooses where text goes: unset or empty, it is dropped
 * (no debugger attached); "stderr", standard error; anything else is a file
 * path the text is appended to. Tests install their own sink. On Windows
 * text without a sink also goes to the debugger (OutputDebugString).
 */
#ifndef KORVO_PLATFORM_DEBUG_H
#define KORVO_PLATFORM_DEBUG_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef void (*kp_debug_sink_fn)(void* context, const char* text);

/* Sends one text, as it stands, to the debugger output. */
KP_API void kp_debug_output(const char* text);
/* Installs a sink for the whole process; NULL goes back to the environment's
 * choice. Calls into the sink are serialized. */
KP_API void kp_debug_set_sink(kp_debug_sink_fn sink, void* context);

KP_END_DECLS

#endif
