// md5_digest_component_test.cpp -- the MD5 digest component (65) through IDigest.
#include <string>
#include <vector>

#include "korvo/digest.h"
#include "korvo_test/temp_dir.h"
#include "component_fixture.h"

namespace korvo_test {
namespace {

using DigestTest = ComponentTest<korvo::IDigest>;

// Lowercase hex of the kDigestLength digest bytes, high nibble first; for example, 0x9a becomes
// "9a".
std::string Hex(const uint8_t* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < korvo::kDigestLength; ++i) {
    s += kDigits[digest[i] >> 4];
    s += kDigits[digest[i] & 15];
  }
  return s;
}

// Hex of a digest whose bytes are all zero, which the component leaves behind when it produces no
// digest.
const std::string kZeros(32, '0');

// Bytes whose every 4096-byte piece differs, so a piece read twice or
// skipped changes the digest.
std::string Filler(size_t n) {
  std::string s(n, '\0');
  // The i / 4096 term shifts each 4096-byte piece by 7. For example, byte 0 is 1 and byte 4096 is
  // 8, because 4096 × 131 is a multiple of 256.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4096 * 7 + 1) & 0xFF);
  return s;
}

TEST_F(DigestTest, BufferDigestsMatchRfc1321) {
  // The known digests from the RFC 1321 test suite, from the empty message up to 80 digits.
  const struct {
    std::string data, hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    uint8_t digest[16];
    component_->DigestBuffer(digest, c.data.data(), static_cast<uint32_t>(c.data.size()));
    EXPECT_EQ(Hex(digest), c.hex) << c.data;
  }
}

TEST_F(DigestTest, BufferWithoutDataGivesZerosAndWithoutOutputNothing) {
  uint8_t digest[16];
  // A null data pointer with a nonzero length gives zeros. With length 0 it counts as the empty
  // message. A null output is only checked not to crash.
  component_->DigestBuffer(digest, nullptr, 10);
  EXPECT_EQ(Hex(digest), kZeros);
  component_->DigestBuffer(digest, nullptr, 0);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
  component_->DigestBuffer(nullptr, "abc", 3);  // must not crash
}

TEST_F(DigestTest, FileDigestEqualsBufferDigestAroundPieceBoundaries) {
  TempDir dir;
  // The sizes are empty, one byte, and one short of, exactly, and one past 4096, plus three pieces
  // and 5 bytes, so that a reader working in pieces is checked at each edge.
  for (size_t n : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(3 * 4096 + 5)}) {
    SCOPED_TRACE(n);
    const std::string content = Filler(n);
    const std::string path = dir.Write("f" + std::to_string(n) + ".bin", content);
    uint8_t from_file[16], from_buffer[16];
    // DigestFile returns 1 when it produced a digest.
    EXPECT_EQ(component_->DigestFile(from_file, path.c_str()), 1);
    component_->DigestBuffer(from_buffer, content.data(), static_cast<uint32_t>(content.size()));
    EXPECT_EQ(Hex(from_file), Hex(from_buffer));
  }
}

TEST_F(DigestTest, FileThatGivesNoDigestLeavesZeros) {
  TempDir dir;
  const std::string missing = dir / "missing.bin";
  const std::string directory = dir.path();  // opens on some systems, but reads fail
  // A missing file, a folder and a null path each return 0 and overwrite the 0xAB fill with zeros,
  // so stale output cannot pass the check.
  for (const char* path : {missing.c_str(), directory.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path ? path : "(null)");
    uint8_t digest[16];
    std::fill(digest, digest + 16, 0xAB);
    EXPECT_EQ(component_->DigestFile(digest, path), 0);
    EXPECT_EQ(Hex(digest), kZeros);
  }
  EXPECT_EQ(component_->DigestFile(nullptr, missing.c_str()), 0);
  // The fixture clears the captured lines after creation and captures only errors, so none of
  // these refusals wrote an error line.
  EXPECT_TRUE(debug_.texts().empty());
}

}  // namespace
}  // namespace korvo_test
