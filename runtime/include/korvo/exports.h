// exports.h -- the seven entry points of a component library, as a host sees them.
//
// A host loads the library as a module and looks these names up; it never
// links against it. The typedefs give the exact signatures.
#ifndef KORVO_EXPORTS_H
#define KORVO_EXPORTS_H

#include "korvo/component.h"
#include "korvo/platform/module.h"

namespace korvo {

// Ordinal 1: creates (or, for a singleton, returns) a component; null on failure.
typedef IComponent* (KORVO_CALL* CreateComponentFn)(int32_t component_id, uint32_t creator_id);
// Ordinal 2: the registry path handed to every factory request; always 0.
typedef int32_t (KORVO_CALL* SetDLLRegistryFn)(const char* path);
// Ordinal 3: releases every live component whose free-on-unload flag is set.
typedef void (KORVO_CALL* KorvoDllFreeMapFn)();
// Ordinal 4: 1 when no component of the library is alive.
typedef int32_t (KORVO_CALL* KorvoDllCanUnloadNowFn)();
// Ordinal 5: the factory module to use instead of loading one.
typedef void (KORVO_CALL* SetFactoryHandleFn)(kp_module_t factory);
// Ordinal 6: 0 turns every later Release into a no-op.
typedef void (KORVO_CALL* KorvoSetDllSafeFn)(int32_t safe);
// Ordinal 7: copies up to capacity registered IDs; returns how many exist.
typedef int32_t (KORVO_CALL* GetComponentIDsFn)(uint32_t* ids, uint32_t capacity);

}  // namespace korvo

#endif
