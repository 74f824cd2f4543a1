// ref_cache.h -- ComponentRefCache: a component's cached smart pointers to the
// components it uses, tracked memory through the allocator, and further
// owned objects.
#ifndef KORVO_RUNTIME_REF_CACHE_H
#define KORVO_RUNTIME_REF_CACHE_H

#include <map>
#include <memory>
#include <vector>

#include "korvo/runtime/korvo_ptr.h"

namespace korvo {

// Anything a component owns through its cache and destroys with itself.
class OwnedObject {
 public:
  virtual ~OwnedObject() = default;
};

class ComponentRefCache {
 public:
  ComponentRefCache() = default;
  ComponentRefCache(const ComponentRefCache&) = delete;
  ComponentRefCache& operator=(const ComponentRefCache&) = delete;

  // The component for the ID, obtained once through a standard smart
  // pointer and kept; false (and *out null) when it cannot be obtained.
  bool GetCached(uint32_t component_id, const char* registry_path, IComponent** out);
  template <class Interface>
  bool Get(Interface** out, const char* registry_path = nullptr) {
    IComponent* c = nullptr;
    bool ok = GetCached(Interface::kComponentId, registry_path, &c);
    *out = static_cast<Interface*>(c);
    return ok;
  }

  // A block from the memory allocator tagged with creator_tag (the owning
  // component's ID), zero-filled when asked. 1 on success, 0 otherwise.
  int32_t TrackedAlloc(void** out, uint32_t size, bool zero_fill, uint32_t creator_tag);
  // Gives a tracked block back: the allocator's Free result, 0 when the
  // allocator cannot be obtained.
  int32_t TrackedFree(void* block);

  void Own(std::unique_ptr<OwnedObject> object) { owned_.push_back(std::move(object)); }

  // Destroys the cached smart pointers (each gives its component back).
  void ReleaseCached();

 private:
  std::map<uint32_t, std::unique_ptr<TKorvoPtr>> cached_;
  std::vector<std::unique_ptr<OwnedObject>> owned_;
};

}  // namespace korvo

#endif
