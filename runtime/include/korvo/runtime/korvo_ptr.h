// korvo_ptr.h -- TKorvoPtr, the smart pointer that obtains a component by ID
// through the factory library's ComponentFactory.
#ifndef KORVO_RUNTIME_KORVO_PTR_H
#define KORVO_RUNTIME_KORVO_PTR_H

#include "korvo/component.h"
#include "korvo/factory.h"

namespace korvo {

class TKorvoPtr {
 public:
  enum Kind {
    // Used by components: the component's free-on-unload flag is cleared
    // and destruction gives the component back, unless the factory keeps it.
    kStandard,
    // Used only to reach the factory from the live map's removal: the flag
    // is set and destruction does nothing.
    kLibraryHeld,
  };

  // Default form: the library's registry path.
  explicit TKorvoPtr(uint32_t component_id);
  // Explicit form: a null or empty registry path means the library's.
  TKorvoPtr(const char* registry_path, uint32_t component_id, Kind kind = kStandard);
  virtual ~TKorvoPtr();

  TKorvoPtr(const TKorvoPtr&) = delete;
  TKorvoPtr& operator=(const TKorvoPtr&) = delete;

  explicit operator bool() const { return component_ != nullptr; }
  IComponent* Get() const { return component_; }
  IComponent* operator->() const { return component_; }
  // The component through the interface it was asked for.
  template <class Interface>
  Interface* As() const {
    return static_cast<Interface*>(component_);
  }

 private:
  void Open(const char* registry_path, uint32_t component_id);

  IComponent* component_ = nullptr;
  IComponentFactory* factory_ = nullptr;
  Kind kind_;
};

// Typed convenience: TKorvoPtrOf<IMemoryAllocator> p; p->Alloc(...).
template <class Interface>
class TKorvoPtrOf : public TKorvoPtr {
 public:
  TKorvoPtrOf() : TKorvoPtr(Interface::kComponentId) {}
  explicit TKorvoPtrOf(const char* registry_path) : TKorvoPtr(registry_path, Interface::kComponentId) {}
  Interface* operator->() const { return As<Interface>(); }
  Interface* get() const { return As<Interface>(); }
};

}  // namespace korvo

#endif
