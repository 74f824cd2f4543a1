// fuzz_decipher.cpp -- random input to the TEA-VX and AES framing deciphers and the Base64 decoder.
//
// Input: byte 0 picks the output room, bytes 1..16 are the key, the rest is
// the ciphertext (and, as text, the Base64 input). Outputs live in buffers
// of exactly the room, so ASan sees any write past it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "korvo/session/aes.h"
#include "korvo/session/tea.h"
#include "korvo/util/base64_codec.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

void fuzz_teavx(const uint8_t* key, const uint8_t* cipher, int32_t len, int32_t room) {
  std::vector<uint8_t> out(room > 0 ? size_t(room) : 1);
  int32_t io = room;
  if (!tvxapi_teavx_decipher(cipher, len, key, out.data(), &io)) {
    check(io == room);
    return;
  }
  check(io >= 0 && io <= room && io <= len - 10 && len % 8 == 0);
  // What deciphered must encipher to the same length and back.
  std::vector<uint8_t> again(size_t(io) + TVXAPI_TEAVX_MAX_OVERHEAD);
  int32_t again_len = 0;
  tvxapi_teavx_encipher(out.data(), io, key, again.data(), &again_len);
  check(again_len == len);
  std::vector<uint8_t> back(size_t(io) + 1);
  int32_t back_len = io;
  check(tvxapi_teavx_decipher(again.data(), again_len, key, back.data(), &back_len));
  check(back_len == io && memcmp(back.data(), out.data(), size_t(io)) == 0);
}

void fuzz_aes(const uint8_t* key, const uint8_t* cipher, int32_t len, int32_t room) {
  tvxapi_aes_key ctx;
  check(tvxapi_aes_set_key(&ctx, key) == TVXAPI_AES_OK);
  std::vector<uint8_t> out(room > 0 ? size_t(room) : 1);
  int32_t io = room;
  const int r = tvxapi_aes_decipher(cipher, len, &ctx, out.data(), &io);
  check(r == TVXAPI_AES_OK || r == TVXAPI_AES_EINVAL || r == TVXAPI_AES_ETRAILER);
  if (r != TVXAPI_AES_OK) {
    check(io == room);
    return;
  }
  check(io >= 0 && io <= room && io <= len);
  if (io == 0) return;
  std::vector<uint8_t> again(size_t(io) + TVXAPI_AES_MAX_OVERHEAD);
  int32_t again_len = 0;
  check(tvxapi_aes_encipher(out.data(), io, &ctx, again.data(), &again_len) == TVXAPI_AES_OK);
  std::vector<uint8_t> back(static_cast<size_t>(io));
  int32_t back_len = io;
  check(tvxapi_aes_decipher(again.data(), again_len, &ctx, back.data(), &back_len) == TVXAPI_AES_OK);
  check(back_len == io && memcmp(back.data(), out.data(), size_t(io)) == 0);
}

void fuzz_base64(const uint8_t* data, size_t size, int32_t capacity) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  int32_t got = -1;
  const base64_result r = base64_decode_n(text, size, out.data(), capacity, &got);
  check(r == BASE64_OK || r == BASE64_NO_ROOM);
  check(got >= 0 && got <= capacity && size_t(got) <= size * 3 / 4);
  if (r != BASE64_OK) return;
  // Re-encoding and decoding what came out gives it back.
  std::vector<char> text2(size_t(base64_encoded_size(got)));
  check(base64_encode(out.data(), got, text2.data(), uint32_t(text2.size())) == BASE64_OK);
  std::vector<uint8_t> back(size_t(got) + 1);
  int32_t back_len = -1;
  check(base64_decode(text2.data(), back.data(), got + 1, &back_len) == BASE64_OK);
  check(back_len == got && memcmp(back.data(), out.data(), size_t(got)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17 || size > (1u << 16)) return 0;
  const int32_t room = int32_t(data[0]) * 4;  // 0..1020: below and above most plaintexts
  const uint8_t* key = data + 1;
  const uint8_t* cipher = data + 17;
  const int32_t len = int32_t(size - 17);
  fuzz_teavx(key, cipher, len, room);
  fuzz_aes(key, cipher, len, room);
  fuzz_base64(cipher, size_t(len), room > 0 ? room : 1);
  return 0;
}
