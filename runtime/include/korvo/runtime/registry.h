// registry.h -- the creator table, the live component map and the library's
// global settings: the runtime core behind the seven exported entry points.
#ifndef KORVO_RUNTIME_REGISTRY_H
#define KORVO_RUNTIME_REGISTRY_H

#include <cstddef>
#include <cstdint>

#include "korvo/component.h"
#include "korvo/platform/module.h"

namespace korvo {

using ComponentCreator = IComponent* (*)();

constexpr uint32_t kMaxCreators = 512;
constexpr size_t kPathBufferSize = 260;  // 259 characters and the terminator

// --- Behind the exports (library/library_exports.cpp forwards to these) ---

// Creates (or returns the singleton) for component_id and records it as live.
IComponent* CreateComponent(int32_t component_id, uint32_t creator_id);
// Copies up to capacity registered IDs in registration order; returns how
// many are registered.
int32_t GetComponentIDs(uint32_t* ids, uint32_t capacity);
// A null path or one of 260 characters or more empties the registry path.
int32_t SetDLLRegistry(const char* path);
void SetFactoryHandle(kp_module_t factory);
void KorvoSetDllSafe(int32_t safe);
int32_t KorvoDllCanUnloadNow();
// Releases (force 0) every live component whose free-on-unload flag is set.
void KorvoDllFreeMap();

// --- Used by the components and the rest of the runtime ---

// Called from a static initializer of each component's source unit.
// Ignored when the table is full or either argument is zero.
void RegisterComponentCreator(int32_t component_id, ComponentCreator creator);
// Forgets a destroyed component (the pointer is only a key). When the map
// becomes empty and notify_factory is set, the factory is told that this
// library is idle.
void RemoveComponent(IComponent* component, int32_t notify_factory);

int32_t DllSafeFlag();
kp_module_t FactoryModuleHandle();
kp_module_t LibraryModuleHandle();
// Copies the registry path into out (kPathBufferSize bytes).
void CopyRegistryPath(char* out);

// --- The module's attach and detach notifications ---

void LibraryAttach(kp_module_t self);
// Reports leaked components and tears the lock down.
void LibraryDetach();
// Frees the creator table and the live map, at unload after LibraryDetach.
void LibraryFreeState();

// What a component's source unit offers the library: its ID and creator.
struct ComponentUnit {
  int32_t component_id;
  ComponentCreator creator;
};

}  // namespace korvo

// Defines a component unit's entry for the library's component table.
#define KORVO_COMPONENT_UNIT(name, id, creator) \
  extern const ::korvo::ComponentUnit name;     \
  const ::korvo::ComponentUnit name = {id, creator};

#endif
