// Soundness check of an untrusted metalib image before it is handed out.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstddef>
#include <cstdint>

namespace kdr_internal {

// KDR_OK when every reference, size, count and index stays inside the image
// and every meta describes a possible layout; KDR_ERR_BAD_METALIB_FILE (or
// KDR_ERR_BUILD_MISMATCH for magic and build) if not.
int validate_image(const uint8_t* img, size_t len);

}  // namespace kdr_internal
