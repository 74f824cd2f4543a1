// aes_framing.cpp -- the AES framing: CBC under a constant vector, closed by
// a tail carrying the "mzk5r" marker and the padding count.
//
// Tail of T bytes (T = 16 when fewer than 11 plaintext bytes are left over
// after the whole blocks, else 32):
//   leftover plaintext, zero filler, "mzk5r" at T-6..T-2, padding count at T-1.
// The padding count p = T - leftover is what the receiver strips.
#include <limits.h>
#include <string.h>

#include "aes_impl.h"
#include "fail_if.h"
#include "korvo/session/aes.h"

using namespace tvxapi_detail;

namespace {

constexpr int32_t kBlock = TVXAPI_AES_BLOCK_LEN;
constexpr uint8_t kMarker[5] = {'m', 'z', 'k', '5', 'r'};
constexpr int32_t kMarkerFromEnd = 6;  // marker starts 6 bytes before the end
// Leftovers up to this many bytes still leave room for marker and count in one block.
constexpr int32_t kShortTailMax = kBlock - kMarkerFromEnd;

}  // namespace

int32_t tvxapi_aes_framing_length(int32_t plain_len) {
  TVXAPI_FAIL_IF(plain_len < 1 || plain_len > INT32_MAX - TVXAPI_AES_MAX_OVERHEAD, -1);
  const int32_t rest = plain_len % kBlock;
  return plain_len - rest + (rest <= kShortTailMax ? kBlock : 2 * kBlock);
}

int tvxapi_aes_encipher(const uint8_t* plain, int32_t plain_len, const tvxapi_aes_key* ctx, uint8_t* out,
                        int32_t* out_len) {
  TVXAPI_FAIL_IF(!plain || !ctx || !out || !out_len, TVXAPI_AES_EINVAL);
  const int32_t total = tvxapi_aes_framing_length(plain_len);
  TVXAPI_FAIL_IF(total < 0, TVXAPI_AES_EINVAL);

  const int32_t full = plain_len - plain_len % kBlock;
  const int32_t rest = plain_len - full;
  const int32_t tail_len = total - full;
  // Built before the whole blocks are written: out may be plain.
  uint8_t tail[2 * kBlock] = {0};
  memcpy(tail, plain + full, size_t(rest));
  memcpy(tail + tail_len - kMarkerFromEnd, kMarker, sizeof kMarker);
  tail[tail_len - 1] = uint8_t(tail_len - rest);

  const aes_path& path = aes_active_path();
  uint8_t iv[kBlock];
  memcpy(iv, tvxapi_aes_framing_iv, sizeof iv);
  path.encrypt(ctx->enc.rk, plain, out, size_t(full / kBlock), iv);
  path.encrypt(ctx->enc.rk, tail, out + full, size_t(tail_len / kBlock), iv);
  *out_len = total;
  return TVXAPI_AES_OK;
}

int tvxapi_aes_decipher(const uint8_t* cipher, int32_t cipher_len, const tvxapi_aes_key* ctx, uint8_t* out,
                        int32_t* io_len) {
  TVXAPI_FAIL_IF(!cipher || !ctx || !out || !io_len, TVXAPI_AES_EINVAL);
  TVXAPI_FAIL_IF(cipher_len <= 0 || cipher_len % kBlock != 0, TVXAPI_AES_EINVAL);

  const aes_path& path = aes_active_path();
  const uint32_t* rk = ctx->dec.rk;
  const int32_t blocks = cipher_len / kBlock;
  const int32_t last = blocks - 1;

  // The last block first: it decides the length, and a bad trailer is
  // refused before anything is written.
  uint8_t iv[kBlock];
  uint8_t tail[kBlock];
  memcpy(iv, last > 0 ? cipher + (last - 1) * kBlock : tvxapi_aes_framing_iv, sizeof iv);
  path.decrypt(rk, cipher + last * kBlock, tail, 1, iv);
  TVXAPI_FAIL_IF(memcmp(tail + kBlock - kMarkerFromEnd, kMarker, sizeof kMarker) != 0, TVXAPI_AES_ETRAILER);
  const int32_t pad = tail[kBlock - 1];
  TVXAPI_FAIL_IF(pad > cipher_len, TVXAPI_AES_ETRAILER);
  const int32_t plain_len = cipher_len - pad;
  TVXAPI_FAIL_IF(plain_len > *io_len, TVXAPI_AES_EINVAL);

  // Plaintext ends inside block `end_block` (or exactly at its start).
  const int32_t end_block = plain_len / kBlock;
  const int32_t end_rest = plain_len % kBlock;
  const int32_t bulk = end_block < last ? end_block : last;

  // A partial block before the last one is deciphered aside, also before
  // the bulk pass, whose writes may overwrite its chaining block when out is cipher.
  uint8_t partial[kBlock];
  const bool partial_aside = end_block < last && end_rest != 0;
  if (partial_aside) {
    memcpy(iv, end_block > 0 ? cipher + (end_block - 1) * kBlock : tvxapi_aes_framing_iv, sizeof iv);
    path.decrypt(rk, cipher + end_block * kBlock, partial, 1, iv);
  }

  memcpy(iv, tvxapi_aes_framing_iv, sizeof iv);
  path.decrypt(rk, cipher, out, size_t(bulk), iv);
  if (partial_aside)
    memcpy(out + end_block * kBlock, partial, size_t(end_rest));
  else if (end_block >= last)
    memcpy(out + last * kBlock, tail, size_t(plain_len - last * kBlock));
  *io_len = plain_len;
  return TVXAPI_AES_OK;
}
