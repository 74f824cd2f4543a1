// factory_config.h -- the stand-in factory's settings, read from the
// "Korvo.ini" it was reached through.
//
//   [Factory]
//   Libraries=VelDWC.dll      component libraries, comma separated; relative
//                             names are looked up beside the factory library
//   RootPath=data             answer for korvo_rootpath/korvo_rootpath_data;
//                             relative to the ini's directory; absent: none
//   [Log]
//   File=korvo.log            shared log file, relative to the ini's directory;
//                             absent or empty: no log file
//   DebugMask=1               levels to the debugger output (1 error, 2 trace,
//                             4 verbose), decimal or 0x hex
//   FileMask=0                levels to the log file
//   [Log.1425]                per-module overrides of DebugMask and FileMask
#ifndef KORVO_FACTORY_FACTORY_CONFIG_H
#define KORVO_FACTORY_FACTORY_CONFIG_H

#ifndef KORVO_INTERNAL_KORVO_FACTORY_CORE
#error "internal header of korvo_factory_core: include its public headers instead"
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace korvo_factory {

struct LogMasks {
  uint32_t debug_mask;
  uint32_t file_mask;
};

class FactoryConfig {
 public:
  // Settings without an ini file: the default library, errors to the debugger.
  FactoryConfig();
  // Reads the ini; a missing file or key keeps the default.
  explicit FactoryConfig(const std::string& ini_path);

  const std::string& ini_path() const { return ini_path_; }
  const std::vector<std::string>& libraries() const { return libraries_; }
  const std::string& root_path() const { return root_path_; }
  const std::string& log_file() const { return log_file_; }
  LogMasks MasksFor(uint32_t module_id) const;

 private:
  std::string ini_path_;
  std::vector<std::string> libraries_;
  std::string root_path_;
  std::string log_file_;
  LogMasks default_masks_;
};

}  // namespace korvo_factory

#endif
