// native_handles.h -- the platform's opaque handles are the Windows handles
// themselves: a kp_window_t is the HWND, an event the kernel HANDLE, and the
// procedure types are the Windows ones under other names. (A thread is a
// record around its HANDLE: see thread.cpp.)
#ifndef KORVO_PLATFORM_WIN32_NATIVE_HANDLES_H
#define KORVO_PLATFORM_WIN32_NATIVE_HANDLES_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

#include <windows.h>

#include "korvo/platform/thread.h"
#include "korvo/platform/window.h"

namespace kp_win32 {

// The procedure types match WNDPROC and TIMERPROC argument for argument
// (and KP_STDCALL is their calling convention), so they pass through as
// they are.
static_assert(sizeof(intptr_t) == sizeof(LRESULT) && sizeof(uintptr_t) == sizeof(WPARAM) &&
                  sizeof(intptr_t) == sizeof(LPARAM) && sizeof(uint32_t) == sizeof(UINT) &&
                  sizeof(uint32_t) == sizeof(DWORD),
              "the platform's message types are the Windows ones");

static_assert(KP_WAIT_OBJECT_0 == WAIT_OBJECT_0 && KP_WAIT_TIMEOUT == WAIT_TIMEOUT && KP_WAIT_FAILED == WAIT_FAILED &&
                  KP_INFINITE == INFINITE,
              "waits answer in the Windows values");

inline HWND Hwnd(kp_window_t window) { return reinterpret_cast<HWND>(window); }
inline kp_window_t Window(HWND hwnd) { return reinterpret_cast<kp_window_t>(hwnd); }

inline WNDPROC NativeProc(kp_window_proc proc) { return reinterpret_cast<WNDPROC>(proc); }
inline kp_window_proc PlatformProc(WNDPROC proc) { return reinterpret_cast<kp_window_proc>(proc); }
inline TIMERPROC NativeTimerProc(kp_timer_proc proc) { return reinterpret_cast<TIMERPROC>(proc); }

inline HANDLE Handle(kp_event_t event) { return reinterpret_cast<HANDLE>(event); }

}  // namespace kp_win32

#endif
