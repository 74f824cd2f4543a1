// tea_block.cpp -- TEA encipher and decipher of single 8-byte blocks.
#include "korvo/session/tea.h"

#include "byte_order.h"
#include "tea_rounds.h"

using namespace tvxapi_detail;

void tvxapi_tea_encipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]) {
  uint32_t y = load_be32(in), z = load_be32(in + 4);
  tea_encipher_words(y, z, tea_load_key(key));
  store_be32(out, y);
  store_be32(out + 4, z);
}

void tvxapi_tea_decipher(const uint8_t in[8], const uint8_t key[TVX_KEY_LEN], uint8_t out[8]) {
  uint32_t y = load_be32(in), z = load_be32(in + 4);
  tea_decipher_words(y, z, tea_load_key(key));
  store_be32(out, y);
  store_be32(out + 4, z);
}
