// The builder-form description of the built-in metalib "tvxapi": the source its image is generated from.
#pragma once

#include <cstdint>
#include <vector>

namespace korvo_session_gen {

// Image sizes: 27 metas with 104 entries, 46 macros, 5 groups of 468 bytes and
// a string buffer that the descriptions fill exactly.
constexpr int32_t kTvxapiImageSize = 31457;

// Lays out and fills the "tvxapi" image in out (4-byte words, the image being
// its first kTvxapiImageSize bytes). Returns KDR_OK or the first KDR error
// code; an image whose areas are not exactly full is KDR_ERR_BAD_LIB_PARAMS.
int build_tvxapi_image(std::vector<uint32_t>* out);

}  // namespace korvo_session_gen
