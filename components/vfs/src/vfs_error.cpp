// vfs_error.cpp -- the units' error sinks and the standard message line.
#include "vfs_error.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "korvo/platform/debug.h"

namespace korvo::vfs {
namespace {

std::atomic<IVfsErrorSink*> g_sinks[static_cast<int>(VfsUnit::kCount)];

// Where a unit's messages go when no host gave it a sink: the debugger
// output, so that a failure always leaves a line someone can read.
class DebugOutputSink final : public IVfsErrorSink {
 public:
  void Report(const char* format, ...) override {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    kp_debug_output(line);
  }
};

DebugOutputSink g_debug_output_sink;

}  // namespace

void SetVfsErrorSink(VfsUnit unit, IVfsErrorSink* sink) { g_sinks[static_cast<int>(unit)].store(sink); }

IVfsErrorSink* GetVfsErrorSink(VfsUnit unit) {
  IVfsErrorSink* sink = g_sinks[static_cast<int>(unit)].load();
  return sink ? sink : &g_debug_output_sink;
}

void ReportVfsError(IVfsErrorSink* sink, const char* source, int line, const char* message) {
  if (sink) sink->Report(kVfsErrorFormat, source, line, message);
}

}  // namespace korvo::vfs
