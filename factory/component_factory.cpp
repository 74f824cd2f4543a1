// component_factory.cpp -- the stand-in ComponentFactory.
#include "component_factory.h"

#include <cstring>

#include "korvo/platform/file.h"
#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/ini_path.h"

namespace korvo_factory {
namespace {

// Returns "" when the module's file name cannot be had.
std::string ModuleDirectory(kp_module_t module) {
  char path[4096];
  if (kp_module_file_name(module, path, sizeof path) == 0) return std::string();
  return korvo::DirectoryOf(path);
}

}  // namespace

// The registry reads its root path lazily through Config(nullptr), so no configuration is loaded
// at construction. The router is given this module's own directory.
ComponentFactory::ComponentFactory(kp_module_t self_module)
    : registry_([this] { return Config(nullptr).root_path(); }),
      router_(self_module, ModuleDirectory(self_module)) {
  kp_lock_init(&log_lock_);
}

// The first call with a non-empty registry path replaces any default configuration. Later paths
// are ignored: Config(nullptr) loads the default, Config("x.ini") replaces it, and a later
// Config("y.ini") still gives x.ini. Without a path, the default ini beside the executable is
// used, or an empty configuration if that file does not exist.
const FactoryConfig& ComponentFactory::Config(const char* registry_path) {
  std::lock_guard<std::mutex> hold(config_mutex_);
  bool from_request = registry_path && *registry_path;
  if (from_request && !config_from_request_) {
    config_ = std::make_unique<FactoryConfig>(korvo::ResolveIniPath(registry_path, korvo::ExecutableDirectory()));
    config_from_request_ = true;
    registry_path_ = registry_path;
  } else if (!config_) {
    std::string ini = korvo::ResolveIniPath("", korvo::ExecutableDirectory());
    config_ = kp_file_exists(ini.c_str()) ? std::make_unique<FactoryConfig>(ini) : std::make_unique<FactoryConfig>();
  }
  return *config_;
}

korvo::IComponent* KORVO_CALL ComponentFactory::CreateComponentById(uint32_t id, const char* registry_path) {
  // The factory and its registry are answered directly, before any configuration is loaded.
  if (id == korvo::kComponentIdFactory) return this;
  if (id == korvo::kComponentIdConfigRegistry) return &registry_;
  const FactoryConfig& config = Config(registry_path);
  std::string path = registry_path ? registry_path : "";
  // A null registry path is routed as "".
  const ComponentLibrary* lib = router_.Find(id, config.libraries(), path);
  if (!lib) {
    korvo::DebugPrint("[VelFact] No component library serves ComponentID=%u\n", id);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(state_mutex_);
    // The library is marked busy before the component is created, so IsLibraryIdle answers 0 from
    // here on.
    idle_[lib->module] = false;
  }
  return lib->create(static_cast<int32_t>(id), 0);  // outside every factory lock
}

korvo::SharedLogFile* ComponentFactory::SharedFile() {
  std::lock_guard<std::mutex> hold(state_mutex_);
  // Opening is tried only once: after a failure, every later call returns null without retrying.
  // If no configuration was loaded yet, no log file is opened.
  if (!log_file_tried_) {
    log_file_tried_ = true;
    const std::string& file = config_ ? config_->log_file() : std::string();
    if (!file.empty()) {
      log_file_.file = kp_file_open_append(file.c_str());
      if (log_file_.file == KP_INVALID_FILE)
        korvo::DebugPrint("[VelFact] Can't open log file %s\n", file.c_str());
    }
  }
  return log_file_.file == KP_INVALID_FILE ? nullptr : &log_file_;
}

int32_t KORVO_CALL ComponentFactory::RegisterLogModule(const char*, uint32_t module_id, uint32_t* debug_mask,
                                                       uint32_t* file_mask, korvo::SharedLogFile** shared_file) {
  LogMasks masks = Config(nullptr).MasksFor(module_id);
  if (debug_mask) *debug_mask = masks.debug_mask;
  if (file_mask) *file_mask = masks.file_mask;
  // The shared file is looked up only for a module with a non-zero file mask.
  if (shared_file) *shared_file = masks.file_mask ? SharedFile() : nullptr;
  // When both outputs were given but no file could be opened, the file mask is cleared, so the
  // module does not log to a file.
  if (file_mask && shared_file && !*shared_file) *file_mask = 0;  // nowhere to write
  return 1;
}

// Returns the full count even when fewer fit: with 5 ids and capacity 3, three are copied and 5 is
// returned. A null ids gives the count only.
int32_t KORVO_CALL ComponentFactory::GetComponentIDs(uint32_t* ids, uint32_t capacity) {
  const FactoryConfig& config = Config(nullptr);
  // registry_path_ is the path recorded by the first request that loaded a configuration, ""
  // before one.
  std::vector<uint32_t> all = router_.AllIds(config.libraries(), registry_path_);
  for (uint32_t i = 0; ids && i < capacity && i < all.size(); ++i) ids[i] = all[i];
  return static_cast<int32_t>(all.size());
}

// A library never seen gives 0. It is idle only after ReleaseLibrary, until its next creation.
int32_t KORVO_CALL ComponentFactory::IsLibraryIdle(kp_module_t library) {
  std::lock_guard<std::mutex> hold(state_mutex_);
  auto it = idle_.find(library);
  return it != idle_.end() && it->second ? 1 : 0;
}

int32_t KORVO_CALL ComponentFactory::GetConfigPath(char* buffer, uint32_t size) {
  std::string path = Config(nullptr).ini_path();
  // Room is needed for the terminator: "a.ini" needs size at least 6, else 0 is returned and
  // nothing is written.
  if (!buffer || size == 0 || path.size() >= size) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<int32_t>(path.size());
}

void KORVO_CALL ComponentFactory::ReleaseLibrary(kp_module_t library) {
  // The library is not unloaded: the call comes from inside it.
  std::lock_guard<std::mutex> hold(state_mutex_);
  idle_[library] = true;
  // Its singletons are gone with its last component.
  for (auto it = singleton_library_.begin(); it != singleton_library_.end();) {
    if (it->second == library) {
      singletons_.erase(it->first);
      it = singleton_library_.erase(it);
    } else {
      ++it;
    }
  }
}

void KORVO_CALL ComponentFactory::RegisterSingleton(uint32_t id, korvo::IComponent* component) {
  if (!component) return;
  // The library is the module holding the address stored in the component's first pointer-sized
  // word.
  kp_module_t library = kp_module_of_address(reinterpret_cast<const void*>(*reinterpret_cast<void**>(component)));
  std::lock_guard<std::mutex> hold(state_mutex_);
  // Registering the same component again overwrites its id and library.
  singletons_[component] = id;
  singleton_library_[component] = library;
}

int32_t KORVO_CALL ComponentFactory::OwnsComponent(korvo::IComponent* component) {
  // The factory and its registry are always its own; other components count only as registered
  // singletons.
  if (component == this || component == static_cast<korvo::IComponent*>(&registry_)) return 1;
  std::lock_guard<std::mutex> hold(state_mutex_);
  return singletons_.count(component) ? 1 : 0;
}

}  // namespace korvo_factory
