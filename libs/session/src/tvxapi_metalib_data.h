// The bytes of the built-in metalib "tvxapi" (generated into tvxapi_metalib_data.cpp).
#pragma once

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

#include <cstdint>

namespace korvo_session {

constexpr int32_t kTvxapiImageBytes = 31457;
// Records inside the image are read in place: the array is 4-byte aligned.
alignas(4) extern const uint8_t kTvxapiImage[kTvxapiImageBytes];

}  // namespace korvo_session
