// system_text.h -- the host's own text for an error code, for messages.
#ifndef KORVO_PLATFORM_WIN32_SYSTEM_TEXT_H
#define KORVO_PLATFORM_WIN32_SYSTEM_TEXT_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

#include <string>

namespace kp_win32 {

// FormatMessage's text for code, on one line without its closing period
// ("error N" when the host has none). Leaves the thread's last error as it
// found it.
std::string SystemText(unsigned long code);

}  // namespace kp_win32

#endif
