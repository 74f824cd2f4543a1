/* tea.h -- TEA block cipher (16 cycles) and the TEA-VX framing of session data. */
#ifndef KORVO_SESSION_TEA_H
#define KORVO_SESSION_TEA_H

#include <stdint.h>

#include "korvo/session/cipher_key.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* TEA works on 8-byte blocks. */
#define TVXAPI_TEA_BLOCK_LEN 8
/* A TEA-VX ciphertext is at most this many bytes longer than its plaintext. */
#define TVXAPI_TEAVX_MAX_OVERHEAD 17

/* Enciphers one 8-byte block: the block is read as two big-endian words,
 * the key as four big-endian words, 16 cycles with delta 0x9E3779B9.
 * in and out may be the same block. */
void tvxapi_tea_encipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]);

/* Deciphers one 8-byte block enciphered by tvxapi_tea_encipher with the
 * same key. in and out may be the same block. */
void tvxapi_tea_decipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]);

/* Length of the TEA-VX ciphertext of plain_len bytes: plain_len + 10
 * rounded up to a multiple of 8. -1 when plain_len is negative or so large
 * that the ciphertext length would not fit in 31 bits. */
int32_t tvxapi_teavx_length(int32_t plain_len);

/* TEA-VX encipher: frames the plaintext (random head byte carrying the pad
 * count, pad random bytes, 2 random salt bytes, the plaintext, 7 zero bytes),
 * then chains the 8-byte blocks through TEA. out must hold
 * tvxapi_teavx_length(plain_len) bytes (at most plain_len + 17) and must not
 * overlap plain; *out_len receives that length. When key, out or out_len
 * is missing, plain is missing while plain_len is not 0, or plain_len is
 * rejected by tvxapi_teavx_length, nothing is written. Allocates nothing
 * (the first call on a thread seeds that thread's random generator). */
void tvxapi_teavx_encipher(const uint8_t* plain, int32_t plain_len, const uint8_t key[TVX_KEY_LEN],
                           uint8_t* out, int32_t* out_len);

/* TEA-VX decipher. *io_len is, on entry, the room of out; on success it
 * becomes the plaintext length. Fails (returns false) on missing arguments,
 * a ciphertext length that is not a multiple of 8 or is below 16, a pad
 * count that leaves no plaintext, a plaintext longer than the room, or a
 * framed trailer that is not 7 zero bytes (what a wrong key gives). On any
 * failure *io_len is left as it was; out may have been partly written, but
 * never beyond the room. out must not overlap cipher. Allocates nothing. */
bool tvxapi_teavx_decipher(const uint8_t* cipher, int32_t cipher_len, const uint8_t key[TVX_KEY_LEN],
                           uint8_t* out, int32_t* io_len);

#ifdef __cplusplus
}
#endif

#endif
