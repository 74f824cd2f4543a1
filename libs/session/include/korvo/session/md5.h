/* md5.h -- the session's MD5 API (RFC 1321): digests of buffers and files,
 * digest text and the self-test, under the session's names. The digest
 * itself is korvo_base's (korvo/base/md5.h), which C++ code inside the
 * system calls directly. */
#ifndef KORVO_SESSION_MD5_H
#define KORVO_SESSION_MD5_H

#include <stddef.h>
#include <stdint.h>

#include "korvo/base/md5.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TVXAPI_MD5_DIGEST_LEN KORVO_MD5_DIGEST_LEN
/* 32 hexadecimal digits and the terminator. */
#define TVXAPI_MD5_TEXT_LEN KORVO_MD5_TEXT_LEN

/* Running digest: chaining words, message length in bits (low word, high
 * word), the pending partial block and how many of its bytes are filled. */
typedef korvo_md5_ctx tvxapi_md5_ctx;

/* Starts a digest. */
void tvxapi_md5_init(tvxapi_md5_ctx* ctx);
/* Feeds len bytes; any length, any number of calls. */
void tvxapi_md5_update(tvxapi_md5_ctx* ctx, const void* data, size_t len);
/* Pads, appends the bit length and writes the 16-byte digest (the state
 * words least significant byte first). The context must be started anew
 * before further use. */
void tvxapi_md5_final(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], tvxapi_md5_ctx* ctx);

/* Digest of one buffer. */
void tvxapi_md5_buffer(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], const void* data, size_t len);

/* Digest of a whole file read in binary mode. 0 on success. -1 when the
 * file cannot be opened (after printing "<path> can't be opened.\n" to
 * standard output) or a read fails midway; the digest is then 16 zero
 * bytes. */
int tvxapi_md5_file(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], const char* path);

/* Writes the digest as 32 lower-case hexadecimal digits and a terminator. */
void tvxapi_md5_to_text(const uint8_t digest[TVXAPI_MD5_DIGEST_LEN], char text[TVXAPI_MD5_TEXT_LEN]);

/* Digests the seven test inputs of RFC 1321 and compares each with its
 * published value; true when all match. */
bool tvxapi_md5_self_test(void);

#ifdef __cplusplus
}
#endif

#endif
