// window.cpp -- hidden top-level windows: creation, destruction, procedures,
// user data and lookup by class and title, all kept by the window manager.
//
// A window is created with its own class name, so that the window manager
// finds it by class; a class the process does not know yet is registered on
// first use, with the default procedure. The caller's procedure then takes
// the window over. A NULL procedure is the default procedure, and is
// reported back as NULL.
#include "native_handles.h"

using kp_win32::Hwnd;
using kp_win32::NativeProc;
using kp_win32::PlatformProc;
using kp_win32::Window;

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module, which registers the classes it creates

namespace {

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Registers the class unless it is known already (a system class such as
// "static", or one registered before). Another thread registering it at
// the same time is fine: the creation that follows finds it.
void EnsureClass(const char* class_name) {
  WNDCLASSEXA known = {};
  known.cbSize = sizeof known;
  if (GetClassInfoExA(ThisModule(), class_name, &known)) return;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ThisModule();
  wc.lpszClassName = class_name;
  RegisterClassExA(&wc);
}

WNDPROC NativeOrDefault(kp_window_proc proc) { return proc ? NativeProc(proc) : DefWindowProcA; }
kp_window_proc PlatformOrNull(WNDPROC proc) { return proc == DefWindowProcA ? nullptr : PlatformProc(proc); }

}  // namespace

extern "C" {

kp_window_t kp_window_create(const char* class_name, const char* title, kp_window_proc proc) {
  if (!class_name) class_name = "static";
  EnsureClass(class_name);
  // WS_POPUP without WS_VISIBLE: never shown, no caption or frame.
  HWND hwnd = CreateWindowExA(0, class_name, title ? title : "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              ThisModule(), nullptr);
  if (!hwnd) return nullptr;
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NativeOrDefault(proc)));
  return Window(hwnd);
}

int kp_window_destroy(kp_window_t window) { return window && DestroyWindow(Hwnd(window)) ? 1 : 0; }

int kp_window_is_valid(kp_window_t window) { return window && IsWindow(Hwnd(window)) ? 1 : 0; }

uint32_t kp_window_thread_id(kp_window_t window) {
  return window ? GetWindowThreadProcessId(Hwnd(window), nullptr) : 0;
}

kp_window_proc kp_window_set_proc(kp_window_t window, kp_window_proc proc) {
  if (!kp_window_is_valid(window)) return nullptr;
  LONG_PTR old = SetWindowLongPtrA(Hwnd(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NativeOrDefault(proc)));
  return PlatformOrNull(reinterpret_cast<WNDPROC>(old));
}

kp_window_proc kp_window_get_proc(kp_window_t window) {
  if (!kp_window_is_valid(window)) return nullptr;
  return PlatformOrNull(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Hwnd(window), GWLP_WNDPROC)));
}

intptr_t kp_window_set_user_data(kp_window_t window, intptr_t data) {
  return window ? SetWindowLongPtrA(Hwnd(window), GWLP_USERDATA, data) : 0;
}

intptr_t kp_window_get_user_data(kp_window_t window) {
  return window ? GetWindowLongPtrA(Hwnd(window), GWLP_USERDATA) : 0;
}

kp_window_t kp_window_find(kp_window_t after, const char* class_name, const char* title) {
  return Window(FindWindowExA(nullptr, Hwnd(after), class_name, title));
}

intptr_t kp_window_default_proc(kp_window_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return DefWindowProcA(Hwnd(window), message, wparam, lparam);
}

}
