// tea_block.cpp -- TEA encipher and decipher of single 8-byte blocks.
#include "korvo/session/tea.h"

#include "korvo/base/byte_order.h"
#include "tea_rounds.h"

using namespace tvxapi_detail;
using korvo::LoadBe32;
using korvo::StoreBe32;

// Reads the block as two big-endian words, y and z, and the key as four big-endian words. Both
// words are loaded before any store, so in and out may be the same buffer.
void tvxapi_tea_encipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]) {
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4);
  tea_encipher_words(y, z, tea_load_key(key));
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}

// Inverse of tvxapi_tea_encipher under the same key; the loads also come before the stores here.
void tvxapi_tea_decipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]) {
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4);
  tea_decipher_words(y, z, tea_load_key(key));
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}
