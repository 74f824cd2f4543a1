// aes_table.cpp -- portable table-driven AES-128 blocks and CBC, rounds unrolled.
//
// State columns are little-endian words (row 0 in the low byte), matching
// the schedule layout, so each round is 16 table look-ups and 4 key XORs.
#include <string.h>

#include "aes_impl.h"
#include "aes_tables.h"
#include "korvo/base/byte_order.h"

namespace tvxapi_detail {

using korvo::LoadLe32;
using korvo::StoreLe32;

namespace {

// B0 to B3 pick rows 0 to 3 of a column word, because row 0 sits in the low byte; B3 needs no
// mask, since a 32-bit value shifted right by 24 has only 8 bits left.
#define B0(w) ((w) & 0xFF)
#define B1(w) (((w) >> 8) & 0xFF)
#define B2(w) (((w) >> 16) & 0xFF)
#define B3(w) ((w) >> 24)

// One middle round: ShiftRows moves row r of column (j + r) into column j.
#define ENC_ROUND(d, s, k)                                                                          \
  do {                                                                                              \
    d##0 = te[0][B0(s##0)] ^ te[1][B1(s##1)] ^ te[2][B2(s##2)] ^ te[3][B3(s##3)] ^ (k)[0];          \
    d##1 = te[0][B0(s##1)] ^ te[1][B1(s##2)] ^ te[2][B2(s##3)] ^ te[3][B3(s##0)] ^ (k)[1];          \
    d##2 = te[0][B0(s##2)] ^ te[1][B1(s##3)] ^ te[2][B2(s##0)] ^ te[3][B3(s##1)] ^ (k)[2];          \
    d##3 = te[0][B0(s##3)] ^ te[1][B1(s##0)] ^ te[2][B2(s##1)] ^ te[3][B3(s##2)] ^ (k)[3];          \
  } while (0)

// InvShiftRows moves row r of column (j - r) into column j.
#define DEC_ROUND(d, s, k)                                                                          \
  do {                                                                                              \
    d##0 = td[0][B0(s##0)] ^ td[1][B1(s##3)] ^ td[2][B2(s##2)] ^ td[3][B3(s##1)] ^ (k)[0];          \
    d##1 = td[0][B0(s##1)] ^ td[1][B1(s##0)] ^ td[2][B2(s##3)] ^ td[3][B3(s##2)] ^ (k)[1];          \
    d##2 = td[0][B0(s##2)] ^ td[1][B1(s##1)] ^ td[2][B2(s##0)] ^ td[3][B3(s##3)] ^ (k)[2];          \
    d##3 = td[0][B0(s##3)] ^ td[1][B1(s##2)] ^ td[2][B2(s##1)] ^ td[3][B3(s##0)] ^ (k)[3];          \
  } while (0)

// Builds one final-round column with no MixColumns: one S-box byte from each argument, placed in
// rows 0 to 3. The caller passes the columns in shift order, so row r comes from the r-th
// argument.
inline uint32_t last_column(const uint8_t* box, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return uint32_t(box[B0(a)]) | (uint32_t(box[B1(b)]) << 8) | (uint32_t(box[B2(c)]) << 16) |
         (uint32_t(box[B3(d)]) << 24);
}

// Enciphers the block held in s0..s3 in place.
inline void encrypt_words(const uint32_t* rk, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
  // The local reference must be named te because ENC_ROUND uses that name unqualified.
  const auto& te = kAes.te;
  uint32_t t0, t1, t2, t3;
  // Initial AddRoundKey with round key 0, schedule words 0 to 3.
  s0 ^= rk[0];
  s1 ^= rk[1];
  s2 ^= rk[2];
  s3 ^= rk[3];
  // Nine middle rounds alternate between s and t, so the state is never copied. Round r reads
  // words 4r to 4r+3, and after the ninth round the state is in t.
  ENC_ROUND(t, s, rk + 4);
  ENC_ROUND(s, t, rk + 8);
  ENC_ROUND(t, s, rk + 12);
  ENC_ROUND(s, t, rk + 16);
  ENC_ROUND(t, s, rk + 20);
  ENC_ROUND(s, t, rk + 24);
  ENC_ROUND(t, s, rk + 28);
  ENC_ROUND(s, t, rk + 32);
  ENC_ROUND(t, s, rk + 36);
  // The tenth round uses the plain S-box and round key 10 (words 40 to 43). For example, column 1
  // takes row 0 from t1, row 1 from t2, row 2 from t3 and row 3 from t0.
  const uint8_t* box = kAes.sbox;
  s0 = last_column(box, t0, t1, t2, t3) ^ rk[40];
  s1 = last_column(box, t1, t2, t3, t0) ^ rk[41];
  s2 = last_column(box, t2, t3, t0, t1) ^ rk[42];
  s3 = last_column(box, t3, t0, t1, t2) ^ rk[43];
}

// Deciphers (equivalent inverse cipher) the block held in s0..s3 in place.
inline void decrypt_words(const uint32_t* rk, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
  // The local reference must be named td because DEC_ROUND uses that name unqualified.
  const auto& td = kAes.td;
  uint32_t t0, t1, t2, t3;
  s0 ^= rk[0];
  s1 ^= rk[1];
  s2 ^= rk[2];
  s3 ^= rk[3];
  // This needs the decryption schedule: round keys in reverse order, with the inner ones through
  // InvMixColumns. With it, decryption has the same shape as encryption.
  DEC_ROUND(t, s, rk + 4);
  DEC_ROUND(s, t, rk + 8);
  DEC_ROUND(t, s, rk + 12);
  DEC_ROUND(s, t, rk + 16);
  DEC_ROUND(t, s, rk + 20);
  DEC_ROUND(s, t, rk + 24);
  DEC_ROUND(t, s, rk + 28);
  DEC_ROUND(s, t, rk + 32);
  DEC_ROUND(t, s, rk + 36);
  // Inverse S-box in InvShiftRows order. For example, column 1 takes row 0 from t1, row 1 from t0,
  // row 2 from t3 and row 3 from t2.
  const uint8_t* box = kAes.inv_sbox;
  s0 = last_column(box, t0, t3, t2, t1) ^ rk[40];
  s1 = last_column(box, t1, t0, t3, t2) ^ rk[41];
  s2 = last_column(box, t2, t1, t0, t3) ^ rk[42];
  s3 = last_column(box, t3, t2, t1, t0) ^ rk[43];
}

}  // namespace

// c0 to c3 start as the iv and carry the chain. Each plaintext block is XORed in and enciphered in
// place, and the ciphertext both goes out and becomes the next block's chaining value.
void aes_table_cbc_encrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]) {
  uint32_t c0 = LoadLe32(iv), c1 = LoadLe32(iv + 4), c2 = LoadLe32(iv + 8), c3 = LoadLe32(iv + 12);
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    c0 ^= LoadLe32(in);
    c1 ^= LoadLe32(in + 4);
    c2 ^= LoadLe32(in + 8);
    c3 ^= LoadLe32(in + 12);
    encrypt_words(rk, c0, c1, c2, c3);
    StoreLe32(out, c0);
    StoreLe32(out + 4, c1);
    StoreLe32(out + 8, c2);
    StoreLe32(out + 12, c3);
  }
  // The last ciphertext block goes back into iv, so a later call continues the same chain. With
  // zero blocks, iv is rewritten unchanged.
  StoreLe32(iv, c0);
  StoreLe32(iv + 4, c1);
  StoreLe32(iv + 8, c2);
  StoreLe32(iv + 12, c3);
}

