// module_logger.cpp -- line formatting and the shared log file's records.
#include "korvo/runtime/module_logger.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "korvo/exports.h"
#include "korvo/factory.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/module.h"
#include "korvo/platform/process.h"
#include "korvo/platform/time.h"
#include "korvo/runtime/debug_print.h"

namespace korvo {
namespace {

std::atomic<uint32_t> g_process_id{0xFFFFFFFFu};  // all ones: not read yet
std::atomic<uint32_t> g_file_line_counter{0};

const char* LevelName(LogLevel level) {
  switch (level) {
    case kLogError: return "Error";
    case kLogTrace: return "Trace";
    default: return "Verbose";
  }
}

// A line format cut at its buffer's end may end inside a conversion; that
// fragment is dropped so the values are never applied to half a directive.
void DropIncompleteConversion(char* format) {
  char* p = format;
  while (*p) {
    if (*p != '%') {
      ++p;
      continue;
    }
    char* start = p++;
    while (*p && std::strchr("-+ #0123456789.*hlLqjzt'", *p)) ++p;
    if (!*p) {
      *start = '\0';
      return;
    }
    ++p;  // the conversion letter, or the second '%' of "%%"
  }
}

}  // namespace

ModuleLogger::ModuleLogger(uint32_t module_id) : module_id_(module_id) {
  if (g_process_id.load() == 0xFFFFFFFFu) g_process_id.store(kp_process_id());
  Register();
}

void ModuleLogger::Register() {
  // Only a factory library that is already there; it is not loaded for this.
  kp_module_t module = kp_module_find_loaded("VelFact.dll");
  if (!module) return;
  auto create = reinterpret_cast<CreateComponentFn>(kp_module_symbol(module, "CreateComponent"));
  if (!create) {
    DebugPrint("Can't find CreateComponent() in VelFact.dll or VelFact.dll is missed\n");
    return;
  }
  auto* factory = static_cast<IComponentFactory*>(create(static_cast<int32_t>(kComponentIdFactory), 0));
  if (!factory) {
    DebugPrint("Invoke CreateComponent() in VelFact.dll return null.\n");
    return;
  }
  SharedLogFile* shared = nullptr;
  factory->RegisterLogModule("", module_id_, &debug_mask_, &file_mask_, &shared);
  if (shared) {
    lock_ = shared->lock;
    file_ = shared->file;
  }
}

void ModuleLogger::Log(LogLevel level, const char* format, va_list args) {
  bool to_debugger = (debug_mask_ & level) != 0;
  bool to_file = (file_mask_ & level) != 0;
  if (!to_debugger && !to_file) return;

  // The caller's format becomes part of the line format, so the prefix
  // fields cannot be disturbed by the caller's values.
  char line_format[256] = {0};
  int wanted = std::snprintf(line_format, sizeof line_format, "[T%d][M%d][%s]%s\n",
                             static_cast<int>(kp_thread_id()), static_cast<int>(module_id_),
                             LevelName(level), format);
  if (wanted >= static_cast<int>(sizeof line_format)) DropIncompleteConversion(line_format);
  char line[1024] = {0};
  std::vsnprintf(line, sizeof line, line_format, args);

  if (to_debugger) kp_debug_output(line);
  if (to_file) AppendToFile(line);
}

void ModuleLogger::AppendToFile(const char* line) {
  if (lock_) kp_lock_enter(lock_);
  if (file_ != KP_INVALID_FILE) {
    int error = kp_file_seek_end(file_);
    if (error != 0) {
      DebugPrint("Set log file pointer at end fail , error id = %d !\n", error);
    } else {
      kp_local_time_t now;
      kp_get_local_time(&now);
      char record[1024] = {0};
      int n = std::snprintf(record, sizeof record, "%d\t%02d:%02d:%02d\t[P%d]%s",
                            static_cast<int>(g_file_line_counter.fetch_add(1)), now.hour, now.minute,
                            now.second, static_cast<int>(g_process_id.load()), line);
      if (n > static_cast<int>(sizeof record) - 1) n = sizeof record - 1;
      if (n > 0) kp_file_write(file_, record, static_cast<uint32_t>(n));
    }
  }
  if (lock_) kp_lock_leave(lock_);
}

#define KORVO_LOGGER_LEVEL(name, level)              \
  void ModuleLogger::name(const char* format, ...) { \
    va_list args;                                    \
    va_start(args, format);                          \
    Log(level, format, args);                        \
    va_end(args);                                    \
  }
KORVO_LOGGER_LEVEL(Error, kLogError)
KORVO_LOGGER_LEVEL(Trace, kLogTrace)
KORVO_LOGGER_LEVEL(Verbose, kLogVerbose)
#undef KORVO_LOGGER_LEVEL

}  // namespace korvo
