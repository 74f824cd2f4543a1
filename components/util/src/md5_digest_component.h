// md5_digest_component.h -- CMD5Digest, the MD5 digest component (65).
#ifndef KORVO_UTIL_MD5_DIGEST_COMPONENT_H
#define KORVO_UTIL_MD5_DIGEST_COMPONENT_H

#ifndef KORVO_INTERNAL_KORVO_UTIL
#error "internal header of korvo_util: include its public headers instead"
#endif

#include "korvo/digest.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

// Stateless between calls: no call guard, nothing to finalize.
class CMD5Digest final : public TComponentBase<CMD5Digest, IDigest, kComponentIdDigest> {
 public:
  CMD5Digest();

  void KORVO_CALL DigestBuffer(uint8_t* digest, const void* data, uint32_t len) override;
  int32_t KORVO_CALL DigestFile(uint8_t* digest, const char* path) override;
  void KORVO_CALL ComponentFinalize() override {}

 private:
  ModuleLogger log_;
};

}  // namespace korvo

#endif
