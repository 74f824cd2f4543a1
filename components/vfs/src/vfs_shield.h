// vfs_shield.h -- Shielded: runs an interface method's body so that no exception leaves the component.
//
// Callers reach the VFS through a binary interface and know results, not
// exceptions. An interface method that allocates (strings, maps, vectors,
// the standard file system calls) runs its body through Shielded:
//   int32_t KORVO_CALL X::WriteFile(...) override {
//     return Shielded(0, [&]() -> int32_t { ... });
//   }
// and a void method through the one-argument form.
#ifndef KORVO_COMPONENTS_VFS_VFS_SHIELD_H
#define KORVO_COMPONENTS_VFS_VFS_SHIELD_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <system_error>
#include <type_traits>
#include <utility>

#include "korvo/platform/error.h"

namespace korvo::vfs {

// The thread's last error for the exception being handled: a system
// error's own code, anything else (std::bad_alloc, std::length_error)
// KP_ERROR_NO_MEMORY. Only inside a catch block.
void SetLastErrorOfCurrentException() noexcept;

// What body returns, or failure when it throws, the last error then set
// by SetLastErrorOfCurrentException.
template <class Body>
std::invoke_result_t<Body&> Shielded(std::invoke_result_t<Body&> failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    SetLastErrorOfCurrentException();
    return failure;
  }
}

// For a body that returns nothing: an exception ends it, and the last
// error tells.
template <class Body>
void Shielded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    SetLastErrorOfCurrentException();
  }
}

}  // namespace korvo::vfs

#endif
