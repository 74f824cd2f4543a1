// window.cpp -- hidden windows: creation, destruction, procedures, user data
// and lookup by class and title.
#include <strings.h>

#include "korvo/platform/process.h"
#include "window_registry.h"

namespace kp_posix {

Registry& TheRegistry() {
  // Never destroyed: threads may still end (and clean up) during exit.
  static Registry* registry = new Registry;
  return *registry;
}

// Returns a shared copy of the record, so it outlives a later erase for as long as the caller
// holds it.
std::shared_ptr<Window> FindWindow(kp_window_t w) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(WindowId(w));
  return it == r.windows.end() ? nullptr : it->second;
}

namespace {

// A null pattern matches anything; otherwise the comparison ignores case.
bool Matches(const char* wanted, const std::string& actual) {
  return !wanted || strcasecmp(wanted, actual.c_str()) == 0;
}

}  // namespace
}  // namespace kp_posix

using namespace kp_posix;

extern "C" {

kp_window_t kp_window_create(const char* class_name, const char* title, kp_window_proc proc) {
  // Called for its side effect: the creating thread gets its queue before the window exists.
  CurrentQueue();  // a window's thread has a queue
  auto w = std::make_shared<Window>();
  w->owner = kp_thread_id();
  w->class_name = class_name ? class_name : "";
  w->title = title ? title : "";
  w->proc = proc;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Ids start at 0x10010 and step by 4 (0x10010, 0x10014, and so on), so none is 0. The ordered
  // map therefore lists windows in creation order, which kp_window_find relies on.
  w->id = r.next_window_id;
  r.next_window_id += 4;
  r.windows[w->id] = w;
  return WindowHandle(w->id);
}

int kp_window_destroy(kp_window_t window) {
  std::shared_ptr<Window> w = FindWindow(window);
  // Only the owning thread may destroy a window; any other caller gets 0.
  if (!w || w->owner != kp_thread_id()) return 0;
  // The procedure is called with no lock held and before the record is erased, so it can still
  // read its user data during KP_WM_DESTROY.
  if (kp_window_proc proc = kp_window_get_proc(window)) proc(window, KP_WM_DESTROY, 0, 0);
  KillWindowTimers(w->id);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Erasing drops only the registry's reference; copies from FindWindow stay valid.
  r.windows.erase(w->id);
  return 1;
}

int kp_window_is_valid(kp_window_t window) { return FindWindow(window) != nullptr; }

uint32_t kp_window_thread_id(kp_window_t window) {
  std::shared_ptr<Window> w = FindWindow(window);
  return w ? w->owner : 0;
}

// Returns the previous procedure, or null for an unknown window, which looks the same as a null
// previous procedure.
kp_window_proc kp_window_set_proc(kp_window_t window, kp_window_proc proc) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(WindowId(window));
  if (it == r.windows.end()) return nullptr;
  kp_window_proc old = it->second->proc;
  it->second->proc = proc;
  return old;
}

kp_window_proc kp_window_get_proc(kp_window_t window) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(WindowId(window));
  return it == r.windows.end() ? nullptr : it->second->proc;
}

// Returns the old value; an unknown window gives 0 and stores nothing.
intptr_t kp_window_set_user_data(kp_window_t window, intptr_t data) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(WindowId(window));
  if (it == r.windows.end()) return 0;
  intptr_t old = it->second->user_data;
  it->second->user_data = data;
  return old;
}

intptr_t kp_window_get_user_data(kp_window_t window) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(WindowId(window));
  return it == r.windows.end() ? 0 : it->second->user_data;
}

kp_window_t kp_window_find(kp_window_t after, const char* class_name, const char* title) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // upper_bound starts at the first id above after, even if after has been destroyed. Passing each
  // result back in walks every match in creation order.
  auto it = after ? r.windows.upper_bound(WindowId(after)) : r.windows.begin();
  for (; it != r.windows.end(); ++it)
    if (Matches(class_name, it->second->class_name) && Matches(title, it->second->title))
      return WindowHandle(it->first);
  return nullptr;
}

// Ignores every message and answers 0.
intptr_t kp_window_default_proc(kp_window_t, uint32_t, uintptr_t, intptr_t) { return 0; }

}
