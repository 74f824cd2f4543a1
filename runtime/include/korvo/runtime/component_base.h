// component_base.h -- TComponentBase (the implementation base of every
// component), the call guard, the event-sink map and the two creator forms.
//
// Slot layout of a component object: the interface's slots (IComponent's
// eight, then the interface's own), then ComponentFinalize and
// GetRegistryPath, then whatever the component class adds. The destructor is
// not virtual, so that it takes no slot: Release deletes the object as the
// component class it is (the Derived parameter).
#ifndef KORVO_RUNTIME_COMPONENT_BASE_H
#define KORVO_RUNTIME_COMPONENT_BASE_H

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "korvo/component.h"
#include "korvo/factory.h"
#include "korvo/runtime/korvo_ptr.h"
#include "korvo/runtime/ref_cache.h"
#include "korvo/runtime/registry.h"

namespace korvo {

// Debugger reports of caller errors; the component carries on regardless.
void ReportDestroyedWhileInUse(IComponent* component, uint32_t component_id);
void ReportCallOnReleased(IComponent* component, uint32_t component_id, const char* operation);
// GetRegistryPath's copy: the given path when non-empty, else the library's.
void CopyRegistryPathFor(const char* path, char* out, int32_t size);

// Opened by every guarded operation for its whole duration. When the last
// guard closes on a component whose release was asked for meanwhile, the
// release completes.
//
// The count is one atomic word that also carries "a release is waiting", so
// that exactly one party destroys the object even when guards close on
// another thread than the release (a thread component's WaitStop runs on
// its worker while the owner releases).
class ComponentCallGuard {
 public:
  static constexpr uint32_t kReleasePending = 0x80000000u;

  ComponentCallGuard(std::atomic<uint32_t>* calls, IComponent* component) : calls_(calls), component_(component) {
    calls_->fetch_add(1);
  }
  ~ComponentCallGuard() {
    if (calls_->fetch_sub(1) == (kReleasePending | 1)) component_->Release(0);
  }
  ComponentCallGuard(const ComponentCallGuard&) = delete;
  ComponentCallGuard& operator=(const ComponentCallGuard&) = delete;

 private:
  std::atomic<uint32_t>* calls_;
  IComponent* component_;
};

template <class Derived, class Interface, uint32_t kId>
class TComponentBase : public Interface {
 public:
  static constexpr uint32_t kComponentId = kId;

  uint32_t KORVO_CALL GetComponentID() override { return kId; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t force) override;
  int32_t KORVO_CALL GetFreeOnUnload() override { return free_on_unload_; }
  void KORVO_CALL SetFreeOnUnload(int32_t flag) override { free_on_unload_ = flag; }
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}

  // Behind the interface's last slot. Undoes what the component set up;
  // called at most once, from Release.
  virtual void KORVO_CALL ComponentFinalize() = 0;
  virtual void KORVO_CALL GetRegistryPath(const char* path, char* out, int32_t size) {
    CopyRegistryPathFor(path, out, size);
  }

  // Set by the singleton creator so that a destroyed singleton is made anew.
  void SetSingletonSlot(std::atomic<IComponent*>* slot) { singleton_slot_ = slot; }

 protected:
  ~TComponentBase() {
    if (alive_.load() || (calls_.load() & ~ComponentCallGuard::kReleasePending)) ReportDestroyedWhileInUse(this, kId);
    if (singleton_slot_) singleton_slot_->store(nullptr);
  }

  // release_lock 1 makes a release with force 0 do nothing (singletons).
  explicit TComponentBase(int32_t release_lock = 0) : release_lock_(release_lock) {}

  // Opens the call guard of a public operation; a call on a released
  // component is reported and runs anyway.
  ComponentCallGuard GuardCall(const char* operation) {
    if (!alive_.load()) ReportCallOnReleased(this, kId, operation);
    return ComponentCallGuard(&calls_, this);
  }

  ComponentRefCache& RefCache() { return ref_cache_; }
  int32_t IsAlive() const { return alive_.load(); }

 private:
  std::atomic<int32_t> alive_{1};
  std::atomic<uint32_t> calls_{0};  // open guards, and kReleasePending
  const int32_t release_lock_;
  int32_t free_on_unload_ = 0;
  bool finalizing_ = false;  // a release reached from inside ComponentFinalize does nothing
  ComponentRefCache ref_cache_;
  std::atomic<IComponent*>* singleton_slot_ = nullptr;
};

template <class Derived, class Interface, uint32_t kId>
void KORVO_CALL TComponentBase<Derived, Interface, kId>::Release(int32_t force) {
  if (!DllSafeFlag() || finalizing_) return;
  // A forced release that found calls in progress is completed later by the
  // last guard with force 0; the release lock must not stop that.
  if (release_lock_ && !force && alive_.load()) return;
  if (alive_.load()) {
    // The finalization counts as a call in progress, so that guards closing
    // inside it, or callbacks releasing again, cannot destroy the object
    // under our feet.
    finalizing_ = true;
    calls_.fetch_add(1);
    ComponentFinalize();
    ref_cache_.ReleaseCached();
    calls_.fetch_sub(1);
    finalizing_ = false;
    alive_.store(0);
  }
  // Destroy now when no call is open; otherwise the last guard to close does.
  uint32_t previous = calls_.fetch_or(ComponentCallGuard::kReleasePending);
  if ((previous & ~ComponentCallGuard::kReleasePending) == 0) {
    uint32_t id = GetComponentID();
    IComponent* self = this;
    delete static_cast<Derived*>(this);
    RemoveComponent(self, id != kComponentIdFactory ? 1 : 0);
  }
}

// The event-sink map of components that fire events.
class TEventSinkMap : public IEventSource {
 public:
  void KORVO_CALL AddEventSink(void* sink, uint32_t value) override {
    if (!sink) return;
    RemoveEventSink(sink);  // through the interface, so overrides are honoured
    sinks_[sink] = value;
  }
  void KORVO_CALL RemoveEventSink(void* sink) override { sinks_.erase(sink); }

 protected:
  ~TEventSinkMap() = default;
  const std::map<void*, uint32_t>& EventSinks() const { return sinks_; }

 private:
  std::map<void*, uint32_t> sinks_;
};

// Creator form 1: a new object per request.
template <class T>
IComponent* NewComponent() {
  return new (std::nothrow) T();
}

// Creator form 2: one instance, registered with the factory when made.
template <class T>
IComponent* SingletonComponent() {
  static std::atomic<IComponent*> instance{nullptr};
  static std::mutex creating;
  std::lock_guard<std::mutex> hold(creating);
  if (!instance.load()) {
    T* created = new (std::nothrow) T();
    if (!created) return nullptr;
    created->SetSingletonSlot(&instance);
    instance.store(created);
    if (created->GetComponentID() != kComponentIdFactory) {
      TKorvoPtr factory(kComponentIdFactory);
      if (factory) factory.As<IComponentFactory>()->RegisterSingleton(T::kComponentId, created);
    }
  }
  return instance.load();
}

}  // namespace korvo

#endif
