// md5.cpp -- MD5 (RFC 1321): block transform, streaming update, final padding,
// streams and digest text.
#include "korvo/base/md5.h"

#include <string.h>

#include "korvo/base/byte_order.h"

namespace {

using korvo::LoadLe32;
using korvo::StoreLe32;

// Auxiliary functions in forms that compile shorter than the RFC's, with
// the same truth tables. G's two terms never share a bit, so they are added
// rather than ORed, which lets them be summed independently.
#define MD5_F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
// The mirror of F with z as the selector: where a bit of z is 1 it comes from x, where it is 0 it
// comes from y.
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Each step adds the round function, the message word and the constant to a, rotates a left by s,
// then adds b. Every s used here lies in 4..23, so neither shift count is 0 or 32.
#define MD5_STEP(f, a, b, c, d, xk, s, t)         \
  do {                                            \
    (a) += MD5_##f((b), (c), (d)) + (xk) + (t);   \
    (a) = ((a) << (s)) | ((a) >> (32 - (s)));     \
    (a) += (b);                                   \
  } while (0)

// Runs the 64 steps over `blocks` consecutive 64-byte blocks. The step list
// is RFC 1321's; the constants are floor(|sin(i + 1)| * 2^32).
void md5_blocks(uint32_t state[4], const uint8_t* p, size_t blocks) {
  // The chaining words stay in locals across all blocks and are written back once at the end. With
  // blocks == 0 the loop is skipped and state is stored back unchanged.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, p += 64) {
    uint32_t x[16];
    // Words are read little-endian byte by byte, so the result does not depend on host byte order
    // or on how p is aligned.
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(p + 4 * i);
    // The values at block entry are kept so they can be added back after the 64 steps.
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    // Round 1
    MD5_STEP(F, a, b, c, d, x[ 0],  7, 0xD76AA478u);
    // Steps name the four registers in turn (a, d, c, b), so each register is updated every fourth
    // step without any copying.
    MD5_STEP(F, d, a, b, c, x[ 1], 12, 0xE8C7B756u);
    MD5_STEP(F, c, d, a, b, x[ 2], 17, 0x242070DBu);
    MD5_STEP(F, b, c, d, a, x[ 3], 22, 0xC1BDCEEEu);
    MD5_STEP(F, a, b, c, d, x[ 4],  7, 0xF57C0FAFu);
    MD5_STEP(F, d, a, b, c, x[ 5], 12, 0x4787C62Au);
    MD5_STEP(F, c, d, a, b, x[ 6], 17, 0xA8304613u);
    MD5_STEP(F, b, c, d, a, x[ 7], 22, 0xFD469501u);
    MD5_STEP(F, a, b, c, d, x[ 8],  7, 0x698098D8u);
    MD5_STEP(F, d, a, b, c, x[ 9], 12, 0x8B44F7AFu);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xFFFF5BB1u);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895CD7BEu);
    MD5_STEP(F, a, b, c, d, x[12],  7, 0x6B901122u);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xFD987193u);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xA679438Eu);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49B40821u);
    // Round 2
    MD5_STEP(G, a, b, c, d, x[ 1],  5, 0xF61E2562u);
    MD5_STEP(G, d, a, b, c, x[ 6],  9, 0xC040B340u);
    MD5_STEP(G, c, d, a, b, x[11], 14, 0x265E5A51u);
    MD5_STEP(G, b, c, d, a, x[ 0], 20, 0xE9B6C7AAu);
    MD5_STEP(G, a, b, c, d, x[ 5],  5, 0xD62F105Du);
    MD5_STEP(G, d, a, b, c, x[10],  9, 0x02441453u);
    MD5_STEP(G, c, d, a, b, x[15], 14, 0xD8A1E681u);
    MD5_STEP(G, b, c, d, a, x[ 4], 20, 0xE7D3FBC8u);
    MD5_STEP(G, a, b, c, d, x[ 9],  5, 0x21E1CDE6u);
    MD5_STEP(G, d, a, b, c, x[14],  9, 0xC33707D6u);
    MD5_STEP(G, c, d, a, b, x[ 3], 14, 0xF4D50D87u);
    MD5_STEP(G, b, c, d, a, x[ 8], 20, 0x455A14EDu);
    MD5_STEP(G, a, b, c, d, x[13],  5, 0xA9E3E905u);
    MD5_STEP(G, d, a, b, c, x[ 2],  9, 0xFCEFA3F8u);
    MD5_STEP(G, c, d, a, b, x[ 7], 14, 0x676F02D9u);
    MD5_STEP(G, b, c, d, a, x[12], 20, 0x8D2A4C8Au);
    // Round 3
    MD5_STEP(H, a, b, c, d, x[ 5],  4, 0xFFFA3942u);
    MD5_STEP(H, d, a, b, c, x[ 8], 11, 0x8771F681u);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6D9D6122u);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xFDE5380Cu);
    MD5_STEP(H, a, b, c, d, x[ 1],  4, 0xA4BEEA44u);
    MD5_STEP(H, d, a, b, c, x[ 4], 11, 0x4BDECFA9u);
    MD5_STEP(H, c, d, a, b, x[ 7], 16, 0xF6BB4B60u);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xBEBFBC70u);
    MD5_STEP(H, a, b, c, d, x[13],  4, 0x289B7EC6u);
    MD5_STEP(H, d, a, b, c, x[ 0], 11, 0xEAA127FAu);
    MD5_STEP(H, c, d, a, b, x[ 3], 16, 0xD4EF3085u);
    MD5_STEP(H, b, c, d, a, x[ 6], 23, 0x04881D05u);
    MD5_STEP(H, a, b, c, d, x[ 9],  4, 0xD9D4D039u);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xE6DB99E5u);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1FA27CF8u);
    MD5_STEP(H, b, c, d, a, x[ 2], 23, 0xC4AC5665u);
    // Round 4
    MD5_STEP(I, a, b, c, d, x[ 0],  6, 0xF4292244u);
    MD5_STEP(I, d, a, b, c, x[ 7], 10, 0x432AFF97u);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xAB9423A7u);
    MD5_STEP(I, b, c, d, a, x[ 5], 21, 0xFC93A039u);
    MD5_STEP(I, a, b, c, d, x[12],  6, 0x655B59C3u);
    MD5_STEP(I, d, a, b, c, x[ 3], 10, 0x8F0CCC92u);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xFFEFF47Du);
    MD5_STEP(I, b, c, d, a, x[ 1], 21, 0x85845DD1u);
    MD5_STEP(I, a, b, c, d, x[ 8],  6, 0x6FA87E4Fu);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xFE2CE6E0u);
    MD5_STEP(I, c, d, a, b, x[ 6], 15, 0xA3014314u);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4E0811A1u);
    MD5_STEP(I, a, b, c, d, x[ 4],  6, 0xF7537E82u);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xBD3AF235u);
    MD5_STEP(I, c, d, a, b, x[ 2], 15, 0x2AD7D2BBu);
    MD5_STEP(I, b, c, d, a, x[ 9], 21, 0xEB86D391u);

    // Adding the block's entry values back, mod 2^32, makes the new chaining words depend on both
    // the old chain and this block.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

}  // namespace

