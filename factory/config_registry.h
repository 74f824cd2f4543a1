// config_registry.h -- the configuration registry (991): answers the root path
// key "korvo_rootpath" with its value "korvo_rootpath_data".
#ifndef KORVO_FACTORY_CONFIG_REGISTRY_H
#define KORVO_FACTORY_CONFIG_REGISTRY_H

#ifndef KORVO_INTERNAL_KORVO_FACTORY_CORE
#error "internal header of korvo_factory_core: include its public headers instead"
#endif

#include <functional>
#include <string>

#include "factory_object.h"
#include "korvo/factory.h"

namespace korvo_factory {

class ConfigRegistry : public TFactoryObject<korvo::IConfigRegistry> {
 public:
  // root_path gives the configured root directory ("" when none).
  explicit ConfigRegistry(std::function<std::string()> root_path) : root_path_(std::move(root_path)) {}

  void KORVO_CALL Reserved8() override {}
  void KORVO_CALL Reserved9() override {}
  void KORVO_CALL Reserved10() override {}
  int32_t KORVO_CALL OpenKey(uintptr_t parent, const char* name, uint32_t options, uintptr_t access,
                             uintptr_t* key) override;
  void KORVO_CALL Reserved12() override {}
  void KORVO_CALL Reserved13() override {}
  int32_t KORVO_CALL QueryValue(uintptr_t key, const char* name, uint32_t* type, void* buffer,
                                uint32_t* size) override;

 private:
  std::function<std::string()> root_path_;
};

}  // namespace korvo_factory

#endif
