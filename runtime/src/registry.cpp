// registry.cpp -- creator table, live component map, library lock and the
// library-wide settings, with the leak report run at detach.
#include "korvo/runtime/registry.h"

#include <atomic>
#include <cstring>
#include <map>

#include "korvo/factory.h"
#include "korvo/platform/lock.h"
#include "korvo/runtime/debug_print.h"
#include "korvo/runtime/korvo_ptr.h"

namespace korvo {
namespace {

struct CreatorEntry {
  int32_t component_id;
  ComponentCreator creator;
};

struct LiveRecord {
  uint32_t component_id;
  uint32_t creator_id;
  IComponent* component;
};

// All state lives in one object created on first use, because component
// registration runs from static initializers before anything else. It is
// destroyed when the library is unloaded, after the detach notification has
// reported the leaks; the leaked objects themselves are not touched.
struct LibraryState {
  kp_lock_t lock;
  std::atomic<bool> lock_ready{false};
  CreatorEntry creators[kMaxCreators] = {};
  uint32_t creator_count = 0;
  std::map<IComponent*, LiveRecord> live;
  std::atomic<size_t> live_count{0};  // read without the lock
  char registry_path[kPathBufferSize] = {0};
  std::atomic<kp_module_t> factory_module{nullptr};
  std::atomic<int32_t> dll_safe{0};
  kp_module_t self_module = nullptr;
};

// A plain pointer, not a static object: at process exit the C library runs
// static destructors before the library's detach notification, which must
// still find the live map to report the leaks. The state is made during the
// library's static initialization (registration), before any thread can
// ask, and freed by the unload notification after the leak report.
LibraryState* g_state = nullptr;

LibraryState& State() {
  if (!g_state) g_state = new LibraryState;
  return *g_state;
}

// The lock starts lazily because registration runs before attach.
void EnsureLock(LibraryState& s) {
  if (!s.lock_ready.load(std::memory_order_acquire)) {
    kp_lock_init(&s.lock);
    s.lock_ready.store(true, std::memory_order_release);
    s.dll_safe.store(1);
  }
}

class LibraryLockHold {
 public:
  LibraryLockHold() : s_(State()) {
    EnsureLock(s_);
    kp_lock_enter(&s_.lock);
  }
  ~LibraryLockHold() { kp_lock_leave(&s_.lock); }
  LibraryLockHold(const LibraryLockHold&) = delete;
  LibraryLockHold& operator=(const LibraryLockHold&) = delete;

