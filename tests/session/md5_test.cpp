// md5_test.cpp -- MD5 digests of buffers, pieces and files, digest text and self-test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "korvo/session/md5.h"
#include "test_bytes.h"

namespace {

// Hashes the bytes with tvxapi_md5_buffer and formats them with tvxapi_md5_to_text. The
// std::string is built from the char array, so it reads up to the first zero byte, which to_text
// must write inside TVXAPI_MD5_TEXT_LEN.
std::string md5_text(const void* data, size_t len) {
  uint8_t digest[TVXAPI_MD5_DIGEST_LEN];
  char text[TVXAPI_MD5_TEXT_LEN];
  tvxapi_md5_buffer(digest, data, len);
  tvxapi_md5_to_text(digest, text);
  return text;
}

// Passes the string's size, so zero bytes inside the string are hashed too.
std::string md5_text(const std::string& s) { return md5_text(s.data(), s.size()); }

// RFC 1321 appendix A.5, then lengths around the padding boundaries.
TEST(Md5, KnownAnswers) {
  // MD5 ends with one 0x80 byte and an 8-byte length. 55 bytes is the longest input that fits one
  // 64-byte block (55 + 1 + 8 = 64), so 56 already needs a second block.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  // The size is streamed rather than the input, since some inputs are 1000 bytes long.
  for (const auto& c : cases) EXPECT_EQ(md5_text(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Md5, SelfTestPasses) { EXPECT_TRUE(tvxapi_md5_self_test()); }

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest) {
  // A fixed seed gives the same 1000 bytes on every run.
  const Bytes data = filler(1000, 77);
  const std::string whole = md5_text(data.data(), data.size());
  // Each size cuts the same 1000 bytes into different pieces. Pieces of 64 give 15 full pieces and
  // a last one of 40, and pieces of 999 give 999 then 1.
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 999u}) {
    tvxapi_md5_ctx ctx;
    tvxapi_md5_init(&ctx);
    // std::min trims the last piece: with pieces of 3, the update at 999 gets 1 byte.
    for (size_t at = 0; at < data.size(); at += piece)
      tvxapi_md5_update(&ctx, data.data() + at, std::min(piece, data.size() - at));
    // An empty update after all the data must not change the digest.
    tvxapi_md5_update(&ctx, data.data(), 0);
    uint8_t digest[16];
    tvxapi_md5_final(digest, &ctx);
    EXPECT_EQ(to_hex(digest, 16), whole) << "pieces of " << piece;
  }
}

// Each test gets its own directory under the system temp directory, and TearDown removes it with
// everything written there.
class Md5File : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins gtest's random seed and the test name, so different tests write to different
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("korvo_md5_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const Bytes& data) {
    const auto path = (dir_ / name).string();
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to tvxapi_md5_file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(Md5File, EqualsBufferDigest) {
  // Each size reuses data.bin and seeds filler with its own size, so every round hashes different
  // bytes.
  for (size_t n : {0u, 1023u, 1024u, 1025u, 4096u, 70000u}) {
    const Bytes data = filler(n, uint32_t(n));
    uint8_t from_file[16], from_buffer[16];
    // ASSERT stops the test if the file can't be hashed, instead of comparing an unset digest.
    ASSERT_EQ(tvxapi_md5_file(from_file, write("data.bin", data).c_str()), 0);
    tvxapi_md5_buffer(from_buffer, data.data(), data.size());
    EXPECT_EQ(to_hex(from_file, 16), to_hex(from_buffer, 16)) << n << " bytes";
  }
}

TEST_F(Md5File, MissingFileFailsWithMessageAndZeroDigest) {
  const std::string path = (dir_ / "missing.bin").string();
  uint8_t digest[16];
  // The digest is pre-filled with 0xAB, so the all-zero check below proves the function cleared it
  // rather than left it.
  std::memset(digest, 0xAB, sizeof digest);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tvxapi_md5_file(digest, path.c_str()), -1);
  // Flushes stdout so the printed message is in the captured text before it is read.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), path + " can't be opened.\n");
  // Sixteen zero bytes print as 32 '0' characters.
  EXPECT_EQ(to_hex(digest, 16), std::string(32, '0'));
}

TEST(Md5Text, LowerCaseHexOfEveryByte) {
  uint8_t digest[16];
  // Multiplying by 17 repeats the nibble in each byte: i = 10 gives 170, which prints as "aa".
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(i * 17);
  char text[TVXAPI_MD5_TEXT_LEN];
  // Filling with 'X' makes EXPECT_STREQ fail unless to_text writes its own terminating zero.
  std::memset(text, 'X', sizeof text);
  tvxapi_md5_to_text(digest, text);
  EXPECT_STREQ(text, "00112233445566778899aabbccddeeff");
}

}  // namespace
