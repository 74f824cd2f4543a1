// module_logger.h -- ModuleLogger: a component's error, trace and verbose lines
// to the debugger output and the factory's shared log file.
//
// The factory decides, per module, which levels go where: the logger asks it
// once, at construction, and only when the factory library is already loaded.
#ifndef KORVO_RUNTIME_MODULE_LOGGER_H
#define KORVO_RUNTIME_MODULE_LOGGER_H

#include <cstdarg>
#include <cstdint>

#include "korvo/platform/file.h"
#include "korvo/platform/lock.h"

namespace korvo {

enum LogLevel : uint32_t {
  kLogError = 1,
  kLogTrace = 2,
  kLogVerbose = 4,
};

class ModuleLogger {
 public:
  explicit ModuleLogger(uint32_t module_id);
  ModuleLogger(const ModuleLogger&) = delete;
  ModuleLogger& operator=(const ModuleLogger&) = delete;

  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void Log(LogLevel level, const char* format, va_list args);

  uint32_t debug_mask() const { return debug_mask_; }
  uint32_t file_mask() const { return file_mask_; }

 private:
  void Register();
  void AppendToFile(const char* line);

  uint32_t debug_mask_ = 0;
  uint32_t file_mask_ = 0;
  kp_file_t file_ = KP_INVALID_FILE;
  kp_lock_t* lock_ = nullptr;
  char unused_name_[1] = {0};
  char unused_path_[1] = {0};
  uint32_t module_id_;
};

}  // namespace korvo

#endif
