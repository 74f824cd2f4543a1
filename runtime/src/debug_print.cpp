// debug_print.cpp -- formatted debugger output.
#include "korvo/runtime/debug_print.h"

#include <cstdio>

#include "korvo/platform/debug.h"

namespace korvo {

void DebugPrintV(const char* format, va_list args) {
  char text[1024] = {0};
  std::vsnprintf(text, sizeof text, format, args);  // keeps the last byte as terminator
  kp_debug_output(text);
}

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugPrintV(format, args);
  va_end(args);
}

}  // namespace korvo
