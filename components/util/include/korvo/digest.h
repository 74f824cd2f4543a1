// digest.h -- IDigest, the MD5 digest component (65) over buffers and files.
#ifndef KORVO_DIGEST_H
#define KORVO_DIGEST_H

#include "korvo/component.h"

namespace korvo {

enum : uint32_t { kComponentIdDigest = 65 };

// An MD5 digest: the four state words, each least significant byte first.
constexpr uint32_t kDigestLength = 16;

class IDigest : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdDigest;

  // Slot 8: the MD5 digest of len bytes of data into digest (16 bytes).
  // Nothing happens when digest is null; null data with a non-zero length
  // gives 16 zero bytes.
  virtual void KORVO_CALL DigestBuffer(uint8_t* digest, const void* data, uint32_t len) = 0;

  // Slot 9: the MD5 digest of the whole file at path (narrow text), read in
  // binary mode. 1 on success. 0 when path is null, the file is missing or
  // cannot be opened, or a read fails before its end (a directory, a device
  // error): digest then holds 16 zero bytes. 0 without writing when digest
  // is null.
  virtual int32_t KORVO_CALL DigestFile(uint8_t* digest, const char* path) = 0;

 protected:
  ~IDigest() = default;
};

}  // namespace korvo

#endif
