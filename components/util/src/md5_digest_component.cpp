// md5_digest_component.cpp -- the MD5 digest component (65): buffers and whole files.
#include "md5_digest_component.h"

#include <cstdio>
#include <cstring>

#include "korvo/base/md5.h"

namespace korvo {

static_assert(kDigestLength == KORVO_MD5_DIGEST_LEN, "one digest size");

CMD5Digest::CMD5Digest() : log_(kComponentIdDigest) {}

void KORVO_CALL CMD5Digest::DigestBuffer(uint8_t* digest, const void* data, uint32_t len) {
  if (!digest) return;
  if (!data && len != 0) {
    std::memset(digest, 0, kDigestLength);
    return;
  }
  korvo_md5_buffer(digest, data, len);
}

int32_t KORVO_CALL CMD5Digest::DigestFile(uint8_t* digest, const char* path) {
  if (!digest) return 0;
  std::memset(digest, 0, kDigestLength);
  if (!path) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;

  // A read that fails midway gives no digest: that of a part would pass for the file's.
  const bool read = korvo_md5_stream(digest, file) == 0;
  std::fclose(file);
  return read ? 1 : 0;
}

KORVO_COMPONENT_UNIT(kMD5DigestUnit, kComponentIdDigest, NewComponent<CMD5Digest>)

}  // namespace korvo
