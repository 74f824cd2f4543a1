// error_cause.h -- the short causes of the codes the platform names, shared by every host.
#ifndef KORVO_PLATFORM_COMMON_ERROR_CAUSE_H
#define KORVO_PLATFORM_COMMON_ERROR_CAUSE_H

#ifndef KORVO_PLATFORM_BUILD
#error "internal header of korvo_platform"
#endif

namespace kp_common {

// "not found", "in use", ... for a KP_ERROR_* code; null for any other,
// which each host names itself.
const char* NamedCause(int code);

}  // namespace kp_common

#endif
