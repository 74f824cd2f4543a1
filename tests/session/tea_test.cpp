// tea_test.cpp -- TEA blocks (16 cycles) and the TEA-VX framing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "alloc_counter.h"
#include "korvo/session/tea.h"
#include "test_bytes.h"

namespace {

// There are two different keys, so the wrong-key case can decipher kKey ciphertext with kKey2.
const Bytes kKey = from_hex("000102030405060708090a0b0c0d0e0f");
const Bytes kKey2 = from_hex("9e3779b97f4a7c15f39cc0605cedc834");

// Values from an independent implementation of the 16-cycle round function.
TEST(TeaBlock, KnownAnswers) {
  const struct {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"00000000000000000000000000000000", "0000000000000000", "a889f798182d8083"},
      {"000102030405060708090a0b0c0d0e0f", "0123456789abcdef", "9b38757c61d7741b"},
      {"9e3779b97f4a7c15f39cc0605cedc834", "ffffffffffffffff", "8d6eec9e525120f1"},
  };
  // Each case is checked three ways: encipher, decipher back, and encipher with input and output
  // in the same buffer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const Bytes key = from_hex(c.key), plain = from_hex(c.plain);
    uint8_t out[8], back[8];
    tvxapi_tea_encipher(plain.data(), key.data(), out);
    EXPECT_EQ(to_hex(out, 8), c.cipher);
    tvxapi_tea_decipher(out, key.data(), back);
    EXPECT_EQ(to_hex(back, 8), c.plain);
    // In place.
    uint8_t blk[8];
    std::memcpy(blk, plain.data(), 8);
    // The input and output pointers are the same here, so the function must read the whole block
    // before writing it.
    tvxapi_tea_encipher(blk, key.data(), blk);
    EXPECT_EQ(to_hex(blk, 8), c.cipher);
  }
}

// Builds a ciphertext straight from the framing rules: head byte (random
// part | pad), pad bytes, 2 salt bytes, plaintext, 7 zeros (or the trailer
// given), chained as X(i) = F(i) ^ Y(i-1), Y(i) = TEA(X(i)) ^ X(i-1).
Bytes frame_by_hand(const Bytes& plain, const Bytes& key, uint8_t head_rand, const Bytes& pad_bytes,
                    const Bytes& salt, const Bytes& trailer = Bytes(7, 0)) {
  Bytes f;
  // The low 3 bits carry the pad count and the top 5 bits come from head_rand. For example, 0x5F
  // with 2 pad bytes gives (0x5F & 0xF8) | 2 = 0x5A.
  f.push_back(uint8_t((head_rand & 0xF8) | pad_bytes.size()));
  f.insert(f.end(), pad_bytes.begin(), pad_bytes.end());
  f.insert(f.end(), salt.begin(), salt.end());
  f.insert(f.end(), plain.begin(), plain.end());
  f.insert(f.end(), trailer.begin(), trailer.end());
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in functions
  // returning void.
  EXPECT_EQ(f.size() % 8, 0u) << "test framing is not whole blocks";
  Bytes out(f.size());
  // The chain starts from all-zero previous X and Y for the first block.
  uint8_t prev_x[8] = {0}, prev_y[8] = {0};
  for (size_t i = 0; i < f.size(); i += 8) {
    uint8_t x[8], y[8];
    for (int j = 0; j < 8; ++j) x[j] = f[i + j] ^ prev_y[j];
    tvxapi_tea_encipher(x, key.data(), y);
    for (int j = 0; j < 8; ++j) y[j] ^= prev_x[j];
    std::memcpy(out.data() + i, y, 8);
    // The next block uses the value that was enciphered (frame bytes XOR previous Y) as its
    // previous X, not the raw frame bytes.
    std::memcpy(prev_x, x, 8);
    std::memcpy(prev_y, y, 8);
  }
  return out;
}

TEST(TeaVxLength, FollowsPaddingRule) {
  const struct {
    int32_t plain, cipher;
  } cases[] = {{0, 16}, {4, 16}, {6, 16}, {7, 24}, {14, 24}, {16, 32}, {52, 64}, {-1, -1},
               {INT32_MAX, -1}, {INT32_MAX - 17, 2147483640}, {INT32_MAX - 16, -1}};
  for (const auto& c : cases) EXPECT_EQ(tvxapi_teavx_length(c.plain), c.cipher) << c.plain;
}

