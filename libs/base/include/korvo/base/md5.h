/* md5.h -- the one MD5 (RFC 1321): running digests, buffers, open streams and
 * digest text. C-compatible: the session library's C API is built on it. */
#ifndef KORVO_BASE_MD5_H
#define KORVO_BASE_MD5_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVO_MD5_DIGEST_LEN 16
/* 32 hexadecimal digits and the terminator. */
#define KORVO_MD5_TEXT_LEN 33

/* Running digest: chaining words, message length in bits (low word, high
 * word) and the pending partial block. */
typedef struct korvo_md5_ctx {
  uint32_t state[4];
  uint32_t count[2];
  uint8_t buffer[64];
} korvo_md5_ctx;

/* Starts a digest. */
void korvo_md5_init(korvo_md5_ctx* ctx);
/* Feeds len bytes; any length, any number of calls. */
void korvo_md5_update(korvo_md5_ctx* ctx, const void* data, size_t len);
/* Pads, appends the bit length and writes the 16-byte digest (the state
 * words least significant byte first). The context is wiped and must be
 * started anew before further use. */
void korvo_md5_final(uint8_t digest[KORVO_MD5_DIGEST_LEN], korvo_md5_ctx* ctx);

/* Digest of one buffer. */
void korvo_md5_buffer(uint8_t digest[KORVO_MD5_DIGEST_LEN], const void* data, size_t len);

/* Digest of everything left in an open stream, up to its end. 0 on success;
 * -1 when a read fails midway (the digest of a part would pass for the
 * whole), the digest then left as it was. */
int korvo_md5_stream(uint8_t digest[KORVO_MD5_DIGEST_LEN], FILE* stream);

/* Writes the digest as 32 lower-case hexadecimal digits and a terminator. */
void korvo_md5_to_text(const uint8_t digest[KORVO_MD5_DIGEST_LEN], char text[KORVO_MD5_TEXT_LEN]);

#ifdef __cplusplus
}
#endif

#endif
