/* tea_rounds.h -- the 16-cycle TEA rounds on word pairs, shared by the block
 * functions and the TEA-VX framing so the framing's inner loop stays inline. */
#ifndef KORVO_SESSION_TEA_ROUNDS_H
#define KORVO_SESSION_TEA_ROUNDS_H

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

#include <stdint.h>

#include "korvo/base/byte_order.h"

namespace tvxapi_detail {

constexpr uint32_t kTeaDelta = 0x9E3779B9u;
constexpr int kTeaCycles = 16;
/* Sum after the last cycle: 16 * delta, wrapped. */
constexpr uint32_t kTeaFinalSum = uint32_t(kTeaDelta * uint32_t(kTeaCycles));
static_assert(kTeaFinalSum == 0xE3779B90u, "16 cycles of delta");

struct tea_key {
  uint32_t k0, k1, k2, k3;
};

inline tea_key tea_load_key(const uint8_t* key) {
  return {korvo::LoadBe32(key), korvo::LoadBe32(key + 4), korvo::LoadBe32(key + 8), korvo::LoadBe32(key + 12)};
}

inline void tea_encipher_words(uint32_t& y, uint32_t& z, const tea_key& k) {
  uint32_t sum = 0;
  for (int i = 0; i < kTeaCycles; ++i) {
    sum += kTeaDelta;
    y += ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
    z += ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
  }
}

inline void tea_decipher_words(uint32_t& y, uint32_t& z, const tea_key& k) {
  uint32_t sum = kTeaFinalSum;
  for (int i = 0; i < kTeaCycles; ++i) {
    z -= ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
    y -= ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
    sum -= kTeaDelta;
  }
}

}  // namespace tvxapi_detail

#endif
