// debug_sink.cpp -- the process-wide debugger output sink, the same on every host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "debug_sink.h"
#include "korvo/platform/debug.h"

namespace {

struct DebugSink {
  std::recursive_mutex mutex;  // a sink may itself write debugger output
  kp_debug_sink_fn fn = nullptr;
  void* context = nullptr;
};

DebugSink& Sink() {
  // Deliberately never destroyed: modules may still write while the
  // process runs its exit handlers.
  static DebugSink* sink = new DebugSink;
  return *sink;
}

}  // namespace

namespace kp_common {

void WriteToEnvironmentSink(const char* text) {
  const char* target = std::getenv("KORVO_DEBUG_OUTPUT");
  if (!target || !*target) return;  // no debugger attached
  if (std::strcmp(target, "stderr") == 0) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    return;
  }
  if (FILE* f = std::fopen(target, "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

}  // namespace kp_common

extern "C" {

void kp_debug_output(const char* text) {
  if (!text) return;
  DebugSink& sink = Sink();
  std::lock_guard<std::recursive_mutex> hold(sink.mutex);
  if (sink.fn)
    sink.fn(sink.context, text);
  else
    kp_common::WriteToHostDebugger(text);
}

void kp_debug_set_sink(kp_debug_sink_fn fn, void* context) {
  DebugSink& sink = Sink();
  std::lock_guard<std::recursive_mutex> hold(sink.mutex);
  sink.fn = fn;
  sink.context = context;
}

}
