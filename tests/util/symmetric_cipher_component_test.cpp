// symmetric_cipher_component_test.cpp -- the TEA-VX cipher component (64)
// through ISymmetricCipher.
#include <climits>
#include <string>
#include <vector>

#include "korvo/session/tea.h"
#include "korvo/symmetric_cipher.h"
#include "component_fixture.h"

namespace korvo_test {
namespace {

using Bytes = std::vector<uint8_t>;
using CipherTest = ComponentTest<korvo::ISymmetricCipher>;

const uint8_t kKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// It differs from kKey only in its first byte.
const uint8_t kOtherKey[16] = {0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Byte i is i × 37 + 5 taken modulo 256, so each length has fixed, repeatable content.
Bytes Plain(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 37 + 5);
  return b;
}

class CipherRoundTrip : public CipherTest {
 protected:
  // Enciphers into a buffer of exactly GetCipherLength bytes.
  Bytes Encipher(const Bytes& plain, const uint8_t* key = kKey) {
    const int32_t n = static_cast<int32_t>(plain.size());
    Bytes out(static_cast<size_t>(component_->GetCipherLength(n)));
    // Starting at -7 makes a call that never sets the length fail the check below.
    int32_t out_len = -7;
    // For an empty vector, data() may be null, and the component refuses a null input. A pointer
    // to one local byte with length 0 avoids that.
    const uint8_t nothing = 0;
    component_->Encipher(plain.empty() ? &nothing : plain.data(), n, key, out.data(), &out_len);
    EXPECT_EQ(out_len, static_cast<int32_t>(out.size()));
    return out;
  }
};

TEST_F(CipherTest, CipherLengthFollowsThePaddingRule) {
  const struct {
    int32_t plain, cipher;
  } cases[] = {{0, 16}, {4, 16}, {6, 16}, {7, 24}, {16, 32}, {52, 64}, {-1, -1}, {INT32_MAX, -1}};
  for (const auto& c : cases) EXPECT_EQ(component_->GetCipherLength(c.plain), c.cipher) << c.plain;
}

TEST_F(CipherRoundTrip, DeciphersToThePlaintextAndItsLength) {
  // The lengths straddle 8-byte boundaries and the step from 6 to 7 where the ciphertext grows.
  for (size_t n : {0, 1, 6, 7, 8, 15, 16, 17, 52, 1000}) {
    SCOPED_TRACE(n);
    const Bytes plain = Plain(n);
    const Bytes cipher = Encipher(plain);
    // The length goes in as the room available and comes back as the plaintext length. The extra
    // byte means a longer output would not be cut off.
    Bytes back(n + 1, 0xCC);  // room for one more byte than comes out
    int32_t len = static_cast<int32_t>(back.size());
    // Decipher returns 1 on success.
    ASSERT_EQ(component_->Decipher(cipher.data(), static_cast<int32_t>(cipher.size()), kKey, back.data(), &len), 1);
    EXPECT_EQ(len, static_cast<int32_t>(n));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + len), plain);
  }
}

TEST_F(CipherRoundTrip, TwoEncipheringsDifferButBothDecipher) {
  const Bytes plain = Plain(20);
  const Bytes a = Encipher(plain), b = Encipher(plain);
  // Two encipherings of the same plaintext differ, so tests check ciphertexts by deciphering them,
  // never by comparing bytes.
  EXPECT_NE(a, b);
  for (const Bytes* c : {&a, &b}) {
    Bytes back(20);
    int32_t len = 20;
    EXPECT_EQ(component_->Decipher(c->data(), static_cast<int32_t>(c->size()), kKey, back.data(), &len), 1);
    EXPECT_EQ(back, plain);
  }
}

// The component's ciphertext is the session protocol's: each side reads
// the other's.
TEST_F(CipherRoundTrip, SpeaksTheSessionLibrarysFraming) {
  const Bytes plain = Plain(33);
  const Bytes mine = Encipher(plain);
  Bytes back(33);
  int32_t len = 33;
  ASSERT_TRUE(tvxapi_teavx_decipher(mine.data(), static_cast<int32_t>(mine.size()), kKey, back.data(), &len));
  EXPECT_EQ(back, plain);

  Bytes theirs(static_cast<size_t>(tvxapi_teavx_length(33)));
  int32_t theirs_len = 0;
  // The library's own length result is what goes to the component, not the size of the buffer.
  tvxapi_teavx_encipher(plain.data(), 33, kKey, theirs.data(), &theirs_len);
  Bytes again(33);
  len = 33;
  ASSERT_EQ(component_->Decipher(theirs.data(), theirs_len, kKey, again.data(), &len), 1);
  EXPECT_EQ(again, plain);
}

TEST_F(CipherRoundTrip, RefusedCiphertextsLeaveTheLengthAlone) {
  const Bytes plain = Plain(20);
  const Bytes cipher = Encipher(plain);  // 32 bytes
  const struct {
    const char* what;
    const uint8_t* key;
    int32_t len;
    int32_t room;
  } cases[] = {
      {"another key", kOtherKey, 32, 64},
      {"8 bytes", kKey, 8, 64},
      {"20 bytes", kKey, 20, 64},
      {"not a multiple of 8", kKey, 31, 64},
      {"room one byte short", kKey, 32, 19},
      {"negative length", kKey, -8, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(static_cast<size_t>(c.room), 0xCC);  // exactly the room: the sanitizer sees writes past it
    int32_t len = c.room;
    EXPECT_EQ(component_->Decipher(cipher.data(), c.len, c.key, out.data(), &len), 0);
    EXPECT_EQ(len, c.room);
  }
}

TEST_F(CipherRoundTrip, MissingArgumentsTouchNothing) {
  const Bytes cipher = Encipher(Plain(5));
  Bytes out(16, 0xCC);
  int32_t len = 16;
  // A null key, input, output or length each make Decipher return 0 without touching the length or
  // the buffer.
  EXPECT_EQ(component_->Decipher(cipher.data(), 16, nullptr, out.data(), &len), 0);
  EXPECT_EQ(component_->Decipher(nullptr, 16, kKey, out.data(), &len), 0);
  EXPECT_EQ(component_->Decipher(cipher.data(), 16, kKey, nullptr, &len), 0);
  EXPECT_EQ(component_->Decipher(cipher.data(), 16, kKey, out.data(), nullptr), 0);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(out, Bytes(16, 0xCC));

  int32_t out_len = -7;
  const Bytes plain = Plain(5);
  // Encipher reports nothing when an argument is null: out_len keeps its -7 and the buffer keeps
  // its 0xCC fill.
  component_->Encipher(nullptr, 5, kKey, out.data(), &out_len);
  component_->Encipher(plain.data(), 5, nullptr, out.data(), &out_len);
  component_->Encipher(plain.data(), 5, kKey, nullptr, &out_len);
  component_->Encipher(plain.data(), 5, kKey, out.data(), nullptr);
  EXPECT_EQ(out_len, -7);
  EXPECT_EQ(out, Bytes(16, 0xCC));

  // A negative plaintext length is different from the null cases: out_len is set to 0, but still
  // nothing is written.
  component_->Encipher(plain.data(), -1, kKey, out.data(), &out_len);
  EXPECT_EQ(out_len, 0) << "a refused length gives an empty ciphertext";
  EXPECT_EQ(out, Bytes(16, 0xCC));
}

}  // namespace
}  // namespace korvo_test
