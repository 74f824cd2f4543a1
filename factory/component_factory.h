// component_factory.h -- ComponentFactory (361): routes component requests to
// the component libraries, configures module loggers, keeps singletons and
// hears when a library has no live component left.
#ifndef KORVO_FACTORY_COMPONENT_FACTORY_H
#define KORVO_FACTORY_COMPONENT_FACTORY_H

#ifndef KORVO_INTERNAL_KORVO_FACTORY_CORE
#error "internal header of korvo_factory_core: include its public headers instead"
#endif

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "config_registry.h"
#include "factory_config.h"
#include "factory_object.h"
#include "library_router.h"
#include "korvo/factory.h"

namespace korvo_factory {

class ComponentFactory : public TFactoryObject<korvo::IComponentFactory> {
 public:
  explicit ComponentFactory(kp_module_t self_module);

  korvo::IComponent* KORVO_CALL CreateComponentById(uint32_t id, const char* registry_path) override;
  int32_t KORVO_CALL RegisterLogModule(const char* log_name, uint32_t module_id, uint32_t* debug_mask,
                                       uint32_t* file_mask, korvo::SharedLogFile** shared_file) override;
  int32_t KORVO_CALL GetComponentIDs(uint32_t* ids, uint32_t capacity) override;
  int32_t KORVO_CALL IsLibraryIdle(kp_module_t library) override;
  int32_t KORVO_CALL GetConfigPath(char* buffer, uint32_t size) override;
  void KORVO_CALL ReleaseLibrary(kp_module_t library) override;
  void KORVO_CALL Reserved4() override {}
  void KORVO_CALL Reserved5() override {}
  void KORVO_CALL RegisterSingleton(uint32_t id, korvo::IComponent* component) override;
  int32_t KORVO_CALL OwnsComponent(korvo::IComponent* component) override;

 private:
  // The configuration: from the first non-empty registry path a request
  // carries; before that, "Korvo.ini" beside the executable when present.
  const FactoryConfig& Config(const char* registry_path);
  korvo::SharedLogFile* SharedFile();

  std::mutex config_mutex_;
  std::unique_ptr<FactoryConfig> config_;
  bool config_from_request_ = false;
  std::string registry_path_;

  ConfigRegistry registry_;
  LibraryRouter router_;

  // A leaf lock: never held while calling out of the factory.
  std::mutex state_mutex_;
  std::map<kp_module_t, bool> idle_;                 // library -> told idle since last creation
  std::map<korvo::IComponent*, uint32_t> singletons_;  // component -> ID
  std::map<korvo::IComponent*, kp_module_t> singleton_library_;

  kp_lock_t log_lock_;
  korvo::SharedLogFile log_file_{&log_lock_, KP_INVALID_FILE};
  bool log_file_tried_ = false;
};

}  // namespace korvo_factory

#endif
