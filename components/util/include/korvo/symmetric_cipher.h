// symmetric_cipher.h -- ISymmetricCipher, the TEA-VX cipher component (64):
// data enciphered with a 16-byte key in the session protocol's own framing.
#ifndef KORVO_SYMMETRIC_CIPHER_H
#define KORVO_SYMMETRIC_CIPHER_H

#include "korvo/component.h"

namespace korvo {

enum : uint32_t { kComponentIdSymmetricCipher = 64 };

// Every key is 16 bytes.
constexpr uint32_t kSymmetricKeyLength = 16;

class ISymmetricCipher : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdSymmetricCipher;

  // Slot 8: the ciphertext length of plain_len bytes, which is also what
  // Encipher writes: plain_len + 10 rounded up to a multiple of 8 (16 for
  // 0 to 6 bytes, 24 for 7). -1 when plain_len is negative or the
  // ciphertext would not fit in 31 bits.
  virtual int32_t KORVO_CALL GetCipherLength(int32_t plain_len) = 0;

  // Slot 9: enciphers plain_len bytes with the key into out, which must hold
  // GetCipherLength(plain_len) bytes and must not overlap plain; *out_len
  // receives the ciphertext length. Random head byte, padding and salt: two
  // encipherings of one plaintext differ. Nothing happens when plain, key,
  // out or out_len is null; a plain_len that GetCipherLength refuses leaves
  // *out_len 0 and writes nothing.
  virtual void KORVO_CALL Encipher(const void* plain, int32_t plain_len, const uint8_t* key, void* out,
                                   int32_t* out_len) = 0;

  // Slot 10: deciphers cipher_len bytes with the key. *io_len is, on entry,
  // the room of out (which must not overlap cipher), on success the
  // plaintext length. 1 on success; 0 when an argument is null, the length
  // is not a multiple of 8 or is below 16, the plaintext would exceed the
  // room, or the framing's zero trailer is wrong (what a wrong key or a
  // damaged ciphertext gives). On failure *io_len is unchanged; out may
  // hold partial bytes, never beyond the room.
  virtual int32_t KORVO_CALL Decipher(const void* cipher, int32_t cipher_len, const uint8_t* key, void* out,
                                      int32_t* io_len) = 0;

 protected:
  ~ISymmetricCipher() = default;
};

}  // namespace korvo

#endif
