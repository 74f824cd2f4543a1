// debug_output.cpp -- the debugger output without a sink: the debugger
// (OutputDebugString), and what KORVO_DEBUG_OUTPUT chooses besides.
#include <windows.h>

#include "../common/debug_sink.h"

namespace kp_common {

void WriteToHostDebugger(const char* text) {
  OutputDebugStringA(text);
  WriteToEnvironmentSink(text);
}

}  // namespace kp_common
