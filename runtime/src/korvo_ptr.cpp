// korvo_ptr.cpp -- obtaining and giving back components through the factory.
#include "korvo/runtime/korvo_ptr.h"

#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/registry.h"

namespace korvo {

TKorvoPtr::TKorvoPtr(uint32_t component_id) : kind_(kStandard) {
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  Open(path, component_id);
}

// A null or empty registry_path falls back to the library's registry path. A zero ID is only
// reported, and is still passed on to the factory.
TKorvoPtr::TKorvoPtr(const char* registry_path, uint32_t component_id, Kind kind) : kind_(kind) {
  if (component_id == 0) DebugPrint("[Korvo_Error] TKorvoPtr with ComponentId = 0\n");
  if (registry_path && *registry_path) {
    Open(registry_path, component_id);
    return;
  }
  char path[kPathBufferSize];
  CopyRegistryPath(path);
  Open(path, component_id);
}

void TKorvoPtr::Open(const char* registry_path, uint32_t component_id) {
  factory_ = LoadFactory(registry_path);
  if (!factory_) return;
  component_ = factory_->CreateComponentById(component_id, registry_path);
  // Standard pointers set the free-on-unload flag to 0 and others set it to 1. KorvoDllFreeMap
  // releases only components whose flag is set.
  if (component_) component_->SetFreeOnUnload(kind_ == kStandard ? 0 : 1);
}

// Only standard pointers give their component back, and only when the factory answers 0 to
// OwnsComponent. Library-held pointers leave the component alive.
TKorvoPtr::~TKorvoPtr() {
  if (kind_ != kStandard || !component_) return;
  // The factory itself is never released here.
  if (factory_ && factory_->OwnsComponent(component_) == 0) component_->Release(0);
  component_ = nullptr;
}

}  // namespace korvo
