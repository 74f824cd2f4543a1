// symmetric_cipher_component.h -- CSymmetricCipher, the TEA-VX cipher component (64).
#ifndef KORVO_UTIL_SYMMETRIC_CIPHER_COMPONENT_H
#define KORVO_UTIL_SYMMETRIC_CIPHER_COMPONENT_H

#ifndef KORVO_INTERNAL_KORVO_UTIL
#error "internal header of korvo_util: include its public headers instead"
#endif

#include "korvo/symmetric_cipher.h"
#include "korvo/runtime/component_base.h"
#include "korvo/runtime/module_logger.h"

namespace korvo {

// Stateless between calls: no call guard, nothing to finalize.
class CSymmetricCipher final : public TComponentBase<CSymmetricCipher, ISymmetricCipher, kComponentIdSymmetricCipher> {
 public:
  // Tags the logger with component 64.
  CSymmetricCipher();

  // Needs no key; Encipher writes exactly this many bytes.
  int32_t KORVO_CALL GetCipherLength(int32_t plain_len) override;
  // out must not overlap plain and needs GetCipherLength(plain_len) bytes of room.
  void KORVO_CALL Encipher(const void* plain, int32_t plain_len, const uint8_t* key, void* out,
                           int32_t* out_len) override;
  // *io_len goes in as the room of out and comes out as the plaintext length only on success.
  int32_t KORVO_CALL Decipher(const void* cipher, int32_t cipher_len, const uint8_t* key, void* out,
                              int32_t* io_len) override;
  // Empty: no state persists between calls.
  void KORVO_CALL ComponentFinalize() override {}

 private:
  // Set up at construction with component 64.
  ModuleLogger log_;
};

}  // namespace korvo

#endif
