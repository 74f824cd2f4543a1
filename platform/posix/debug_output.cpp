// debug_output.cpp -- the debugger output without a sink: the host has no
// debugger to hand text to, so KORVO_DEBUG_OUTPUT alone chooses.
#include "../common/debug_sink.h"

namespace kp_common {

void WriteToHostDebugger(const char* text) { WriteToEnvironmentSink(text); }

}  // namespace kp_common
