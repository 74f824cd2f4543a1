// factory_exports.cpp -- the factory library's one export, "CreateComponent":
// (361, 0) gives the ComponentFactory, 991 the configuration registry, any
// other ID is routed like a factory request without a registry path.
#include "component_factory.h"
#include "korvo/platform/module.h"

namespace {

korvo_factory::ComponentFactory* Factory() {
  // Lives as long as the process: component libraries keep using it until
  // their own exit handlers have run.
  static korvo_factory::ComponentFactory* factory =
      new korvo_factory::ComponentFactory(kp_module_of_address(reinterpret_cast<const void*>(&Factory)));
  return factory;
}

}  // namespace

extern "C" KP_EXPORT korvo::IComponent* KORVO_CALL CreateComponent(int32_t component_id, uint32_t) {
  korvo_factory::ComponentFactory* factory = Factory();
  if (component_id == static_cast<int32_t>(korvo::kComponentIdFactory)) return factory;
  return factory->CreateComponentById(static_cast<uint32_t>(component_id), nullptr);
}