// The buffer is not cleared: a zero count means no bytes are pending, so nothing in it is read.
void korvo_md5_init(korvo_md5_ctx* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xEFCDAB89u;
  ctx->state[2] = 0x98BADCFEu;
  ctx->state[3] = 0x10325476u;
  ctx->count[0] = 0;
  ctx->count[1] = 0;
}

void korvo_md5_update(korvo_md5_ctx* ctx, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already pending in the buffer, taken from the bit count. For example, after 70 bytes
  // count[0] = 560, 560 >> 3 = 70, and 70 & 63 = 6.
  size_t used = (ctx->count[0] >> 3) & 63;

  // The bit count is 64 bits wide in two words; len may exceed 2^29.
  const uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + (uint64_t(len) << 3);
  // The count is advanced before any buffering, because later calls derive the pending byte count
  // from it. It wraps modulo 2^64 bits.
  ctx->count[0] = uint32_t(bits);
  ctx->count[1] = uint32_t(bits >> 32);

  // A partial block is topped up first. With used = 6 and len = 100, take is 58: the block is
  // hashed and 42 bytes go on below. If the data cannot fill the block, it all stays buffered and
  // the call returns.
  if (used != 0) {
    const size_t take = len < 64 - used ? len : 64 - used;
    memcpy(ctx->buffer + used, p, take);
    p += take;
    len -= take;
    used += take;
    if (used < 64) return;
    md5_blocks(ctx->state, ctx->buffer, 1);
  }
  // Whole blocks straight from the caller's data.
  md5_blocks(ctx->state, p, len / 64);
  // Skip the whole blocks just hashed. The tail of under 64 bytes goes to the start of the buffer,
  // which holds nothing pending by now.
  p += len - len % 64;
  if (len % 64) memcpy(ctx->buffer, p, len % 64);
}

