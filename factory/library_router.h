// library_router.h -- the component libraries the factory has loaded, and
// which library serves which component ID.
#ifndef KORVO_FACTORY_LIBRARY_ROUTER_H
#define KORVO_FACTORY_LIBRARY_ROUTER_H

#ifndef KORVO_INTERNAL_KORVO_FACTORY_CORE
#error "internal header of korvo_factory_core: include its public headers instead"
#endif

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvo/exports.h"

namespace korvo_factory {

// One loaded component library and its entry points.
struct ComponentLibrary {
  std::string file;
  kp_module_t module = nullptr;
  korvo::CreateComponentFn create = nullptr;
  korvo::GetComponentIDsFn get_ids = nullptr;
  std::vector<uint32_t> ids;
};

class LibraryRouter {
 public:
  // factory_module is handed to each library so it reaches this factory;
  // library names are resolved beside factory_dir.
  LibraryRouter(kp_module_t factory_module, std::string factory_dir);

  // The library serving the ID, loading configured libraries until one
  // does; null when none does.
  const ComponentLibrary* Find(uint32_t id, const std::vector<std::string>& libraries,
                               const std::string& registry_path);
  // Loads every configured library; the IDs of all, in order.
  std::vector<uint32_t> AllIds(const std::vector<std::string>& libraries, const std::string& registry_path);

 private:
  const ComponentLibrary* Load(const std::string& name, const std::string& registry_path);
  std::string ResolveName(const std::string& name) const;

  kp_module_t factory_module_;
  std::string factory_dir_;
  // Locks only the tables: calls into libraries that can re-enter the
  // factory (creation) are made outside it by the caller.
  std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<ComponentLibrary>> loaded_;
  std::map<std::string, ComponentLibrary*> by_name_;
  std::map<uint32_t, ComponentLibrary*> by_id_;
};

}  // namespace korvo_factory

#endif
