// cmd_components.cpp -- `korvo components`: every registered component, each
// created and released through the factory.
#include <cstdio>

#include "commands.h"
#include "korvo/host/factory_host.h"

namespace korvo_tool {

// Each registered ID is created, checked against the ID it reports and printed with its class
// name. A failure marks status but the loop goes on, so every ID gets its own line or message.
int RunComponents(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (!args.empty()) return Fail(kExitUsage, "components takes no arguments (see korvo components --help)");
  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);

  std::vector<uint32_t> ids = host.ComponentIds();
  // An empty component list counts as a failure.
  if (ids.empty()) return Fail(kExitFailure, "the factory reports no components");
  int status = kExitOk;
  for (uint32_t id : ids) {
    korvo::IComponent* component = host.Create(id);
    if (!component) {
      status = Fail(kExitFailure, "component " + std::to_string(id) + " could not be created");
      continue;
    }
    if (component->GetComponentID() != id)
      status = Fail(kExitFailure, "component " + std::to_string(id) + " reports ID " +
                                      std::to_string(component->GetComponentID()));
    std::printf("%u\t%s\n", id, ComponentClassName(id));
    // This host owns everything it made, singletons included.
    component->Release(1);
  }
  return status;
}

}  // namespace korvo_tool
