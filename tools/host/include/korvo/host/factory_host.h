// factory_host.h -- how a host program (korvo, the benchmarks) reaches
// components: it loads the factory library and asks its ComponentFactory, as
// any client host does. It never links the component library.
#ifndef KORVO_HOST_FACTORY_HOST_H
#define KORVO_HOST_FACTORY_HOST_H

#include <string>
#include <vector>

#include "korvo/exports.h"
#include "korvo/factory.h"

namespace korvo_tool {

class FactoryHost {
 public:
  // Finds the factory: through the ini a registry path leads to, else
  // through "Korvo.ini" beside the executable when there is one, else the
  // module "VelFact.dll" by name. False with *error set when that fails.
  bool Open(const std::string& registry_path, std::string* error);

  korvo::IComponentFactory* factory() const { return factory_; }
  const std::string& registry_path() const { return registry_path_; }
  const std::string& factory_file() const { return factory_file_; }

  korvo::IComponent* Create(uint32_t id) const;
  template <class Interface>
  Interface* CreateAs() const {
    return static_cast<Interface*>(Create(Interface::kComponentId));
  }
  std::vector<uint32_t> ComponentIds() const;

  // An export of the component library, once the factory has loaded it.
  template <class Fn>
  Fn LibraryExport(const char* name) const {
    kp_module_t lib = kp_module_find_loaded("VelDWC.dll");
    return lib ? reinterpret_cast<Fn>(kp_module_symbol(lib, name)) : nullptr;
  }
  kp_module_t LibraryModule() const { return kp_module_find_loaded("VelDWC.dll"); }

 private:
  korvo::IComponentFactory* factory_ = nullptr;
  std::string registry_path_;
  std::string factory_file_;
};

// The class name the library gives a component ID ("?" when unknown).
const char* ComponentClassName(uint32_t id);

}  // namespace korvo_tool

#endif
