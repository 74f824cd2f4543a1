/* aes.h -- AES-128 (CBC) and the AES framing of session data with its "mzk5r" trailer. */
#ifndef KORVO_SESSION_AES_H
#define KORVO_SESSION_AES_H

#include <stddef.h>
#include <stdint.h>

#include "korvo/session/cipher_key.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TVXAPI_AES_BLOCK_LEN 16
/* Expanded key words of AES-128: 11 round keys of 4 words. */
#define TVXAPI_AES_SCHEDULE_WORDS 44
/* An AES-framing ciphertext is at most this many bytes longer than its plaintext. */
#define TVXAPI_AES_MAX_OVERHEAD 21

/* Results of the AES functions: name, value, text. */
#define TVXAPI_AES_RESULTS(X)                                              \
  X(TVXAPI_AES_OK, 0, "ok")                                                \
  X(TVXAPI_AES_EINVAL, -1, "missing argument, bad length or no room")      \
  X(TVXAPI_AES_ETRAILER, -2, "trailer marker or padding byte is wrong")

typedef enum tvxapi_aes_result {
#define TVXAPI_AES_RESULT_ENUM(name, value, text) name = value,
  TVXAPI_AES_RESULTS(TVXAPI_AES_RESULT_ENUM)
#undef TVXAPI_AES_RESULT_ENUM
} tvxapi_aes_result;

/* The text of an AES result; "unknown AES result" for any other value. */
const char* tvxapi_aes_strerror(int result);

typedef enum tvxapi_aes_direction { TVXAPI_AES_DECRYPT = 0, TVXAPI_AES_ENCRYPT = 1 } tvxapi_aes_direction;

/* One expanded schedule. Word w of round key r is rk[4 * r + w], holding the
 * four key bytes of that column least significant first, so that on a
 * little-endian host the round keys lie in memory as plain bytes. No
 * alignment beyond the words' own is needed: a context may sit in any
 * allocated handle. */
typedef struct tvxapi_aes_schedule {
  uint32_t rk[TVXAPI_AES_SCHEDULE_WORDS];
} tvxapi_aes_schedule;

/* Key context: the encryption schedule and the decryption schedule of the
 * equivalent inverse cipher, always built together. */
typedef struct tvxapi_aes_key {
  tvxapi_aes_schedule enc;
  tvxapi_aes_schedule dec;
} tvxapi_aes_key;

/* The constant initial vector of the framing: bytes 00 01 02 ... 0F. */
extern const uint8_t tvxapi_aes_framing_iv[TVXAPI_AES_BLOCK_LEN];

/* Builds both schedules of a 16-byte key. TVXAPI_AES_OK, or
 * TVXAPI_AES_EINVAL when ctx or key is missing. */
int tvxapi_aes_set_key(tvxapi_aes_key* ctx, const uint8_t key[TVX_KEY_LEN]);

/* AES-128 in CBC mode over len bytes, with the encryption schedule when
 * direction is TVXAPI_AES_ENCRYPT and the decryption schedule otherwise.
 * ivec is the chaining vector: on return it holds the last ciphertext block,
 * ready for a following call. When enciphering, a final partial block is
 * zero-extended and its whole 16-byte ciphertext written, so out must hold
 * len rounded up to 16; when deciphering, a final partial block is ignored.
 * in and out may be the same buffer. Uses the processor's AES instructions
 * when it has them, with results identical to the table-driven path. */
void tvxapi_aes_cbc(const uint8_t* in, uint8_t* out, size_t len, const tvxapi_aes_schedule* sched,
                    uint8_t ivec[TVXAPI_AES_BLOCK_LEN], int direction);

/* Length of the AES-framing ciphertext of plain_len bytes: plain_len plus
 * 6 to 16 bytes when plain_len mod 16 is below 11, else plus 17 to 21.
 * -1 when plain_len is below 1 or the result would not fit in 31 bits. */
int32_t tvxapi_aes_framing_length(int32_t plain_len);

/* AES framing encipher: the whole blocks in CBC under the constant vector,
 * then a tail of 16 or 32 bytes (the rest of the plaintext, zero filler,
 * "mzk5r", the padding count) chained on. out must hold
 * tvxapi_aes_framing_length(plain_len) bytes (at most plain_len + 21); it may
 * be plain itself. *out_len receives that length. TVXAPI_AES_OK, or
 * TVXAPI_AES_EINVAL (nothing written) when an argument is missing or
 * plain_len is rejected by tvxapi_aes_framing_length. */
int tvxapi_aes_encipher(const uint8_t* plain, int32_t plain_len, const tvxapi_aes_key* ctx,
                        uint8_t* out, int32_t* out_len);

/* AES framing decipher. *io_len is, on entry, the room of out; on success it
 * becomes the plaintext length (cipher_len minus the last plaintext byte).
 * TVXAPI_AES_EINVAL when an argument is missing, cipher_len is not a positive
 * multiple of 16, or the plaintext is longer than the room;
 * TVXAPI_AES_ETRAILER when the bytes before the last are not "mzk5r" (what a
 * wrong key gives) or the padding count exceeds the ciphertext. The trailer
 * is checked before anything is written; on failure out and *io_len are left
 * untouched. Only plaintext bytes are written. out may be cipher itself. */
int tvxapi_aes_decipher(const uint8_t* cipher, int32_t cipher_len, const tvxapi_aes_key* ctx,
                        uint8_t* out, int32_t* io_len);

#ifdef __cplusplus
}
#endif

#endif
