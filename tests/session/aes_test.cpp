// aes_test.cpp -- AES-128 blocks and CBC (both block paths) and the AES framing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "aes_impl.h"
#include "korvo/session/aes.h"
#include "test_bytes.h"

namespace {

using namespace tvxapi_detail;

// Checks AES-128 against published vectors: the key schedule, CBC over both the table path and the
// hardware path, and the framing. The framing pads the plaintext with zero filler, adds a marker
// and a count byte, then enciphers under a fixed vector. `AesKey` holds one key context set to the
// shared test key, and its `cbc` helper runs raw CBC sized to whole blocks. `AesFraming` adds
// `one_block` for hand-built final blocks. The framing tests check output lengths, in-place use,
// that nothing is written past the output or on failure, and which error each bad input gives.
const Bytes kSp800Key = from_hex("2b7e151628aed2a6abf7158809cf4f3c");

class AesKey : public ::testing::Test {
 protected:
  // An ASSERT inside this void helper returns only from the helper; `SetUp` still carries on.
  void use_key(const Bytes& key) { ASSERT_EQ(tvxapi_aes_set_key(&ctx_, key.data()), TVXAPI_AES_OK); }
  void SetUp() override { use_key(kSp800Key); }

  Bytes cbc(const Bytes& in, const Bytes& iv_in, int direction) {
    // The extra 16 bytes leave room for a partial last block, which is written out in full.
    Bytes out(in.size() + 16), iv = iv_in;
    tvxapi_aes_cbc(in.data(), out.data(), in.size(), direction == TVXAPI_AES_ENCRYPT ? &ctx_.enc : &ctx_.dec,
                   iv.data(), direction);
    // Encryption keeps the input rounded up to whole blocks and decryption rounds down. For
    // example, 5 bytes encipher to 16, and 20 bytes decipher to 16.
    out.resize(direction == TVXAPI_AES_ENCRYPT ? (in.size() + 15) / 16 * 16 : in.size() / 16 * 16);
    return out;
  }

