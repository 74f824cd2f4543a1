/* aes_tables.h -- AES S-boxes and round tables, generated at compile time.
 *
 * Generated from the field arithmetic of FIPS-197: the S-box is the
 * multiplicative inverse in GF(2^8) (modulus x^8+x^4+x^3+x+1, found through
 * log/antilog tables of the generator 3) followed by the affine map with
 * constant 0x63. Round tables hold a column word, row 0 in the low byte:
 *   te[0][x] = (2s, s, s, 3s) with s = sbox[x]   (MixColumns column 0)
 *   td[0][x] = (14v, 9v, 13v, 11v) with v = inv_sbox[x]  (InvMixColumns)
 * and te[k], td[k] are those words rotated up by k rows. */
#ifndef KORVO_SESSION_AES_TABLES_H
#define KORVO_SESSION_AES_TABLES_H

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

#include <stdint.h>

namespace tvxapi_detail {

struct aes_tables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
};

namespace aes_gen {

constexpr uint8_t xtime(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

constexpr uint8_t mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

constexpr uint8_t rotl8(uint8_t v, int n) { return uint8_t((v << n) | (v >> (8 - n))); }

constexpr uint32_t rotl32(uint32_t v, int n) { return n == 0 ? v : (v << n) | (v >> (32 - n)); }

constexpr uint32_t column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  return uint32_t(r0) | (uint32_t(r1) << 8) | (uint32_t(r2) << 16) | (uint32_t(r3) << 24);
}

constexpr aes_tables make() {
  aes_tables t{};
  uint8_t exp[256] = {};
  uint8_t log[256] = {};
  uint8_t a = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = a;
    log[a] = uint8_t(i);
    a = uint8_t(a ^ xtime(a));  // a * 3
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    const uint8_t s = uint8_t(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    t.sbox[x] = s;
    t.inv_sbox[s] = uint8_t(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    const uint8_t v = t.inv_sbox[x];
    const uint32_t e = column(mul(s, 2), s, s, mul(s, 3));
    const uint32_t d = column(mul(v, 14), mul(v, 9), mul(v, 13), mul(v, 11));
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = rotl32(e, 8 * k);
      t.td[k][x] = rotl32(d, 8 * k);
    }
  }
  return t;
}

}  // namespace aes_gen

inline constexpr aes_tables kAes = aes_gen::make();

static_assert(kAes.sbox[0x00] == 0x63 && kAes.sbox[0x53] == 0xED, "S-box values of FIPS-197");
static_assert(kAes.inv_sbox[0x63] == 0x00 && kAes.inv_sbox[0xED] == 0x53, "inverse S-box");
static_assert(kAes.te[0][0x00] == 0xA56363C6u, "round table, row 0");

}  // namespace tvxapi_detail

#endif
