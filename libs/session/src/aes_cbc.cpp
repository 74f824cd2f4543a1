// aes_cbc.cpp -- AES-128 CBC entry point: picks the block path once, handles a partial final block.
#include <string.h>

#include "aes_impl.h"
#include "korvo/session/aes.h"

using namespace tvxapi_detail;

// The first chaining value of every framing pass, encipher and decipher alike.
const uint8_t tvxapi_aes_framing_iv[TVXAPI_AES_BLOCK_LEN] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                              0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// Each result in TVXAPI_AES_RESULTS expands to a case returning its text, so the texts stay in
// step with the enum.
const char* tvxapi_aes_strerror(int result) {
  switch (result) {
#define TVXAPI_AES_RESULT_TEXT(name, value, text) \
  case value:                                     \
    return text;
    TVXAPI_AES_RESULTS(TVXAPI_AES_RESULT_TEXT)
#undef TVXAPI_AES_RESULT_TEXT
  }
  return "unknown AES result";
}

namespace tvxapi_detail {

// Chosen once, at the first call, by a function-local static; every later caller shares the same
// pair of block functions.
const aes_path& aes_active_path() {
  static const aes_path path = aes_hw_available() ? aes_path{aes_hw_cbc_encrypt, aes_hw_cbc_decrypt}
                                                  : aes_path{aes_table_cbc_encrypt, aes_table_cbc_decrypt};
  return path;
}

}  // namespace tvxapi_detail

void tvxapi_aes_cbc(const uint8_t* in, uint8_t* out, size_t len, const tvxapi_aes_schedule* sched,
                    uint8_t ivec[TVXAPI_AES_BLOCK_LEN], int direction) {
  // A missing pointer returns with nothing written and ivec unchanged.
  if (!in || !out || !sched || !ivec) return;
  const aes_path& path = aes_active_path();
  const size_t whole = len / TVXAPI_AES_BLOCK_LEN;
  const size_t rest = len % TVXAPI_AES_BLOCK_LEN;
  if (direction == TVXAPI_AES_ENCRYPT) {
    path.encrypt(sched->rk, in, out, whole, ivec);
    if (rest != 0) {
      // The partial block is copied into zeros so in is never read past len: len 20 gives one
      // whole block, then 4 bytes and 12 zeros, 32 bytes written.
      uint8_t last[TVXAPI_AES_BLOCK_LEN] = {0};
      memcpy(last, in + whole * TVXAPI_AES_BLOCK_LEN, rest);
      path.encrypt(sched->rk, last, out + whole * TVXAPI_AES_BLOCK_LEN, 1, ivec);
    }
  } else {
    // Only whole blocks; a trailing partial block is neither read nor written.
    path.decrypt(sched->rk, in, out, whole, ivec);
  }
}
