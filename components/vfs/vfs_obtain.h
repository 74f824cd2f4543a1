// vfs_obtain.h -- obtaining a VFS component through the framework factory and handing it to its owner.
#ifndef KORVO_COMPONENTS_VFS_VFS_OBTAIN_H
#define KORVO_COMPONENTS_VFS_VFS_OBTAIN_H

#include <cstdint>

#include "korvo/component.h"

namespace korvo::vfs {

// A new component for the ID from the factory, as a standard smart pointer
// would obtain it (free-on-unload cleared), but owned by the caller, who
// gives it back with its Destroy operation: VFS components pass their
// buffers, caches and mappers from hand to hand. Null when the factory or
// the component cannot be had.
IComponent* ObtainVfsComponent(uint32_t component_id);

template <class Interface>
Interface* ObtainVfs() {
  return static_cast<Interface*>(ObtainVfsComponent(Interface::kComponentId));
}

}  // namespace korvo::vfs

#endif
