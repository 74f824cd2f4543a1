// factory_config.cpp -- reading the factory's settings from its ini file.
#include "factory_config.h"

#include <cstdlib>

#include "korvo/platform/path.h"
#include "korvo/platform/profile.h"
#include "korvo/runtime/ini_path.h"

namespace korvo_factory {
namespace {

// Yields the key's text, or the empty default when the key or the file is missing.
std::string Read(const std::string& ini, const char* section, const char* key) {
  char buf[1024];
  kp_profile_get_string(section, key, "", buf, sizeof buf, ini.c_str());
  return buf;
}

// Base 0 accepts decimal, 0x hex or leading-zero octal. Text with no digits returns false and
// leaves *mask untouched, so the caller's default stays.
bool ReadMask(const std::string& ini, const char* section, const char* key, uint32_t* mask) {
  std::string text = Read(ini, section, key);
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str()) return false;
  *mask = static_cast<uint32_t>(v);
  return true;
}

// Empty and absolute values pass through unchanged. A relative value such as "korvo.log" is joined
// to the ini file's directory.
std::string RelativeToIni(const std::string& ini, const std::string& value) {
  if (value.empty() || !korvo::IsRelativePath(value.c_str())) return value;
  return korvo::JoinToDirectoryOf(ini, value);
}

// Each item is trimmed of spaces and tabs, and blank items are dropped: " a.dll , ,b.dll" gives
// {"a.dll", "b.dll"}, and "" gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  // Using <= lets a trailing comma yield one last empty item, which is then dropped rather than
  // ending the loop early.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t b = item.find_first_not_of(" \t");
    size_t e = item.find_last_not_of(" \t");
    if (b != std::string::npos) items.push_back(item.substr(b, e - b + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace

FactoryConfig::FactoryConfig() : libraries_{"VelDWC.dll"}, default_masks_{1, 0} {}

FactoryConfig::FactoryConfig(const std::string& ini_path) : FactoryConfig() {
  ini_path_ = ini_path;
  std::vector<std::string> libraries = SplitList(Read(ini_path, "Factory", "Libraries"));
  // A missing or all-blank Libraries value keeps the default library instead of leaving the
  // factory with none.
  if (!libraries.empty()) libraries_ = libraries;
  root_path_ = RelativeToIni(ini_path, Read(ini_path, "Factory", "RootPath"));
  log_file_ = RelativeToIni(ini_path, Read(ini_path, "Log", "File"));
  ReadMask(ini_path, "Log", "DebugMask", &default_masks_.debug_mask);
  ReadMask(ini_path, "Log", "FileMask", &default_masks_.file_mask);
}

// Module 1425 reads section [Log.1425]. Each mask missing there keeps the [Log] value, and without
// an ini file only the defaults apply.
LogMasks FactoryConfig::MasksFor(uint32_t module_id) const {
  LogMasks masks = default_masks_;
  if (ini_path_.empty()) return masks;
  std::string section = "Log." + std::to_string(module_id);
  ReadMask(ini_path_, section.c_str(), "DebugMask", &masks.debug_mask);
  ReadMask(ini_path_, section.c_str(), "FileMask", &masks.file_mask);
  return masks;
}

}  // namespace korvo_factory
