// library_router.cpp -- loading component libraries and routing IDs to them.
#include "library_router.h"

#include "korvo/platform/debug.h"
#include "korvo/platform/path.h"
#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/ini_path.h"

namespace korvo_factory {

LibraryRouter::LibraryRouter(kp_module_t factory_module, std::string factory_dir)
    : factory_module_(factory_module), factory_dir_(std::move(factory_dir)) {}

// Only relative names are placed in the factory's directory. Absolute names, and any name when
// that directory is unknown, go to the loader as given.
std::string LibraryRouter::ResolveName(const std::string& name) const {
  if (!korvo::IsRelativePath(name.c_str()) || factory_dir_.empty()) return name;
  return factory_dir_ + KP_PATH_SEP + name;
}

// Called only from Find and AllIds, with mutex_ held. Results are cached under the configured
// name, failures as null, so each name is loaded at most once.
const ComponentLibrary* LibraryRouter::Load(const std::string& name, const std::string& registry_path) {
  auto known = by_name_.find(name);
  if (known != by_name_.end()) return known->second;
  auto lib = std::make_unique<ComponentLibrary>();
  lib->file = ResolveName(name);
  lib->module = kp_module_load(lib->file.c_str());
  if (!lib->module) {
    korvo::DebugPrint("[VelFact] Can't load component library %s: %s\n", lib->file.c_str(), kp_module_last_error());
    by_name_[name] = nullptr;  // not tried again
    return nullptr;
  }
  // CreateComponent and GetComponentIDs are required; SetFactoryHandle and SetDLLRegistry are
  // optional and are called only when exported.
  lib->create = reinterpret_cast<korvo::CreateComponentFn>(kp_module_symbol(lib->module, "CreateComponent"));
  lib->get_ids = reinterpret_cast<korvo::GetComponentIDsFn>(kp_module_symbol(lib->module, "GetComponentIDs"));
  auto set_factory = reinterpret_cast<korvo::SetFactoryHandleFn>(kp_module_symbol(lib->module, "SetFactoryHandle"));
  auto set_registry = reinterpret_cast<korvo::SetDLLRegistryFn>(kp_module_symbol(lib->module, "SetDLLRegistry"));
  if (!lib->create || !lib->get_ids) {
    korvo::DebugPrint("[VelFact] %s is not a component library\n", lib->file.c_str());
    by_name_[name] = nullptr;
    return nullptr;
  }
  // The library reaches this very factory and the same configuration.
  if (set_factory) set_factory(factory_module_);
  // The registry path is handed over only when a request carried one.
  if (set_registry && !registry_path.empty()) set_registry(registry_path.c_str());
  // Asks for the count first, with a null buffer and zero capacity, then fills a buffer of that
  // size. A count of zero or less caches the library with no IDs.
  int32_t count = lib->get_ids(nullptr, 0);
  if (count > 0) {
    lib->ids.resize(static_cast<size_t>(count));
    lib->get_ids(lib->ids.data(), static_cast<uint32_t>(count));
  }
  ComponentLibrary* raw = lib.get();
  // A later library that also lists an ID does not take it over here, but it keeps the ID in its
  // own list, so AllIds can return that ID twice.
  for (uint32_t id : raw->ids) by_id_.emplace(id, raw);  // the first library serving an ID wins
  by_name_[name] = raw;
  // loaded_ owns each record, which keeps the raw pointers in by_name_ and by_id_ valid for the
  // router's lifetime.
  loaded_.push_back(std::move(lib));
  return raw;
}

const ComponentLibrary* LibraryRouter::Find(uint32_t id, const std::vector<std::string>& libraries,
                                            const std::string& registry_path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto it = by_id_.find(id);
  if (it != by_id_.end()) return it->second;
  // Libraries are tried in configured order and loading stops at the first one that makes the ID
  // known. Later libraries stay unloaded, and failed ones are skipped.
  for (const std::string& name : libraries) {
    const ComponentLibrary* lib = Load(name, registry_path);
    if (!lib) continue;
    it = by_id_.find(id);
    if (it != by_id_.end()) return it->second;
  }
  return nullptr;
}

std::vector<uint32_t> LibraryRouter::AllIds(const std::vector<std::string>& libraries,
                                            const std::string& registry_path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::vector<uint32_t> ids;
  // Every configured library is loaded, failures skipped, and their IDs are concatenated in
  // configuration order.
  for (const std::string& name : libraries) {
    const ComponentLibrary* lib = Load(name, registry_path);
    if (lib) ids.insert(ids.end(), lib->ids.begin(), lib->ids.end());
  }
  return ids;
}

}  // namespace korvo_factory
