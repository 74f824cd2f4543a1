// korvo_cli_test.cpp -- the korvo base64, md5, tea and aes commands, run as a
// user runs them: standard input from a file, both outputs and the status
// collected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korvo/session/aes.h"
#include "korvo/session/tea.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

// kKeyHex spells out the sixteen bytes of kKey, so a command given kKeyHex and a library call
// given kKey use one and the same key.
const std::string kKeyHex = "00112233445566778899aabbccddeeff";
// The same bytes in reverse order: a well-formed key that is not kKey, so deciphering with it
// fails.
const std::string kOtherKeyHex = "ffeeddccbbaa99887766554433221100";
const uint8_t kKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// status is the command's exit status (-1 if the POSIX shell could not be started); out and err
// hold the whole contents of the redirected standard output and standard error.
struct Outcome {
  int status;
  std::string out, err;
};

// Each test gets a fresh TempDir that is also the command's working folder, so relative file names
// in the arguments, as in the md5 tests, resolve inside it.
class KorvoCli : public ::testing::Test {
 protected:
  // Runs "korvo ARGS < input" in the temporary folder.
  Outcome Run(const std::string& args, const std::string& input = "") {
    // The input is always written to a file, even when empty, so the command reads a file that
    // ends at once instead of the test process's own standard input.
    const std::string in = dir_.Write("stdin.bin", input);
    // The output files sit in the same folder and each Run overwrites them, so an Outcome holds
    // only the output of its own run.
    const std::string out = dir_ / "stdout.bin", err = dir_ / "stderr.txt";
#ifdef _WIN32
    // cmd.exe: "cd /d" changes the drive too, so korvo is named with its own;
    // the exit status comes back as it is.
    const std::string korvo = std::filesystem::absolute(KORVO_BUILD_BIN_DIR "/korvo.exe").make_preferred().string();
    // The arguments are pasted in unquoted, so the shell splits them into words and interprets any
    // quoting they contain.
    const std::string command = "cd /d \"" + dir_.path() + "\" && \"" + korvo + "\" " + args + " < \"" + in +
                                "\" > \"" + out + "\" 2> \"" + err + "\"";
    // cmd.exe hands back the exit status itself, so no decoding is needed here.
    const int status = std::system(command.c_str());
#else
    // KORVO_BUILD_BIN_DIR is joined to the quoted path at compile time; args stay unquoted, so
    // single quotes in them are handled by the shell.
    const std::string command = "cd \"" + dir_.path() + "\" && \"" KORVO_BUILD_BIN_DIR "/korvo\" " + args + " < \"" +
                                in + "\" > \"" + out + "\" 2> \"" + err + "\"";
    // For example, a command that exits with 2 gives a wait status of 0x200 (512), and (512 >> 8)
    // & 0xFF is 2.
    const int raw = std::system(command.c_str());
    // A POSIX shell reports a wait status: the exit status is its second byte.
    const int status = raw == -1 ? -1 : (raw >> 8) & 0xFF;
#endif
    // Both files are read whatever the status, so tests can compare the exact bytes written even
    // when a command fails.
    return Outcome{status, ReadFile(out), ReadFile(err)};
  }

  // Deterministic pseudo-random bytes: a xorshift step with shifts 13, 17 and 5 on a state seeded
  // from seed, keeping the low byte of each new state. The same seed always gives the same bytes,
  // so a failure can be reproduced.
  static std::string Random(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    return s;
  }

  TempDir dir_;
};

