// factory_loader.h -- finding and loading the factory library and its
// ComponentFactory (361).
#ifndef KORVO_RUNTIME_FACTORY_LOADER_H
#define KORVO_RUNTIME_FACTORY_LOADER_H

#include <string>

#include "korvo/factory.h"
#include "korvo/runtime/ini_path.h"

namespace korvo {

// The ComponentFactory for a registry path, or null (with the reason on the
// debugger output). Uses the handle given to SetFactoryHandle when there is
// one; otherwise resolves "Korvo.ini" and loads the library it names. A load
// is never undone.
IComponentFactory* LoadFactory(const char* registry_path);

// The ComponentFactory of an already obtained factory module, or null.
IComponentFactory* FactoryFromModule(kp_module_t module);

}  // namespace korvo

#endif
