// factory_entry.cpp -- asking a loaded factory module for its ComponentFactory.
#include "korvo/exports.h"
#include "korvo/platform/module.h"
#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/factory_loader.h"

namespace korvo {

// Finds the module's exported CreateComponent and asks it for the factory component with creator
// ID 0. Each failure logs a specific message and then a general one, and returns null.
IComponentFactory* FactoryFromModule(kp_module_t module) {
  auto create = reinterpret_cast<CreateComponentFn>(kp_module_symbol(module, "CreateComponent"));
  IComponent* result = nullptr;
  if (!create) {
    DebugPrint("[Korvo_Error] Can't find CreateComponent().\n");
  } else {
    result = create(static_cast<int32_t>(kComponentIdFactory), 0);
    if (!result) DebugPrint("[Korvo_Error] CreateComponent(ComponentId=%u) return null.\n", kComponentIdFactory);
  }
  if (!result) DebugPrint("[Korvo_Error] Create ComponentFactory in VelFact.dll Fail\n");
  return static_cast<IComponentFactory*>(result);
}

}  // namespace korvo