TEST_F(KorvoCli, Base64EncodesStandardInputAsOneLine) {
  // Empty input gives empty output with no newline. One zero byte needs two padding characters.
  // Four bytes make one full group and one padded group, all on a single line ending in a newline.
  const struct {
    std::string in, out;
  } cases[] = {{"abc", "YWJj\n"}, {"", ""}, {std::string(1, '\0'), "AA==\n"}, {"abcd", "YWJjZA==\n"}};
  for (const auto& c : cases) {
    const Outcome r = Run("base64 encode", c.in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(KorvoCli, Base64DecodeSkipsLineBreaksAndBlanks) {
  // The groups are split by CRLF, by a space and by a newline placed before the padding. All of
  // them are skipped and the four bytes "abcd" come out.
  const Outcome r = Run("base64 decode", "YW\r\nJj ZA\n==\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "abcd");
}

// Larger than the pieces the command works in, with line breaks that fall
// inside groups of four.
TEST_F(KorvoCli, Base64RoundTripsLargeBinaryInput) {
  // 200003 is 3 × 66667 + 2, so the last group holds two bytes and ends in one '='.
  const std::string data = Random(200003, 1);
  const Outcome enc = Run("base64 encode", data);
  ASSERT_EQ(enc.status, 0) << enc.err;
  // Four characters for every three bytes, rounded up, plus the final newline: (200003 + 2) / 3 ×
  // 4 + 1 = 266673.
  ASSERT_EQ(enc.out.size(), (data.size() + 2) / 3 * 4 + 1);
  std::string wrapped;
  // The encoded text, final newline included, is cut into 77-character lines ending in CRLF. 77 is
  // not a multiple of 4, so most breaks land inside a group.
  for (size_t i = 0; i < enc.out.size(); i += 77) wrapped += enc.out.substr(i, 77) + "\r\n";
  const Outcome dec = Run("base64 decode", wrapped);
  ASSERT_EQ(dec.status, 0) << dec.err;
  // EXPECT_TRUE on == keeps a failure message to two sizes instead of printing 200 KB of bytes.
  EXPECT_TRUE(dec.out == data) << "decoded " << dec.out.size() << " bytes of " << data.size();
}

TEST_F(KorvoCli, Base64DecodeRefusesBinaryInput) {
  // The explicit length 9 keeps the zero byte in the middle. Built from the literal alone, the
  // string would stop at that byte.
  const Outcome r = Run("base64 decode", std::string("YWJj\0YWJj", 9));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zero byte"), std::string::npos) << r.err;
}

// Each line is the lowercase digest, two spaces and the name, in argument order. The missing file
// only adds a message on standard error and status 1, and the file after it is still hashed.
TEST_F(KorvoCli, Md5PrintsLikeMd5sumAndGoesOnPastAMissingFile) {
  dir_.Write("abc.txt", "abc");
  dir_.Write("empty.txt", "");
  const Outcome r = Run("md5 abc.txt missing.txt empty.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "900150983cd24fb0d6963f7d28e17f72  abc.txt\n"
            "d41d8cd98f00b204e9800998ecf8427e  empty.txt\n");
  EXPECT_EQ(r.err, "korvo: md5: missing.txt: no such file\n");
}

TEST_F(KorvoCli, Md5EscapesABackslashInTheName) {
#ifdef _WIN32
  GTEST_SKIP() << "a backslash separates folders in Windows names";
#endif
  // The file's name really contains a backslash. The single quotes make the POSIX shell pass it
  // unchanged, and the expected line starts with a backslash and doubles the one in the name.
  dir_.Write("a\\b", "abc");
  const Outcome r = Run("md5 'a\\b'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\\900150983cd24fb0d6963f7d28e17f72  a\\\\b\n");
}

TEST_F(KorvoCli, TeaRoundTripsAndSpeaksTheSessionFraming) {
  const std::string plain = Random(1000, 2);
  // Here the key is a separate word after --key. The decrypt call below uses the --key=HEX form,
  // so both forms are covered.
  const Outcome enc = Run("tea encrypt --key " + kKeyHex, plain);
  ASSERT_EQ(enc.status, 0) << enc.err;
  ASSERT_EQ(enc.out.size(), static_cast<size_t>(tvxapi_teavx_length(1000)));
  std::vector<uint8_t> back(1000);
  int32_t len = 1000;
  // The session library's own decipher reads the command's output with the raw key, which shows
  // the command writes the library's framing.
  ASSERT_TRUE(tvxapi_teavx_decipher(reinterpret_cast<const uint8_t*>(enc.out.data()),
                                    static_cast<int32_t>(enc.out.size()), kKey, back.data(), &len));
  EXPECT_TRUE(std::string(back.begin(), back.end()) == plain);

  const Outcome dec = Run("tea decrypt --key=" + kKeyHex, enc.out);
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_TRUE(dec.out == plain);

  const Outcome empty = Run("tea encrypt --key " + kKeyHex, "");
  ASSERT_EQ(empty.status, 0) << empty.err;
  // An empty plaintext still enciphers to 16 bytes and deciphers back to nothing.
  EXPECT_EQ(empty.out.size(), 16u);
  EXPECT_EQ(Run("tea decrypt --key " + kKeyHex, empty.out).out, "");
}

TEST_F(KorvoCli, AesRoundTripsAndSpeaksTheSessionFraming) {
  const std::string plain = Random(27, 3);
  const Outcome enc = Run("aes encrypt --key " + kKeyHex, plain);
  ASSERT_EQ(enc.status, 0) << enc.err;
  EXPECT_EQ(enc.out.size(), 48u);  // 27 bytes: a 32-byte tail after one whole block

  tvxapi_aes_key ctx;
  ASSERT_EQ(tvxapi_aes_set_key(&ctx, kKey), TVXAPI_AES_OK);
  // The library enciphers the same 27 bytes with the same key into a buffer of
  // tvxapi_aes_framing_length bytes. A byte-for-byte match with the command's output shows that
  // both produce the same framing.
  std::vector<uint8_t> theirs(static_cast<size_t>(tvxapi_aes_framing_length(27)));
  int32_t theirs_len = 0;
  ASSERT_EQ(tvxapi_aes_encipher(reinterpret_cast<const uint8_t*>(plain.data()), 27, &ctx, theirs.data(), &theirs_len),
            TVXAPI_AES_OK);
  EXPECT_TRUE(enc.out == std::string(theirs.begin(), theirs.end())) << "the framing is deterministic";

  const Outcome dec = Run("aes decrypt --key " + kKeyHex, enc.out);
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_TRUE(dec.out == plain);
}

// A ciphertext that does not decipher is an error with nothing written.
TEST_F(KorvoCli, UndecipherableInputWritesNothingAndFails) {
  const std::string tea = Run("tea encrypt --key " + kKeyHex, "secret").out;
  const std::string aes = Run("aes encrypt --key " + kKeyHex, "secret").out;
  // "secret" is 6 bytes, and both ciphertexts come out at 16 bytes.
  ASSERT_EQ(tea.size(), 16u);
  ASSERT_EQ(aes.size(), 16u);
  // The cases are a wrong key, a TEA text cut to 12 bytes, empty inputs, an AES text with 4 extra
  // bytes, and AES encryption of empty input. Each one must fail with status 1 and write nothing
  // to standard output.
  const struct {
    std::string args, input;
  } cases[] = {
      {"tea decrypt --key " + kOtherKeyHex, tea},
      {"tea decrypt --key " + kKeyHex, tea.substr(0, 12)},
      {"tea decrypt --key " + kKeyHex, ""},
      {"aes decrypt --key " + kOtherKeyHex, aes},
      {"aes decrypt --key " + kKeyHex, aes + "1234"},
      {"aes decrypt --key " + kKeyHex, ""},
      {"aes encrypt --key " + kKeyHex, ""},  // the AES framing carries at least one byte
  };
  for (const auto& c : cases) {
    // The trace names the case in any failure, since every case shares the same loop.
    SCOPED_TRACE(c.args + ", " + std::to_string(c.input.size()) + " bytes");
    const Outcome r = Run(c.args, c.input);
    // Status 1 marks data that cannot be processed, as opposed to status 2 for bad arguments in
    // the next test.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("korvo: "), std::string::npos) << r.err;
  }
}

TEST_F(KorvoCli, BadArgumentsAreUsageErrors) {
  // The cases are a missing subcommand, two subcommands, an unknown one, md5 without files, a
  // missing or empty key, a key without a direction, a key with a wrong length or a non-hex digit,
  // two directions and an unknown option.
  const char* cases[] = {
      "base64",
      "base64 encode decode",
      "base64 translate",
      "md5",
      "tea encrypt",
      "tea --key 00112233445566778899aabbccddeeff",
      "tea encrypt --key",
      "tea encrypt --key 00112233445566778899aabbccddeef",     // 31 digits
      "tea encrypt --key 00112233445566778899aabbccddeefg",    // not hexadecimal
      "aes encrypt decrypt --key 00112233445566778899aabbccddeeff",
      "aes encrypt --key 00112233445566778899aabbccddeeff --verbose",
  };
  for (const char* args : cases) {
    // Input is supplied so that a command that wrongly went ahead would have bytes to write, and
    // the empty-output check would then fail.
    const Outcome r = Run(args, "abc");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("korvo: "), std::string::npos) << args << ": " << r.err;
  }
}

// Help goes to standard output with status 0. Each command's help contains "usage: korvo" and the
// command's name between spaces.
TEST_F(KorvoCli, EachCommandExplainsItself) {
  for (const char* command : {"base64", "md5", "tea", "aes"}) {
    const Outcome r = Run(std::string(command) + " --help");
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("usage: korvo")), std::string::npos) << command;
    EXPECT_NE(r.out.find(std::string(" ") + command + " "), std::string::npos) << command;
  }
  // The top-level help lists every command indented by two spaces and followed by a space.
  const Outcome all = Run("--help");
  for (const char* command : {"base64", "md5", "tea", "aes"})
    EXPECT_NE(all.out.find(std::string("  ") + command + " "), std::string::npos) << command;
}

}  // namespace
}  // namespace korvo_test
