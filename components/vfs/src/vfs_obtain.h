// vfs_obtain.h -- obtaining a VFS component through the framework factory and handing it to its owner.
#ifndef KORVO_COMPONENTS_VFS_VFS_OBTAIN_H
#define KORVO_COMPONENTS_VFS_VFS_OBTAIN_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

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

// A new component from this library's own creator for the ID, recorded as
// live like any other (so that its release is not taken for a stranger's
// and the library is not reported idle while it lives). For the units that
// build their parts directly. Null when the creator fails or makes
// something else.
IComponent* CreateOwnComponent(uint32_t component_id);

}  // namespace korvo::vfs

#endif
