// vfs_shield.cpp -- the last error an exception stopped at an interface method leaves.
#include "vfs_shield.h"

#include <exception>

namespace korvo::vfs {

void SetLastErrorOfCurrentException() noexcept {
  int code = KP_ERROR_NO_MEMORY;
  try {
    throw;
  } catch (const std::system_error& error) {
    // Host codes only: another category's numbers mean something else.
    const std::error_category& category = error.code().category();
    if (error.code() && category == std::system_category()) code = error.code().value();
    // The C library's numbers, which are not the host's own on every host.
    if (error.code() && category == std::generic_category()) code = kp_error_from_errno(error.code().value());
  } catch (...) {
  }
  kp_set_last_error(code);
}

}  // namespace korvo::vfs
