// md5_digest_component.cpp -- the MD5 digest component (65): buffers and whole files.
#include "md5_digest_component.h"

#include <cstdio>
#include <cstring>

#include "korvo/session/md5.h"

namespace korvo {

static_assert(kDigestLength == TVXAPI_MD5_DIGEST_LEN, "one digest size");

namespace {

// Files are read in pieces of this size.
constexpr size_t kFileChunk = 4096;

}  // namespace

CMD5Digest::CMD5Digest() : log_(kComponentIdDigest) {}

void KORVO_CALL CMD5Digest::DigestBuffer(uint8_t* digest, const void* data, uint32_t len) {
  if (!digest) return;
  if (!data && len != 0) {
    std::memset(digest, 0, kDigestLength);
    return;
  }
  tvxapi_md5_buffer(digest, data, len);
}

int32_t KORVO_CALL CMD5Digest::DigestFile(uint8_t* digest, const char* path) {
  if (!digest) return 0;
  std::memset(digest, 0, kDigestLength);
  if (!path) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;

  tvxapi_md5_ctx ctx;
  tvxapi_md5_init(&ctx);
  uint8_t chunk[kFileChunk];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) tvxapi_md5_update(&ctx, chunk, got);
  // A read that fails midway is no end of file: the digest of a part would
  // pass for the file's.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return 0;
  tvxapi_md5_final(digest, &ctx);
  return 1;
}

KORVO_COMPONENT_UNIT(kMD5DigestUnit, kComponentIdDigest, NewComponent<CMD5Digest>)

}  // namespace korvo