 private:
  LibraryState& s_;
};

ComponentCreator FindCreator(int32_t component_id) {
  LibraryLockHold hold;
  LibraryState& s = State();
  for (uint32_t i = 0; i < s.creator_count; ++i)
    if (s.creators[i].component_id == component_id) return s.creators[i].creator;
  return nullptr;
}

const char kSeparator[] =
    "Korvo[Error]:=================================================================\n";

}  // namespace

void RegisterComponentCreator(int32_t component_id, ComponentCreator creator) {
  LibraryLockHold hold;
  LibraryState& s = State();
  if (s.creator_count >= kMaxCreators || component_id == 0 || creator == nullptr) return;
  s.creators[s.creator_count++] = CreatorEntry{component_id, creator};
}

IComponent* CreateComponent(int32_t component_id, uint32_t creator_id) {
  ComponentCreator creator = FindCreator(component_id);
  if (!creator) {
    DebugPrint("Korvo[Error]: Can't find the factory method of Component\n");
    DebugPrint("Korvo[Error]: ComponentID=%d CreatorID=%u", component_id, creator_id);
    return nullptr;
  }
  IComponent* component = creator();  // outside the lock: creators may create others
  if (!component) {
    DebugPrint("Korvo[Error]:CreateComponent method return NULL.\n");
    DebugPrint("Korvo[Error]: ComponentID=%d CreatorID=%u", component_id, creator_id);
    return nullptr;
  }
  LibraryLockHold hold;
  LibraryState& s = State();
  s.live[component] = LiveRecord{static_cast<uint32_t>(component_id), creator_id, component};
  s.live_count.store(s.live.size());
  return component;
}

void RemoveComponent(IComponent* component, int32_t notify_factory) {
  LibraryLockHold hold;
  LibraryState& s = State();
  auto it = s.live.find(component);
  if (it != s.live.end()) {
    s.live.erase(it);
    s.live_count.store(s.live.size());
  } else {
    DebugPrint("Korvo[Error]: To remove a component not exist\n");
    DebugPrint("Korvo[Error]: IComponent* = 0x" KP_PRIPTR "\n", KP_PTRARG(component));
  }
  if (s.live.empty() && notify_factory) {
    // Held by the library: its destruction releases nothing.
    TKorvoPtr factory(nullptr, kComponentIdFactory, TKorvoPtr::kLibraryHeld);
    if (factory) factory.As<IComponentFactory>()->ReleaseLibrary(s.self_module);
  }
}

int32_t GetComponentIDs(uint32_t* ids, uint32_t capacity) {
  LibraryLockHold hold;
  LibraryState& s = State();
  uint32_t n = s.creator_count < capacity ? s.creator_count : capacity;
  for (uint32_t i = 0; ids && i < n; ++i) ids[i] = static_cast<uint32_t>(s.creators[i].component_id);
  return static_cast<int32_t>(s.creator_count);
}

int32_t SetDLLRegistry(const char* path) {
  LibraryLockHold hold;
  LibraryState& s = State();
  if (!path || std::strlen(path) >= kPathBufferSize) {
    s.registry_path[0] = '\0';
  } else {
    std::strcpy(s.registry_path, path);
  }
  return 0;
}

void SetFactoryHandle(kp_module_t factory) { State().factory_module.store(factory); }
void KorvoSetDllSafe(int32_t safe) { State().dll_safe.store(safe); }
int32_t KorvoDllCanUnloadNow() { return State().live_count.load() == 0 ? 1 : 0; }

void KorvoDllFreeMap() {
  LibraryLockHold hold;
  LibraryState& s = State();
  auto it = s.live.begin();
  while (it != s.live.end()) {
    IComponent* key = it->first;
    if (key->GetFreeOnUnload()) key->Release(0);  // may erase this very record
    auto again = s.live.find(key);
    it = again == s.live.end() ? s.live.begin() : std::next(again);
  }
}

int32_t DllSafeFlag() { return State().dll_safe.load(); }
kp_module_t FactoryModuleHandle() { return State().factory_module.load(); }
kp_module_t LibraryModuleHandle() { return State().self_module; }

void CopyRegistryPath(char* out) {
  LibraryLockHold hold;
  std::memcpy(out, State().registry_path, kPathBufferSize);
}

void LibraryAttach(kp_module_t self) {
  LibraryState& s = State();
  s.self_module = self;
  EnsureLock(s);
}

void LibraryDetach() {
  LibraryState& s = State();
  if (!s.lock_ready.load()) return;
  kp_lock_enter(&s.lock);
  if (!s.live.empty()) {
    DebugPrint("%s", kSeparator);
    DebugPrint("Korvo[Error]:Found leak Korvo components. Count:%d\n", static_cast<int>(s.live.size()));
    for (const auto& entry : s.live) {
      const LiveRecord& r = entry.second;
      DebugPrint("Korvo[Error]:ComponentID:0x%08x CreatorID:0x%08x Pointer:0x%08zx\n",
                 r.component_id, r.creator_id, reinterpret_cast<size_t>(r.component));
    }
    DebugPrint("%s", kSeparator);
  }
  kp_lock_leave(&s.lock);
  kp_lock_destroy(&s.lock);
  s.lock_ready.store(false);
}

void LibraryFreeState() {
  // The leaked components themselves are not touched.
  delete g_state;
  g_state = nullptr;
}

}  // namespace korvo