void korvo_md5_final(uint8_t digest[KORVO_MD5_DIGEST_LEN], korvo_md5_ctx* ctx) {
  uint8_t length[8];
  // The length is captured before padding, because the padding updates advance the count too.
  StoreLe32(length, ctx->count[0]);
  StoreLe32(length + 4, ctx->count[1]);

  // 0x80, then zeros up to 56 bytes into a block, then the length.
  static const uint8_t kPadding[64] = {0x80};
  const size_t used = (ctx->count[0] >> 3) & 63;
  // The pending bytes are padded to 56 mod 64, so the 8 length bytes end a block. Used 10 gives 46
  // pad bytes; used 60 gives 60, reaching 120 = 64 + 56 over two blocks. pad is 1..64, within
  // kPadding.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  korvo_md5_update(ctx, kPadding, pad);
  korvo_md5_update(ctx, length, 8);

  // After the length update no bytes are pending, so state holds the digest of the whole message.
  for (int i = 0; i < 4; ++i) StoreLe32(digest + 4 * i, ctx->state[i]);
  memset(ctx, 0, sizeof *ctx);
}

void korvo_md5_buffer(uint8_t digest[KORVO_MD5_DIGEST_LEN], const void* data, size_t len) {
  // The context lives on the stack and is wiped by the final call.
  korvo_md5_ctx ctx;
  korvo_md5_init(&ctx);
  korvo_md5_update(&ctx, data, len);
  korvo_md5_final(digest, &ctx);
}

int korvo_md5_stream(uint8_t digest[KORVO_MD5_DIGEST_LEN], FILE* stream) {
  korvo_md5_ctx ctx;
  korvo_md5_init(&ctx);
  uint8_t piece[4096];
  // The loop stops when fread returns 0, which happens both at end of file and on a read error.
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, stream)) > 0) korvo_md5_update(&ctx, piece, got);
  // A read error is not the end of the stream: no digest of a part.
  if (ferror(stream)) return -1;
  // The digest is written only on this path, so on error the caller's buffer is untouched.
  korvo_md5_final(digest, &ctx);
  return 0;
}

void korvo_md5_to_text(const uint8_t digest[KORVO_MD5_DIGEST_LEN], char text[KORVO_MD5_TEXT_LEN]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < KORVO_MD5_DIGEST_LEN; ++i) {
    // The high nibble comes first, so byte 0xA5 becomes "a5" at positions 2i and 2i+1.
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  // The terminator goes at index 32, the last of the 33 bytes.
  text[2 * KORVO_MD5_DIGEST_LEN] = '\0';
}
