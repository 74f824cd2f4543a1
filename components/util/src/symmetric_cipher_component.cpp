// symmetric_cipher_component.cpp -- the TEA-VX cipher component (64) over the session library.
#include "symmetric_cipher_component.h"

#include "korvo/session/tea.h"

namespace korvo {

// Breaks the build if the session library's key size ever differs from the interface's 16 bytes.
static_assert(kSymmetricKeyLength == TVX_KEY_LEN, "one key size");

CSymmetricCipher::CSymmetricCipher() : log_(kComponentIdSymmetricCipher) {}

// Forwarded unchanged: 7 plaintext bytes give 7 + 10 = 17, rounded up to 24; the -1 refusal also
// comes from tvxapi_teavx_length.
int32_t KORVO_CALL CSymmetricCipher::GetCipherLength(int32_t plain_len) { return tvxapi_teavx_length(plain_len); }

void KORVO_CALL CSymmetricCipher::Encipher(const void* plain, int32_t plain_len, const uint8_t* key, void* out,
                                           int32_t* out_len) {
  // The null checks run before *out_len is zeroed, so a null out_len is never written.
  if (!plain || !key || !out || !out_len) return;
  *out_len = 0;  // stays 0 when the length is refused
  tvxapi_teavx_encipher(static_cast<const uint8_t*>(plain), plain_len, key, static_cast<uint8_t*>(out), out_len);
}

int32_t KORVO_CALL CSymmetricCipher::Decipher(const void* cipher, int32_t cipher_len, const uint8_t* key, void* out,
                                              int32_t* io_len) {
  // Rejecting nulls here leaves *io_len untouched, as every failure must.
  if (!cipher || !key || !out || !io_len) return 0;
  // The library's truth value is folded to exactly 1 or 0.
  return tvxapi_teavx_decipher(static_cast<const uint8_t*>(cipher), cipher_len, key, static_cast<uint8_t*>(out),
                               io_len)
             ? 1
             : 0;
}

// Registers the factory for component 64.
KORVO_COMPONENT_UNIT(kSymmetricCipherUnit, kComponentIdSymmetricCipher, NewComponent<CSymmetricCipher>)

}  // namespace korvo
