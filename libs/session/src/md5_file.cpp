// md5_file.cpp -- MD5 digest of a whole file.
#include <stdio.h>
#include <string.h>

#include "korvo/session/md5.h"

int tvxapi_md5_file(uint8_t digest[TVXAPI_MD5_DIGEST_LEN], const char* path) {
  memset(digest, 0, TVXAPI_MD5_DIGEST_LEN);
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) {
    printf("%s can't be opened.\n", path ? path : "(null)");
    return -1;
  }
  tvxapi_md5_ctx ctx;
  tvxapi_md5_init(&ctx);
  uint8_t piece[1024];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, file)) > 0) tvxapi_md5_update(&ctx, piece, got);
  // A read error is not the end of the file: no digest of a part.
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return -1;
  tvxapi_md5_final(digest, &ctx);
  return 0;
}
