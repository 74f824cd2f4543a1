// debug_sink.h -- what each host's debug_output.cpp gives the process-wide
// debugger output, which common/debug_sink.cpp keeps.
#ifndef KORVO_PLATFORM_COMMON_DEBUG_SINK_H
#define KORVO_PLATFORM_COMMON_DEBUG_SINK_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

namespace kp_common {

// Where a text goes when the process installed no sink; called serialized.
// Each host defines it.
void WriteToHostDebugger(const char* text);

// The choice KORVO_DEBUG_OUTPUT makes: nothing when unset or empty,
// "stderr", or a file the text is appended to as it is.
void WriteToEnvironmentSink(const char* text);

}  // namespace kp_common

#endif