TEST(TeaVxEncipher, LengthsAndRoundTrips) {
  // Lengths 0 to 80 go through every pad value from 0 to 7 several times.
  for (int32_t n = 0; n <= 80; ++n) {
    SCOPED_TRACE(n);
    const Bytes plain = filler(size_t(n), uint32_t(n));
    // The buffer has 8 bytes beyond the largest possible ciphertext, all 0xCC, so any write past
    // cipher_len shows up below.
    Bytes cipher(size_t(n) + TVXAPI_TEAVX_MAX_OVERHEAD + 8, 0xCC);
    // The starting value of -5 proves the call wrote the length.
    int32_t cipher_len = -5;
    tvxapi_teavx_encipher(plain.data(), n, kKey.data(), cipher.data(), &cipher_len);
    ASSERT_EQ(cipher_len, tvxapi_teavx_length(n));
    ASSERT_LE(cipher_len, n + TVXAPI_TEAVX_MAX_OVERHEAD);
    for (size_t i = size_t(cipher_len); i < cipher.size(); ++i) ASSERT_EQ(cipher[i], 0xCC) << "wrote past the ciphertext";

    // One marked byte beyond the plaintext, with room set to exactly n, checks that an exact room
    // is enough and nothing past it is written.
    Bytes back(size_t(n) + 1, 0xCC);
    int32_t room = n;
    ASSERT_TRUE(tvxapi_teavx_decipher(cipher.data(), cipher_len, kKey.data(), back.data(), &room));
    EXPECT_EQ(room, n);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    EXPECT_EQ(back[size_t(n)], 0xCC);
  }
}

TEST(TeaVxEncipher, SamePlaintextTwiceDiffersYetBothDecipher) {
  const Bytes plain = text_bytes("the same login block");
  // The 20-byte text needs 1 + 2 + 2 + 20 + 7 = 32 bytes, well inside 64.
  uint8_t a[64], b[64];
  int32_t la = 0, lb = 0;
  tvxapi_teavx_encipher(plain.data(), int32_t(plain.size()), kKey.data(), a, &la);
  tvxapi_teavx_encipher(plain.data(), int32_t(plain.size()), kKey.data(), b, &lb);
  ASSERT_EQ(la, lb);
  // The random head bits, pad and salt make two encryptions of the same text differ.
  EXPECT_NE(to_hex(a, size_t(la)), to_hex(b, size_t(lb)));
  for (const uint8_t* c : {a, b}) {
    uint8_t out[64];
    int32_t room = sizeof out;
    ASSERT_TRUE(tvxapi_teavx_decipher(c, la, kKey.data(), out, &room));
    EXPECT_EQ(Bytes(out, out + room), plain);
  }
}

// Null plaintext, null key and a negative length must each leave both the length and the output
// untouched.
TEST(TeaVxEncipher, MissingArgumentsWriteNothing) {
  const Bytes plain = text_bytes("abc");
  uint8_t out[32];
  std::memset(out, 0xCC, sizeof out);
  int32_t len = 77;
  tvxapi_teavx_encipher(nullptr, 3, kKey.data(), out, &len);
  tvxapi_teavx_encipher(plain.data(), 3, nullptr, out, &len);
  tvxapi_teavx_encipher(plain.data(), -1, kKey.data(), out, &len);
  EXPECT_EQ(len, 77);
  EXPECT_EQ(out[0], 0xCC);
  // A null output must also leave the length unchanged.
  tvxapi_teavx_encipher(plain.data(), 3, kKey.data(), nullptr, &len);
  EXPECT_EQ(len, 77);
}

TEST(TeaVx, NeitherDirectionAllocates) {
  const Bytes plain = filler(300, 9);
  uint8_t cipher[400], back[400];
  int32_t len = 0, room = sizeof back;
  // The first call on a thread seeds its random generator.
  tvxapi_teavx_encipher(plain.data(), 1, kKey.data(), cipher, &len);
  // The warm-up call above has already run, so any allocation made by seeding falls before the
  // counter starts.
  AllocCounter counter;
  tvxapi_teavx_encipher(plain.data(), int32_t(plain.size()), kKey.data(), cipher, &len);
  ASSERT_TRUE(tvxapi_teavx_decipher(cipher, len, kKey.data(), back, &room));
  EXPECT_EQ(counter.count(), 0u);
}

// Ciphertexts made outside this library: from an independent implementation,
// and from the framing rules with the block cipher alone.
TEST(TeaVxDecipher, FixedCiphertexts) {
  // Hand-built sizes: 1 + 2 + 2 + 20 + 7 = 32, 1 + 3 + 2 + 43 + 7 = 56, and 1 + 0 + 2 + 6 + 7 =
  // 16. The 43-byte case has the head byte (0xFF & 0xF8) | 3 = 0xFB.
  const struct {
    const char* name;
    Bytes key, cipher, plain;
  } cases[] = {
      {"empty, pad 6", kKey, from_hex("01d38e20f93ac1b59b21fe35f2a6fb7a"), {}},
      {"abc, pad 3", kKey, from_hex("f586260b8cdc2b0cf5825ebf1ee7f4f8"), text_bytes("abc")},
      {"14 bytes, pad 0", kKey2, from_hex("5d2b00b0a484e3498f5dc98a07050724306bbfb4e64a4d20"),
       text_bytes("session packet")},
      {"by hand, 20 bytes, pad 2", kKey,
       frame_by_hand(text_bytes("twenty bytes of text"), kKey, 0x5F, {0x11, 0x22}, {0x33, 0x44}),
       text_bytes("twenty bytes of text")},
      {"by hand, 43 bytes, pad 3", kKey2,
       frame_by_hand(filler(43, 43), kKey2, 0xFF, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}), filler(43, 43)},
      {"by hand, 6 bytes, pad 0", kKey,
       frame_by_hand(text_bytes("sixsix"), kKey, 0x00, {}, {0x00, 0x00}), text_bytes("sixsix")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Four marked bytes follow the plaintext while room is exactly its size, so an overrun is
    // caught at out[plain.size()].
    Bytes out(c.plain.size() + 4, 0xCC);
    int32_t room = int32_t(c.plain.size());
    ASSERT_TRUE(tvxapi_teavx_decipher(c.cipher.data(), int32_t(c.cipher.size()), c.key.data(), out.data(), &room));
    EXPECT_EQ(room, int32_t(c.plain.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + room), c.plain);
    EXPECT_EQ(out[c.plain.size()], 0xCC) << "wrote past the plaintext";
  }
}

