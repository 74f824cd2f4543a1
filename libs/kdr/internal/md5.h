// MD5 message digest (RFC 1321), used to hash metalib images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdr_internal {

void md5(const void* data, size_t len, uint8_t out[16]);

}  // namespace kdr_internal
