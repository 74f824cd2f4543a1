// aes_key.cpp -- AES-128 key expansion: the encryption schedule and the
// decryption schedule of the equivalent inverse cipher.
#include "korvo/session/aes.h"

#include "aes_tables.h"
#include "fail_if.h"
#include "korvo/base/byte_order.h"

using namespace tvxapi_detail;
using korvo::LoadLe32;

namespace {

constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

inline uint32_t sub_word(uint32_t w) {
  return uint32_t(kAes.sbox[w & 0xFF]) | (uint32_t(kAes.sbox[(w >> 8) & 0xFF]) << 8) |
         (uint32_t(kAes.sbox[(w >> 16) & 0xFF]) << 16) | (uint32_t(kAes.sbox[w >> 24]) << 24);
}

// InvMixColumns of one column: the inverse tables carry InvSubBytes, which
// the S-box undoes.
inline uint32_t inv_mix_column(uint32_t w) {
  return kAes.td[0][kAes.sbox[w & 0xFF]] ^ kAes.td[1][kAes.sbox[(w >> 8) & 0xFF]] ^
         kAes.td[2][kAes.sbox[(w >> 16) & 0xFF]] ^ kAes.td[3][kAes.sbox[w >> 24]];
}

}  // namespace

int tvxapi_aes_set_key(tvxapi_aes_key* ctx, const uint8_t key[TVX_KEY_LEN]) {
  TVXAPI_FAIL_IF(!ctx || !key, TVXAPI_AES_EINVAL);
  uint32_t* w = ctx->enc.rk;
  for (int i = 0; i < 4; ++i) w[i] = LoadLe32(key + 4 * i);
  for (int i = 4; i < TVXAPI_AES_SCHEDULE_WORDS; ++i) {
    uint32_t t = w[i - 1];
    if (i % 4 == 0) t = sub_word((t >> 8) | (t << 24)) ^ kRcon[i / 4 - 1];  // RotWord, SubWord, Rcon
    w[i] = w[i - 4] ^ t;
  }

  // Round keys in reverse order, the inner ones passed through InvMixColumns.
  uint32_t* d = ctx->dec.rk;
  for (int j = 0; j < 4; ++j) {
    d[j] = w[40 + j];
    d[40 + j] = w[j];
  }
  for (int r = 1; r < 10; ++r)
    for (int j = 0; j < 4; ++j) d[4 * r + j] = inv_mix_column(w[4 * (10 - r) + j]);
  return TVXAPI_AES_OK;
}
