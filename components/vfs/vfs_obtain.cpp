// vfs_obtain.cpp -- a component from the factory without a smart pointer that would give it back.
#include "components/vfs/vfs_obtain.h"

#include "runtime/factory_loader.h"
#include "runtime/registry.h"

namespace korvo::vfs {

IComponent* ObtainVfsComponent(uint32_t component_id) {
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  IComponentFactory* factory = LoadFactory(path);
  if (!factory) return nullptr;
  IComponent* component = factory->CreateComponentById(component_id, path);
  if (!component) return nullptr;
  // The caller casts to the interface of the ID it asked for.
  if (component->GetComponentID() != component_id) {
    component->Release(0);
    return nullptr;
  }
  component->SetFreeOnUnload(0);
  return component;
}

}  // namespace korvo::vfs