TEST(TeaVxDecipher, RejectsBadInput) {
  const Bytes plain = text_bytes("some plaintext!");
  uint8_t good[32];
  int32_t good_len = 0;
  tvxapi_teavx_encipher(plain.data(), int32_t(plain.size()), kKey.data(), good, &good_len);
  // The 15-byte text frames as 1 + 2 + 15 + 7 = 25 bytes before padding, which rounds up to 32.
  ASSERT_EQ(good_len, 32);

  Bytes nonzero_trailer = Bytes(7, 0);
  nonzero_trailer[6] = 1;
  // "abcd" with pad 2 fills exactly 16 bytes, and only the last trailer byte is nonzero.
  const Bytes bad_trailer = frame_by_hand(text_bytes("abcd"), kKey, 0, {1, 2}, {3, 4}, nonzero_trailer);
  // Pad 7 in a 16-byte ciphertext leaves -1 plaintext bytes: only 7 +
  // head + salt + trailer = 17 framing bytes would be needed.
  const Bytes too_much_pad = frame_by_hand({}, kKey, 0, {1, 2, 3, 4, 5, 6, 7}, {8}, Bytes(7, 0));

  // Lengths 8, 20, 31, 0 and negative fail by size alone. "cut short" keeps 24 whole-block bytes,
  // so its rejection must come from the content. "wrong key" gives framing that doesn't check out.
  const struct {
    const char* name;
    const uint8_t* cipher;
    int32_t len;
    const uint8_t* key;
  } cases[] = {
      {"8 bytes", good, 8, kKey.data()},
      {"20 bytes", good, 20, kKey.data()},
      {"31 bytes", good, 31, kKey.data()},
      {"0 bytes", good, 0, kKey.data()},
      {"negative", good, -16, kKey.data()},
      {"null ciphertext", nullptr, 32, kKey.data()},
      {"null key", good, 32, nullptr},
      {"wrong key", good, 32, kKey2.data()},
      {"cut short", good, 24, kKey.data()},
      {"nonzero trailer", bad_trailer.data(), int32_t(bad_trailer.size()), kKey.data()},
      {"pad beyond ciphertext", too_much_pad.data(), int32_t(too_much_pad.size()), kKey.data()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[64];
    int32_t room = sizeof out;
    EXPECT_FALSE(tvxapi_teavx_decipher(c.cipher, c.len, c.key, out, &room));
    // On failure the room must still hold what the caller passed in.
    EXPECT_EQ(room, int32_t(sizeof out)) << "length written on failure";
  }
  int32_t room = 64;
  // A null output and a null room pointer are refused like any other missing argument.
  EXPECT_FALSE(tvxapi_teavx_decipher(good, 32, kKey.data(), nullptr, &room));
  EXPECT_FALSE(tvxapi_teavx_decipher(good, 32, kKey.data(), good, nullptr));
}

TEST(TeaVxDecipher, RoomBelowPlaintextFailsWithoutWriting) {
  const Bytes plain = filler(29, 5);
  uint8_t cipher[64];
  int32_t len = 0;
  // 29 bytes frame as 1 + 1 + 2 + 29 + 7 = 40, so the pad is 1.
  tvxapi_teavx_encipher(plain.data(), 29, kKey.data(), cipher, &len);

  Bytes out(40, 0xCC);
  // A room one byte short of the plaintext must fail before anything is written, which the
  // unchanged 0xCC buffer checks.
  int32_t room = 28;
  EXPECT_FALSE(tvxapi_teavx_decipher(cipher, len, kKey.data(), out.data(), &room));
  EXPECT_EQ(room, 28);
  EXPECT_EQ(out, Bytes(40, 0xCC));

  // Exactly the plaintext length is enough.
  room = 29;
  EXPECT_TRUE(tvxapi_teavx_decipher(cipher, len, kKey.data(), out.data(), &room));
  EXPECT_EQ(room, 29);
}

}  // namespace
