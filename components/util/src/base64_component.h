// base64_component.h -- CBase64, the Base64 codec component (7).
#ifndef KORVO_UTIL_BASE64_COMPONENT_H
#define KORVO_UTIL_BASE64_COMPONENT_H

#ifndef KORVO_INTERNAL_KORVO_UTIL
#error "internal header of korvo_util: include its public headers instead"
#endif

#include "korvo/base64.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

// Operations only compute: none opens a call guard.
class CBase64 final : public TComponentBase<CBase64, IBase64, kComponentIdBase64> {
 public:
  CBase64();

  // Hands the work to base64_encode and maps only BASE64_OK to 1. Only the no-room result writes
  // an error line; null or negative input fails silently.
  int32_t KORVO_CALL Encode(const void* src, int32_t src_len, char* dst, uint32_t dst_size) override;
  int32_t KORVO_CALL Decode(const char* src, void* dst, int32_t capacity) override;
  // Empties dst first, copies non-Base64 text unchanged, and otherwise decodes into a zero-filled
  // tracked block of strlen(src) bytes that is freed before returning.
  int32_t KORVO_CALL DecodeString(const char* src, char* dst, int32_t size) override;
  // Nothing to release: no state besides the logger.
  void KORVO_CALL ComponentFinalize() override {}

 private:
  // Tagged with component 7; only Encode writes to it.
  ModuleLogger log_;
};

}  // namespace korvo

#endif