// p0 to p3 hold the previous ciphertext block, starting as the iv, and are XORed into each
// deciphered block.
void aes_table_cbc_decrypt(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t iv[16]) {
  uint32_t p0 = LoadLe32(iv), p1 = LoadLe32(iv + 4), p2 = LoadLe32(iv + 8), p3 = LoadLe32(iv + 12);
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    // Read the whole ciphertext block before writing: out may be in.
    const uint32_t c0 = LoadLe32(in), c1 = LoadLe32(in + 4), c2 = LoadLe32(in + 8), c3 = LoadLe32(in + 12);
    // decrypt_words works in place, so it gets copies; c0 to c3 must survive to become the next
    // chaining value.
    uint32_t s0 = c0, s1 = c1, s2 = c2, s3 = c3;
    decrypt_words(rk, s0, s1, s2, s3);
    StoreLe32(out, s0 ^ p0);
    StoreLe32(out + 4, s1 ^ p1);
    StoreLe32(out + 8, s2 ^ p2);
    StoreLe32(out + 12, s3 ^ p3);
    // The chaining value comes from the saved loads, not from out, which may already hold
    // plaintext over the ciphertext.
    p0 = c0;
    p1 = c1;
    p2 = c2;
    p3 = c3;
  }
  // iv ends as the last ciphertext block; with zero blocks it is left as it was.
  StoreLe32(iv, p0);
  StoreLe32(iv + 4, p1);
  StoreLe32(iv + 8, p2);
  StoreLe32(iv + 12, p3);
}

}  // namespace tvxapi_detail
