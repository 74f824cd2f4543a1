// factory_loader.cpp -- loading the factory library and asking it for its
// ComponentFactory.
#include "korvo/runtime/factory_loader.h"

#include "korvo/exports.h"
#include "korvo/platform/module.h"
#include "korvo/platform/process.h"
#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/ini_path.h"
#include "korvo/runtime/registry.h"

namespace korvo {

// A factory module handle already given to the library is used as is. Only without one is the ini
// file resolved (following redirects) and the library it names loaded. An empty resolved name
// skips loading and reports the failure.
IComponentFactory* LoadFactory(const char* registry_path) {
  kp_module_t module = FactoryModuleHandle();
  if (!module) {
    std::string ini = ResolveIniPath(registry_path, ExecutableDirectory());
    std::string dll = ResolveFactoryDllPath(ini);
    if (!dll.empty()) module = kp_module_load(dll.c_str());
  }
  if (!module) {
    DebugPrint("[Korvo_Error] Load VelFact.dll Fail.\n");
    return nullptr;
  }
  return FactoryFromModule(module);
}

}  // namespace korvo