  // Holds both the encryption and the decryption schedule, filled by one `set_key` call.
  tvxapi_aes_key ctx_;
};

// FIPS-197 appendix B and C.1: one block, so CBC with a zero vector.
TEST_F(AesKey, Fips197Blocks) {
  const struct {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  // With a single block and a zero vector, CBC gives the plain block cipher output.
  const Bytes zero(16, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    use_key(from_hex(c.key));
    EXPECT_EQ(to_hex(cbc(from_hex(c.plain), zero, TVXAPI_AES_ENCRYPT)), c.cipher);
    EXPECT_EQ(to_hex(cbc(from_hex(c.cipher), zero, TVXAPI_AES_DECRYPT)), c.plain);
  }
}

// FIPS-197 appendix A.1: the last round key of the expansion.
TEST_F(AesKey, Fips197KeyExpansion) {
  uint8_t last[16];
  // Copies words 40 to 43 of the schedule, the tenth and last round key.
  std::memcpy(last, &ctx_.enc.rk[40], 16);
  EXPECT_EQ(to_hex(last, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
  // The decryption schedule starts where the encryption one ends.
  EXPECT_EQ(std::memcmp(ctx_.dec.rk, &ctx_.enc.rk[40], 16), 0);
  // The decryption schedule holds the round keys in reverse order, so its last key is the first
  // encryption key.
  EXPECT_EQ(std::memcmp(&ctx_.dec.rk[40], ctx_.enc.rk, 16), 0);
}

// NIST SP 800-38A F.2.1 / F.2.2; its vector is the framing's constant one.
const char kSpPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kSpCipher[] =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

TEST_F(AesKey, Sp800CbcAndChainingAcrossCalls) {
  // The framing's fixed vector is the same one SP 800-38A uses.
  const Bytes iv(tvxapi_aes_framing_iv, tvxapi_aes_framing_iv + 16);
  EXPECT_EQ(iv, from_hex("000102030405060708090a0b0c0d0e0f"));
  EXPECT_EQ(to_hex(cbc(from_hex(kSpPlain), iv, TVXAPI_AES_ENCRYPT)), kSpCipher);
  EXPECT_EQ(to_hex(cbc(from_hex(kSpCipher), iv, TVXAPI_AES_DECRYPT)), kSpPlain);

  // Two calls of two blocks each, the vector carried over, in place.
  for (int direction : {TVXAPI_AES_ENCRYPT, TVXAPI_AES_DECRYPT}) {
    Bytes buf = from_hex(direction == TVXAPI_AES_ENCRYPT ? kSpPlain : kSpCipher);
    Bytes chain = iv;
    const tvxapi_aes_schedule* s = direction == TVXAPI_AES_ENCRYPT ? &ctx_.enc : &ctx_.dec;
    // The vector is updated in place to the last ciphertext block, so the second call carries on
    // the chain.
    tvxapi_aes_cbc(buf.data(), buf.data(), 32, s, chain.data(), direction);
    tvxapi_aes_cbc(buf.data() + 32, buf.data() + 32, 32, s, chain.data(), direction);
    EXPECT_EQ(to_hex(buf), direction == TVXAPI_AES_ENCRYPT ? kSpCipher : kSpPlain);
    // Hex characters from 96 on are bytes 48 to 63, the final ciphertext block, which both
    // directions leave as the chain value.
    EXPECT_EQ(to_hex(chain), std::string(kSpCipher).substr(96));
  }
}

TEST_F(AesKey, PartialLastBlockIsZeroExtended) {
  const Bytes iv(tvxapi_aes_framing_iv, tvxapi_aes_framing_iv + 16);
  // The 17 bytes decoded here are cut to 16, leaving 5 data bytes and 11 zeros.
  Bytes padded = from_hex("0102030405000000000000000000000000");
  padded.resize(16);
  // A partial block enciphers as if it were padded with zeros to a full block.
  EXPECT_EQ(cbc(from_hex("0102030405"), iv, TVXAPI_AES_ENCRYPT), cbc(padded, iv, TVXAPI_AES_ENCRYPT));
}

TEST(AesKeySetup, RejectsMissingArguments) {
  tvxapi_aes_key ctx;
  const uint8_t key[16] = {0};
  EXPECT_EQ(tvxapi_aes_set_key(nullptr, key), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_set_key(&ctx, nullptr), TVXAPI_AES_EINVAL);
  EXPECT_STREQ(tvxapi_aes_strerror(TVXAPI_AES_ETRAILER), "trailer marker or padding byte is wrong");
}

// The processor path and the table path must agree bit for bit.
TEST(AesPaths, HardwareMatchesTables) {
  if (!aes_hw_available()) GTEST_SKIP() << "no AES instructions here";
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // The block count runs from 1 to 40, so it both stays inside and crosses the hardware path's
    // 8-block groups.
    const Bytes key = filler(16, seed), data = filler(16 * seed, seed + 100), iv0 = filler(16, seed + 200);
    tvxapi_aes_key ctx;
    ASSERT_EQ(tvxapi_aes_set_key(&ctx, key.data()), TVXAPI_AES_OK);
    const size_t blocks = seed;

    Bytes enc_t(data.size()), enc_h(data.size()), iv_t = iv0, iv_h = iv0;
    aes_table_cbc_encrypt(ctx.enc.rk, data.data(), enc_t.data(), blocks, iv_t.data());
    aes_hw_cbc_encrypt(ctx.enc.rk, data.data(), enc_h.data(), blocks, iv_h.data());
    ASSERT_EQ(enc_t, enc_h);
    ASSERT_EQ(iv_t, iv_h);

    // Deciphering, in place, across the hardware path's 8-block groups.
    Bytes dec_t = enc_t, dec_h = enc_t;
    // Both paths restart from the same vector.
    iv_t = iv_h = iv0;
    aes_table_cbc_decrypt(ctx.dec.rk, dec_t.data(), dec_t.data(), blocks, iv_t.data());
    aes_hw_cbc_decrypt(ctx.dec.rk, dec_h.data(), dec_h.data(), blocks, iv_h.data());
    ASSERT_EQ(dec_t, data);
    ASSERT_EQ(dec_h, data);
    // The vectors must also match after the call, since callers chain on them.
    ASSERT_EQ(iv_t, iv_h);
  }
}

TEST(AesFramingLength, FollowsTailRule) {
  const struct {
    int32_t plain, cipher;
  } cases[] = {{4, 16}, {10, 16}, {11, 32}, {16, 32}, {27, 48}, {1, 16}, {26, 32}, {32, 48},
               {0, -1}, {-3, -1}, {INT32_MAX, -1}, {INT32_MAX - 21, 2147483632}, {INT32_MAX - 20, -1}};
  // The length is (n + 6) rounded up to a multiple of 16: 4 gives 16, 11 gives 32, 26 gives 32.
  // Zero or negative input gives -1, and so does any result above `INT32_MAX`. `INT32_MAX - 21`
  // plus 6 is exactly 2147483632, but one more would round up to 2^31.
  for (const auto& c : cases) EXPECT_EQ(tvxapi_aes_framing_length(c.plain), c.cipher) << c.plain;
}

class AesFraming : public AesKey {
 protected:
  // Enciphers a hand-built final block (no whole blocks before it).
  Bytes one_block(const Bytes& plain16) { return cbc(plain16, Bytes(tvxapi_aes_framing_iv, tvxapi_aes_framing_iv + 16), TVXAPI_AES_ENCRYPT); }
};

// Framed by hand (plaintext, zero filler, "mzk5r", count) and enciphered
// with an independent AES-128-CBC under the constant vector.
TEST_F(AesFraming, KnownAnswers) {
  const struct {
    std::string plain;
    const char* cipher;
  } cases[] = {
      {"abcd", "e78cb65bc62155ccbead1397abf1dd81"},
      {"The quick brown fox jumps o",
       "bd13204f67d8167f20211c99b0a7cc05ff94cbe80322b375f16e34e5ffe189915a089d7057343c0ec78c140db5df9e3e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const Bytes plain = text_bytes(c.plain);
    // 64 bytes is enough for the 48-byte ciphertext of the longer case.
    uint8_t out[64];
    int32_t len = 0;
    ASSERT_EQ(tvxapi_aes_encipher(plain.data(), int32_t(plain.size()), &ctx_, out, &len), TVXAPI_AES_OK);
    EXPECT_EQ(to_hex(out, size_t(len)), c.cipher);

    const Bytes cipher = from_hex(c.cipher);
    uint8_t back[64];
    // `room` goes in as the output's capacity and comes back as the plaintext length.
    int32_t room = sizeof back;
    ASSERT_EQ(tvxapi_aes_decipher(cipher.data(), int32_t(cipher.size()), &ctx_, back, &room), TVXAPI_AES_OK);
    EXPECT_EQ(Bytes(back, back + room), plain);
  }
}

TEST_F(AesFraming, RoundTripsWriteOnlyPlaintext) {
  for (int32_t n = 1; n <= 200; ++n) {
    SCOPED_TRACE(n);
    const Bytes plain = filler(size_t(n), uint32_t(n));
    // The 0xCC guard bytes show any write past the ciphertext.
    Bytes cipher(size_t(n) + TVXAPI_AES_MAX_OVERHEAD + 16, 0xCC);
    int32_t len = 0;
    ASSERT_EQ(tvxapi_aes_encipher(plain.data(), n, &ctx_, cipher.data(), &len), TVXAPI_AES_OK);
    ASSERT_EQ(len, tvxapi_aes_framing_length(n));
    for (size_t i = size_t(len); i < cipher.size(); ++i) ASSERT_EQ(cipher[i], 0xCC) << "wrote past the ciphertext";

    // Room for the whole ciphertext, yet nothing past the plaintext changes.
    Bytes back(size_t(len), 0xCC);
    // Room for the whole ciphertext, to show the filler and trailer are not written even when they
    // would fit.
    int32_t room = len;
    ASSERT_EQ(tvxapi_aes_decipher(cipher.data(), len, &ctx_, back.data(), &room), TVXAPI_AES_OK);
    ASSERT_EQ(room, n);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    for (size_t i = size_t(n); i < back.size(); ++i) ASSERT_EQ(back[i], 0xCC) << "wrote trailer bytes";
  }
}

TEST_F(AesFraming, InPlaceBothWays) {
  for (int32_t n : {1, 10, 11, 16, 27, 100, 131, 160}) {
    SCOPED_TRACE(n);
    const Bytes plain = filler(size_t(n), uint32_t(n) * 7);
    // Sized for the worst-case overhead, so the ciphertext fits where the plaintext was.
    Bytes buf(size_t(n) + TVXAPI_AES_MAX_OVERHEAD);
    std::copy(plain.begin(), plain.end(), buf.begin());
    int32_t len = 0;
    ASSERT_EQ(tvxapi_aes_encipher(buf.data(), n, &ctx_, buf.data(), &len), TVXAPI_AES_OK);

    Bytes separate(buf.size());
    int32_t len2 = 0;
    ASSERT_EQ(tvxapi_aes_encipher(plain.data(), n, &ctx_, separate.data(), &len2), TVXAPI_AES_OK);
    // Working in place gives the same bytes as working into a separate buffer.
    ASSERT_EQ(Bytes(buf.begin(), buf.begin() + len), Bytes(separate.begin(), separate.begin() + len2));

    int32_t room = len;
    ASSERT_EQ(tvxapi_aes_decipher(buf.data(), len, &ctx_, buf.data(), &room), TVXAPI_AES_OK);
    ASSERT_EQ(room, n);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), plain);
  }
}

TEST_F(AesFraming, EncipherRejectsMissingArgumentsAndEmptyPlaintext) {
  const uint8_t plain[4] = {1, 2, 3, 4};
  uint8_t out[32];
  // The 99 sentinel shows that no failing call writes the length.
  int32_t len = 99;
  EXPECT_EQ(tvxapi_aes_encipher(plain, 0, &ctx_, out, &len), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_encipher(plain, -4, &ctx_, out, &len), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_encipher(nullptr, 4, &ctx_, out, &len), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_encipher(plain, 4, nullptr, out, &len), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_encipher(plain, 4, &ctx_, nullptr, &len), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_encipher(plain, 4, &ctx_, out, nullptr), TVXAPI_AES_EINVAL);
  EXPECT_EQ(len, 99);
}

TEST_F(AesFraming, DecipherRejectsWithTheRightResult) {
  const Bytes plain = text_bytes("a message of some length");
  uint8_t good[48];
  int32_t good_len = 0;
  ASSERT_EQ(tvxapi_aes_encipher(plain.data(), int32_t(plain.size()), &ctx_, good, &good_len), TVXAPI_AES_OK);
  // 24 bytes plus the 6-byte trailer round up to two blocks.
  ASSERT_EQ(good_len, 32);

  Bytes tail(16, 0);
  // The marker sits at bytes 10 to 14 and the count at byte 15. The count 6, the right value for
  // this layout, isolates the wrong marker as the only fault.
  std::memcpy(tail.data() + 10, "mzk5x", 5);
  tail[15] = 6;
  const Bytes wrong_marker = one_block(tail);
  std::memcpy(tail.data() + 10, "mzk5r", 5);
  // A count of 17 would remove more than the 16-byte ciphertext.
  tail[15] = 17;
  const Bytes pad_too_big = one_block(tail);

  tvxapi_aes_key other;
  // A different key garbles the last block, so the trailer check fails, not the argument check.
  ASSERT_EQ(tvxapi_aes_set_key(&other, filler(16, 3).data()), TVXAPI_AES_OK);

  const struct {
    const char* name;
    const uint8_t* cipher;
    int32_t len;
    const tvxapi_aes_key* ctx;
    int result;
  } cases[] = {
      {"20 bytes", good, 20, &ctx_, TVXAPI_AES_EINVAL},
      {"0 bytes", good, 0, &ctx_, TVXAPI_AES_EINVAL},
      {"negative", good, -32, &ctx_, TVXAPI_AES_EINVAL},
      {"null ciphertext", nullptr, 32, &ctx_, TVXAPI_AES_EINVAL},
      {"null key", good, 32, nullptr, TVXAPI_AES_EINVAL},
      {"wrong marker", wrong_marker.data(), 16, &ctx_, TVXAPI_AES_ETRAILER},
      {"padding beyond ciphertext", pad_too_big.data(), 16, &ctx_, TVXAPI_AES_ETRAILER},
      {"wrong key", good, 32, &other, TVXAPI_AES_ETRAILER},
      {"first block only", good, 16, &ctx_, TVXAPI_AES_ETRAILER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(64, 0xCC);
    int32_t room = 64;
    EXPECT_EQ(tvxapi_aes_decipher(c.cipher, c.len, c.ctx, out.data(), &room), c.result);
    // On any failure, neither `room` nor the output is touched.
    EXPECT_EQ(room, 64);
    EXPECT_EQ(out, Bytes(64, 0xCC)) << "wrote on failure";
  }
  int32_t room = 64;
  // A null output or a null room pointer is an argument error.
  EXPECT_EQ(tvxapi_aes_decipher(good, 32, &ctx_, nullptr, &room), TVXAPI_AES_EINVAL);
  EXPECT_EQ(tvxapi_aes_decipher(good, 32, &ctx_, good, nullptr), TVXAPI_AES_EINVAL);
}

TEST_F(AesFraming, RoomBelowPlaintextFailsWithoutWriting) {
  const Bytes plain = filler(40, 1);
  uint8_t cipher[64];
  int32_t len = 0;
  ASSERT_EQ(tvxapi_aes_encipher(plain.data(), 40, &ctx_, cipher, &len), TVXAPI_AES_OK);
  Bytes out(64, 0xCC);
  // One byte less than the 40-byte plaintext is rejected before anything is written.
  int32_t room = 39;
  EXPECT_EQ(tvxapi_aes_decipher(cipher, len, &ctx_, out.data(), &room), TVXAPI_AES_EINVAL);
  EXPECT_EQ(room, 39);
  EXPECT_EQ(out, Bytes(64, 0xCC));
  room = 40;
  EXPECT_EQ(tvxapi_aes_decipher(cipher, len, &ctx_, out.data(), &room), TVXAPI_AES_OK);
  EXPECT_EQ(room, 40);
}

// The receiver takes the padding count as it comes, as long as it stays
// within the ciphertext.
TEST_F(AesFraming, DecipherTakesUnusualPaddingCounts) {
  for (uint8_t pad : {0, 3, 16}) {
    SCOPED_TRACE(int(pad));
    // Ten data bytes, followed by the marker and a chosen count byte.
    Bytes tail = from_hex("41424344454647484950");
    tail.resize(10);
    tail.insert(tail.end(), {'m', 'z', 'k', '5', 'r', pad});
    const Bytes cipher = one_block(tail);
    uint8_t out[16];
    int32_t room = 16;
    ASSERT_EQ(tvxapi_aes_decipher(cipher.data(), 16, &ctx_, out, &room), TVXAPI_AES_OK);
    // The count says how many bytes to drop from the end. A count of 0 keeps the marker and count
    // in the output, and 16 drops the whole block.
    EXPECT_EQ(room, 16 - pad);
    EXPECT_EQ(Bytes(out, out + room), Bytes(tail.begin(), tail.begin() + room));
  }
}

}  // namespace
