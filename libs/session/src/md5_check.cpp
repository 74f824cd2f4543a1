// md5_check.cpp -- digest text and the RFC 1321 self-test.
#include <string.h>

#include "korvo/session/md5.h"

// Each byte becomes two lowercase hex digits, high nibble first, so 0xD4 becomes "d4".
void tvxapi_md5_to_text(const uint8_t digest[TVXAPI_MD5_DIGEST_LEN], char text[TVXAPI_MD5_TEXT_LEN]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < TVXAPI_MD5_DIGEST_LEN; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  // The terminator lands at index 2 * TVXAPI_MD5_DIGEST_LEN, so text must hold one more char than
  // twice the digest length.
  text[2 * TVXAPI_MD5_DIGEST_LEN] = '\0';
}

// A digest is computed for every entry. Once all is false, the && skips strcmp, but later entries
// are still hashed.
bool tvxapi_md5_self_test(void) {
  // The test suite of RFC 1321, appendix A.5.
  static const struct {
    const char* input;
    const char* digest;
  } kSuite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  bool all = true;
  for (const auto& t : kSuite) {
    uint8_t digest[TVXAPI_MD5_DIGEST_LEN];
    char text[TVXAPI_MD5_TEXT_LEN];
    tvxapi_md5_buffer(digest, t.input, strlen(t.input));
    tvxapi_md5_to_text(digest, text);
    all = all && strcmp(text, t.digest) == 0;
  }
  return all;
}
