// tea_vx.cpp -- the TEA-VX framing: padding, salt, zero trailer and block chaining over TEA.
//
// Framed plaintext F (a multiple of 8 bytes):
//   head byte (random & 0xF8 | pad), pad random bytes, 2 salt bytes,
//   the plaintext, 7 zero bytes.
// Chaining, with X(-1) = Y(-1) = 0:
//   X(i) = F(i) ^ Y(i-1);  Y(i) = TEA(X(i)) ^ X(i-1)
// Blocks are handled as big-endian word pairs throughout; F is never built
// whole, so neither direction allocates.
#include "korvo/session/tea.h"

#include <limits.h>
#include <string.h>

#include "fail_if.h"
#include "korvo/base/byte_order.h"
#include "random_bytes.h"
#include "tea_rounds.h"

using namespace tvxapi_detail;
using korvo::LoadBe32;
using korvo::StoreBe32;

namespace {

constexpr int32_t kSaltLen = 2;
constexpr int32_t kZeroTrailerLen = 7;
// Head byte + salt + zero trailer: the framing bytes besides the padding.
constexpr int32_t kFixedOverhead = 1 + kSaltLen + kZeroTrailerLen;

struct word_pair {
  uint32_t hi, lo;
};

inline word_pair load_block(const uint8_t* p) { return {LoadBe32(p), LoadBe32(p + 4)}; }

inline void store_block(uint8_t* p, word_pair w) {
  StoreBe32(p, w.hi);
  StoreBe32(p + 4, w.lo);
}

// Bytes [pos, pos + 8) of the framed plaintext, whose first `head_len` bytes
// are `head`, followed by plain_len plaintext bytes and zeros.
inline void framed_block(uint8_t blk[8], int32_t pos, const uint8_t* head, int32_t head_len,
                         const uint8_t* plain, int32_t plain_len) {
  const int32_t off = pos - head_len;  // plaintext index of blk[0]
  if (off >= 0 && off + 8 <= plain_len) {
    memcpy(blk, plain + off, 8);
    return;
  }
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t p = pos + i;
    if (p < head_len)
      blk[i] = head[p];
    else if (p - head_len < plain_len)
      blk[i] = plain[p - head_len];
    else
      blk[i] = 0;
  }
}

inline int32_t pad_for(int32_t plain_len) {
  const int32_t rem = (plain_len + kFixedOverhead) % 8;
  return rem == 0 ? 0 : 8 - rem;
}

}  // namespace

int32_t tvxapi_teavx_length(int32_t plain_len) {
  TVXAPI_FAIL_IF(plain_len < 0 || plain_len > INT32_MAX - TVXAPI_TEAVX_MAX_OVERHEAD, -1);
  return plain_len + kFixedOverhead + pad_for(plain_len);
}

void tvxapi_teavx_encipher(const uint8_t* plain, int32_t plain_len, const uint8_t key[TVX_KEY_LEN],
                           uint8_t* out, int32_t* out_len) {
  const int32_t total = tvxapi_teavx_length(plain_len);
  if ((!plain && plain_len != 0) || !key || !out || !out_len || total < 0) return;

  const int32_t pad = pad_for(plain_len);
  // Head byte, up to 7 pad bytes and the salt: at most 10 bytes.
  uint8_t head[1 + 7 + kSaltLen];
  const int32_t head_len = 1 + pad + kSaltLen;
  random_bytes(head, size_t(head_len));
  head[0] = uint8_t((head[0] & 0xF8) | pad);

  const tea_key k = tea_load_key(key);
  word_pair prev_x{0, 0}, prev_y{0, 0};
  uint8_t blk[8];
  for (int32_t pos = 0; pos < total; pos += 8) {
    framed_block(blk, pos, head, head_len, plain, plain_len);
    word_pair x = load_block(blk);
    x.hi ^= prev_y.hi;
    x.lo ^= prev_y.lo;
    word_pair y = x;
    tea_encipher_words(y.hi, y.lo, k);
    y.hi ^= prev_x.hi;
    y.lo ^= prev_x.lo;
    store_block(out + pos, y);
    prev_x = x;
    prev_y = y;
  }
  *out_len = total;
}

bool tvxapi_teavx_decipher(const uint8_t* cipher, int32_t cipher_len, const uint8_t key[TVX_KEY_LEN],
                           uint8_t* out, int32_t* io_len) {
  TVXAPI_FAIL_IF(!cipher || !key || !out || !io_len, false);
  TVXAPI_FAIL_IF(cipher_len < 16 || cipher_len % 8 != 0, false);

  const tea_key k = tea_load_key(key);
  // Block 0 carries the pad count, which fixes the plaintext length.
  word_pair x = load_block(cipher);
  tea_decipher_words(x.hi, x.lo, k);
  uint8_t blk[8];
  store_block(blk, x);
  const int32_t pad = blk[0] & 7;
  const int32_t head_len = 1 + pad + kSaltLen;
  const int32_t plain_len = cipher_len - pad - kFixedOverhead;
  TVXAPI_FAIL_IF(plain_len < 0 || plain_len > *io_len, false);

  // Walk the framed plaintext block by block: bytes below head_len are
  // skipped, the next plain_len go out, the rest must be zero.
  uint8_t nonzero = 0;
  word_pair prev_x = x;
  word_pair prev_y = load_block(cipher);
  for (int32_t pos = 0;;) {
    const int32_t off = pos - head_len;  // plaintext index of blk[0]
    if (off >= 0 && off + 8 <= plain_len) {
      memcpy(out + off, blk, 8);
    } else {
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t j = off + i;
        if (j < 0) continue;
        if (j < plain_len)
          out[j] = blk[i];
        else
          nonzero |= blk[i];
      }
    }
    pos += 8;
    if (pos >= cipher_len) break;

    const word_pair y = load_block(cipher + pos);
    x.hi = y.hi ^ prev_x.hi;
    x.lo = y.lo ^ prev_x.lo;
    tea_decipher_words(x.hi, x.lo, k);
    store_block(blk, word_pair{x.hi ^ prev_y.hi, x.lo ^ prev_y.lo});
    prev_x = x;
    prev_y = y;
  }
  TVXAPI_FAIL_IF(nonzero != 0, false);
  *io_len = plain_len;
  return true;
}
