// library_exports.cpp -- the component library's seven exported entry points
// and its attach/detach hooks. Only the shared library is built from this
// unit; everything else in it is hidden.
#include "korvo/exports.h"
#include "korvo/platform/module.h"
#include "korvo/library/component_table.h"
#include "korvo/runtime/registry.h"

// Components register at load time, before the attach notification.
namespace {
const bool g_components_registered = (korvo::RegisterLibraryComponents(), true);
}

extern "C" {

KP_EXPORT korvo::IComponent* KORVO_CALL CreateComponent(int32_t component_id, uint32_t creator_id) {
  return korvo::CreateComponent(component_id, creator_id);
}

KP_EXPORT int32_t KORVO_CALL SetDLLRegistry(const char* path) { return korvo::SetDLLRegistry(path); }

KP_EXPORT void KORVO_CALL KorvoDllFreeMap() { korvo::KorvoDllFreeMap(); }

KP_EXPORT int32_t KORVO_CALL KorvoDllCanUnloadNow() { return korvo::KorvoDllCanUnloadNow(); }

KP_EXPORT void KORVO_CALL SetFactoryHandle(kp_module_t factory) { korvo::SetFactoryHandle(factory); }

KP_EXPORT void KORVO_CALL KorvoSetDllSafe(int32_t safe) { korvo::KorvoSetDllSafe(safe); }

KP_EXPORT int32_t KORVO_CALL GetComponentIDs(uint32_t* ids, uint32_t capacity) {
  return korvo::GetComponentIDs(ids, capacity);
}

}  // extern "C"

static void OnLibraryAttach(kp_module_t self) { korvo::LibraryAttach(self); }
static void OnLibraryDetach(kp_module_t) {
  korvo::LibraryDetach();
  korvo::LibraryFreeState();
}
KP_MODULE_ENTRY(OnLibraryAttach, OnLibraryDetach)
