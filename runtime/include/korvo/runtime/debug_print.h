// debug_print.h -- formatted debugger output through a 1024-byte buffer.
#ifndef KORVO_RUNTIME_DEBUG_PRINT_H
#define KORVO_RUNTIME_DEBUG_PRINT_H

#include <cstdarg>

namespace korvo {

// Formats at most 1023 characters and sends them to the debugger output;
// longer texts are cut. Nothing is written anywhere else.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintV(const char* format, va_list args);

}  // namespace korvo

#endif
