// vfs_obtain.cpp -- a component from the factory without a smart pointer that would give it back, or from this library's own creator.
#include "vfs_obtain.h"

#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/registry.h"

namespace korvo::vfs {

namespace {

// The caller casts to the interface of the ID it asked for.
IComponent* OnlyIfItIs(IComponent* component, uint32_t component_id) {
  if (component && component->GetComponentID() != component_id) {
    component->Release(0);
    return nullptr;
  }
  return component;
}

}  // namespace

IComponent* ObtainVfsComponent(uint32_t component_id) {
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  IComponentFactory* factory = LoadFactory(path);
  if (!factory) return nullptr;
  IComponent* component = OnlyIfItIs(factory->CreateComponentById(component_id, path), component_id);
  if (component) component->SetFreeOnUnload(0);
  return component;
}

IComponent* CreateOwnComponent(uint32_t component_id) {
  return OnlyIfItIs(CreateComponent(static_cast<int32_t>(component_id), 0), component_id);
}

}  // namespace korvo::vfs
