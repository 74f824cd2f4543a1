/* aes_impl.h -- the two AES-128 block paths (tables, processor instructions)
 * behind tvxapi_aes_cbc; their results are identical. */
#ifndef KORVO_SESSION_AES_IMPL_H
#define KORVO_SESSION_AES_IMPL_H

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

#include <stddef.h>
#include <stdint.h>

namespace tvxapi_detail {

/* CBC over `blocks` whole 16-byte blocks with a 44-word schedule (encryption
 * schedule to encipher, decryption schedule to decipher). iv is updated to
 * the last ciphertext block. in and out may be the same buffer. */
using aes_cbc_fn = void (*)(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]);

struct aes_path {
  aes_cbc_fn encrypt;
  aes_cbc_fn decrypt;
};

/* Portable table-driven path. */
void aes_table_cbc_encrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]);
void aes_table_cbc_decrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]);

/* Processor path (AES-NI). aes_hw_available() is false when the processor
 * or the build lacks the instructions; the functions must not be called then. */
bool aes_hw_available();
void aes_hw_cbc_encrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]);
void aes_hw_cbc_decrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]);

/* The path chosen once for this process: hardware when available. */
const aes_path& aes_active_path();

}  // namespace tvxapi_detail

#endif
