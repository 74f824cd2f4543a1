// config_registry.cpp -- the one key the registry knows: the root path.
#include "config_registry.h"

#include <cstring>

#include "korvo/base/ascii.h"

namespace korvo_factory {
namespace {
// Fixed handle value that OpenKey hands out and QueryValue checks; it is the only key this
// registry recognises.
constexpr uintptr_t kRootPathKey = 0x52504B31;  // handle of the opened "korvo_rootpath" key
}

// Succeeds only for "korvo_rootpath", in any letter case, directly under the config root, and only
// while a root path is configured. The options and access arguments are ignored.
int32_t KORVO_CALL ConfigRegistry::OpenKey(uintptr_t parent, const char* name, uint32_t, uintptr_t,
                                           uintptr_t* key) {
  if (!name || !key || parent != korvo::kConfigRootKey) return 0;
  if (!korvo::EqualNoCase(name, "korvo_rootpath") || root_path_().empty()) return 0;
  *key = kRootPathKey;
  return 1;
}

int32_t KORVO_CALL ConfigRegistry::QueryValue(uintptr_t key, const char* name, uint32_t* type, void* buffer,
                                              uint32_t* size) {
  if (key != kRootPathKey || !name || !size || !korvo::EqualNoCase(name, "korvo_rootpath_data")) return 0;
  std::string value = root_path_();
  if (value.empty()) return 0;
  if (type) *type = korvo::kConfigValueText;
  uint32_t needed = static_cast<uint32_t>(value.size() + 1);
  // A null or too small buffer fails but reports the size needed, terminator included: "data"
  // needs 5.
  if (!buffer || *size < needed) {
    *size = needed;
    return 0;
  }
  std::memcpy(buffer, value.c_str(), needed);
  *size = needed;
  return 1;
}

}  // namespace korvo_factory
