// debug_output.cpp -- the process-wide debugger output: OutputDebugString,
// and the sink KORVO_DEBUG_OUTPUT or the process chooses.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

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

// The process's environment as it stands now (a change made after start
// through the C library or SetEnvironmentVariable alike).
std::string EnvironmentTarget() {
  char small[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("KORVO_DEBUG_OUTPUT", small, sizeof small);
  if (n < sizeof small) return std::string(small, n);
  std::string large(n, '\0');
  n = GetEnvironmentVariableA("KORVO_DEBUG_OUTPUT", &large[0], n);
  large.resize(n < large.size() ? n : 0);
  return large;
}

// Besides the debugger, where KORVO_DEBUG_OUTPUT says when the process
// installed no sink: "stderr", or a file the text is appended to as it is.
void WriteToEnvironmentSink(const char* text) {
  const std::string target = EnvironmentTarget();
  if (target.empty()) return;
  if (target == "stderr") {
    std::fputs(text, stderr);
    std::fflush(stderr);
    return;
  }
  if (FILE* f = std::fopen(target.c_str(), "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

void kp_debug_output(const char* text) {
  if (!text) return;
  DebugSink& sink = Sink();
  std::lock_guard<std::recursive_mutex> hold(sink.mutex);
  if (sink.fn) {
    sink.fn(sink.context, text);
    return;
  }
  OutputDebugStringA(text);
  WriteToEnvironmentSink(text);
}

void kp_debug_set_sink(kp_debug_sink_fn fn, void* context) {
  DebugSink& sink = Sink();
  std::lock_guard<std::recursive_mutex> hold(sink.mutex);
  sink.fn = fn;
  sink.context = context;
}

}
