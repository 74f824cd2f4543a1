// Soundness check of an untrusted metalib image before it is handed out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdr_internal {

// 0 when every reference, size, count and index stays inside the image and
// every meta describes a possible layout; 68 (or 85 for magic/build) if not.
int validate_image(const uint8_t* img, size_t len);

}  // namespace kdr_internal
