// aes_ni.cpp -- AES-128 CBC through the processor's AES instructions (x86
// only; elsewhere this unit reports them missing and forwards to the tables).
//
// The schedules are the ones aes_key.cpp builds: on x86 (little-endian) the
// words lie in memory as the round-key bytes, and the decryption schedule
// is already the one AESDEC expects (inner keys through InvMixColumns).
#include "aes_impl.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KORVO_AES_HW 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define KORVO_AES_HW 0
#endif

namespace tvxapi_detail {

#if KORVO_AES_HW

#define AES_HW_TARGET __attribute__((target("aes,sse4.1")))

namespace {

struct round_keys {
  __m128i k[11];
};

AES_HW_TARGET inline round_keys load_keys(const uint32_t* rk) {
  round_keys r;
  for (int i = 0; i < 11; ++i) r.k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * i));
  return r;
}

AES_HW_TARGET inline __m128i load_block(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

AES_HW_TARGET inline void store_block(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace

bool aes_hw_available() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_AES) != 0 && (c & bit_SSE4_1) != 0;
}

// CBC enciphering is a chain: one block at a time.
AES_HW_TARGET void aes_hw_cbc_encrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                                      uint8_t iv[16]) {
  const round_keys r = load_keys(rk);
  __m128i c = load_block(iv);
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    c = _mm_xor_si128(c, load_block(in));
    c = _mm_xor_si128(c, r.k[0]);
    for (int i = 1; i < 10; ++i) c = _mm_aesenc_si128(c, r.k[i]);
    c = _mm_aesenclast_si128(c, r.k[10]);
    store_block(out, c);
  }
  store_block(iv, c);
}

// CBC deciphering has no chain through the cipher: eight blocks are kept in
// flight to cover the instruction latency.
AES_HW_TARGET void aes_hw_cbc_decrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                                      uint8_t iv[16]) {
  constexpr size_t kLanes = 8;
  const round_keys r = load_keys(rk);
  __m128i prev = load_block(iv);
  for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    __m128i c[kLanes], x[kLanes];
    for (size_t j = 0; j < kLanes; ++j) {
      c[j] = load_block(in + 16 * j);
      x[j] = _mm_xor_si128(c[j], r.k[0]);
    }
    for (int i = 1; i < 10; ++i)
      for (size_t j = 0; j < kLanes; ++j) x[j] = _mm_aesdec_si128(x[j], r.k[i]);
    for (size_t j = 0; j < kLanes; ++j) x[j] = _mm_aesdeclast_si128(x[j], r.k[10]);
    // All ciphertext is in registers before the first store: out may be in.
    store_block(out, _mm_xor_si128(x[0], prev));
    for (size_t j = 1; j < kLanes; ++j) store_block(out + 16 * j, _mm_xor_si128(x[j], c[j - 1]));
    prev = c[kLanes - 1];
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i c = load_block(in);
    __m128i x = _mm_xor_si128(c, r.k[0]);
    for (int i = 1; i < 10; ++i) x = _mm_aesdec_si128(x, r.k[i]);
    x = _mm_aesdeclast_si128(x, r.k[10]);
    store_block(out, _mm_xor_si128(x, prev));
    prev = c;
  }
  store_block(iv, prev);
}

#else  // no AES instructions on this target

bool aes_hw_available() { return false; }

void aes_hw_cbc_encrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]) {
  aes_table_cbc_encrypt(rk, in, out, blocks, iv);
}

void aes_hw_cbc_decrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]) {
  aes_table_cbc_decrypt(rk, in, out, blocks, iv);
}

#endif

}  // namespace tvxapi_detail
