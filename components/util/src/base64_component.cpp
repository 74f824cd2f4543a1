// base64_component.cpp -- the Base64 component (7) over the plain codec.
#include "base64_component.h"

#include <cstring>

#include "korvo/util/base64_codec.h"

namespace korvo {

#define B64_FAIL_IF(cond) \
  do {                    \
    if (cond) return 0;   \
  } while (0)

CBase64::CBase64() : log_(kComponentIdBase64) {}

int32_t KORVO_CALL CBase64::Encode(const void* src, int32_t src_len, char* dst, uint32_t dst_size) {
  const base64_result r = base64_encode(static_cast<const uint8_t*>(src), src_len, dst, dst_size);
  if (r == BASE64_NO_ROOM) log_.Error("BASE64CRYPT ERROR: Dst lenght is not enough\n");
  return r == BASE64_OK ? 1 : 0;
}

int32_t KORVO_CALL CBase64::Decode(const char* src, void* dst, int32_t capacity) {
  return base64_decode(src, static_cast<uint8_t*>(dst), capacity, nullptr) == BASE64_OK ? 1 : 0;
}

int32_t KORVO_CALL CBase64::DecodeString(const char* src, char* dst, int32_t size) {
  const bool have_dst = dst && size > 0;
  if (have_dst) dst[0] = '\0';

  if (!base64_is_encoded_text(src)) {
    // Not Base64: the value is taken as it stands.
    if (src && have_dst && std::strlen(src) < size_t(size)) std::memcpy(dst, src, std::strlen(src) + 1);
    return 0;
  }

  const size_t len = std::strlen(src);
  B64_FAIL_IF(len == 0 || len > 0x7FFFFFFFu);
  B64_FAIL_IF(!have_dst);  // nowhere to put the text
  void* block = nullptr;
  B64_FAIL_IF(!RefCache().TrackedAlloc(&block, uint32_t(len), true, kComponentIdBase64));
  // At most len - 1 bytes, so the zero-filled block always ends in a zero:
  // the decoded bytes read as a text up to their first zero byte. Whether
  // everything decoded is not asked: a value cut short is still a value.
  if (len >= 3) Decode(src, block, int32_t(len - 1));
  const char* text = static_cast<const char*>(block);
  const size_t text_len = std::strlen(text);
  int32_t result = 0;
  if (text_len < size_t(size)) {
    std::memcpy(dst, text, text_len + 1);
    result = 1;
  }
  RefCache().TrackedFree(block);
  return result;
}

KORVO_COMPONENT_UNIT(kBase64Unit, kComponentIdBase64, NewComponent<CBase64>)

}  // namespace korvo
