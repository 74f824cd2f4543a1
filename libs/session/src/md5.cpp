// md5.cpp -- the session's MD5 API over korvo_base's digest: the file digest
// with its message, and the RFC 1321 self-test.
#include "korvo/session/md5.h"

#include <stdio.h>
#include <string.h>

// The context calls are passed straight on to korvo_base's digest functions, so both APIs share
// one context state.
void tvxapi_md5_init(tvxapi_md5_ctx* ctx) { korvo_md5_init(ctx); }

void tvxapi_md5_update(tvxapi_md5_ctx* ctx, const void* data, size_t len) { korvo_md5_update(ctx, data, len); }

void tvxapi_md5_final(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], tvxapi_md5_ctx* ctx) { korvo_md5_final(digest, ctx); }

void tvxapi_md5_buffer(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], const void* data, size_t len) {
  korvo_md5_buffer(digest, data, len);
}

void tvxapi_md5_to_text(const uint8_t digest[TVXAPI_MD5_DIGEST_LEN], char text[TVXAPI_MD5_TEXT_LEN]) {
  korvo_md5_to_text(digest, text);
}

// The digest is zeroed first, so a path that cannot be opened, including a null one printed as
// "(null)", leaves all zeros and returns -1.
int tvxapi_md5_file(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], const char* path) {
  memset(digest, 0, TVXAPI_MD5_DIGEST_LEN);
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) {
    printf("%s can't be opened.\n", path ? path : "(null)");
    return -1;
  }
  // The stream result is returned as it is, and the file is closed on either outcome.
  const int rc = korvo_md5_stream(digest, file);
  fclose(file);
  return rc;
}

// Each RFC input is hashed with tvxapi_md5_buffer, and the hex text is compared. This returns true
// only when all seven match, so the text conversion is checked as well.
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
    // The length comes from strlen, so the terminator is not hashed, and the empty input hashes
    // zero bytes.
    tvxapi_md5_buffer(digest, t.input, strlen(t.input));
    tvxapi_md5_to_text(digest, text);
    all = all && strcmp(text, t.digest) == 0;
  }
  return all;
}
