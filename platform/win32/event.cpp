// event.cpp -- manual- and auto-reset events: kernel event objects.
#include "native_handles.h"

using kp_win32::Handle;

extern "C" {

// A failed CreateEventA yields a null handle, which the other calls treat as "no event".
kp_event_t kp_event_create(int manual_reset, int initially_set) {
  return reinterpret_cast<kp_event_t>(CreateEventA(nullptr, manual_reset != 0, initially_set != 0, nullptr));
}

void kp_event_set(kp_event_t event) {
  if (event) SetEvent(Handle(event));
}

void kp_event_reset(kp_event_t event) {
  if (event) ResetEvent(Handle(event));
}

uint32_t kp_event_wait(kp_event_t event, uint32_t milliseconds) {
  if (!event) return KP_WAIT_FAILED;
  // The host's wait result comes back unchanged, including its timeout and failure codes. A null
  // event gives KP_WAIT_FAILED.
  return WaitForSingleObject(Handle(event), milliseconds);
}

void kp_event_close(kp_event_t event) {
  if (event) CloseHandle(Handle(event));
}

}
