// pack_journal.cpp -- the journal's name and its bytes.
#include "pack_journal.h"

#include <string.h>
#include <zlib.h>

namespace korvo::vfs {
namespace {

// DecodePackJournal rejects any bytes that do not start with these eight.
constexpr char kMagic[8] = {'K', 'V', 'F', 'S', 'J', 'R', 'N', 'L'};

// Appends the low bytes of value least significant first; for example, 0x0102 with 4 bytes appends
// 02 01 00 00.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Reads little-endian integers from a byte span, failing past its end.
struct Cursor {
  const uint8_t* at;
  const uint8_t* end;
  // Fails without moving when fewer than bytes remain; on success it advances past what it read.
  bool Get(uint64_t* value, int bytes) {
    if (end - at < bytes) return false;
    *value = 0;
    for (int i = 0; i < bytes; ++i) *value |= uint64_t(at[i]) << (8 * i);
    at += bytes;
    return true;
  }
};

// zlib's CRC-32 is fed in chunks of at most 1 GiB because its length parameter is a uInt.
uint32_t Crc(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a 32-bit length per call.
  while (size > 0) {
    const uInt n = size > (1u << 30) ? (1u << 30) : uInt(size);
    crc = crc32(crc, data, n);
    data += n;
    size -= n;
  }
  return uint32_t(crc);
}

}  // namespace

std::string PackJournalPath(const std::string& pack_path) { return pack_path + "-journal"; }

std::vector<uint8_t> EncodePackJournal(const PackJournal& journal) {
  // The layout is the magic, an 8-byte original size, a 4-byte page count, then for each page an
  // 8-byte offset, a 4-byte length and its bytes, and finally a 4-byte CRC. The sum lets the
  // vector be reserved once.
  size_t total = sizeof kMagic + 8 + 4 + 4;
  for (const PackJournalPage& page : journal.pages) total += 12 + page.bytes.size();
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.reserve(total);
  Put(out, journal.original_size, 8);
  Put(out, journal.pages.size(), 4);
  for (const PackJournalPage& page : journal.pages) {
    Put(out, page.offset, 8);
    Put(out, page.bytes.size(), 4);
    out.insert(out.end(), page.bytes.begin(), page.bytes.end());
  }
  // The CRC covers everything before it, the magic included.
  Put(out, Crc(out.data(), out.size()), 4);
  return out;
}

bool DecodePackJournal(const std::vector<uint8_t>& bytes, PackJournal* journal) {
  // The minimum is 24 bytes: magic 8, size 8, count 4 and CRC 4. An emptied journal fails here.
  if (bytes.size() < sizeof kMagic + 8 + 4 + 4 || memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  const size_t body = bytes.size() - 4;
  Cursor crc_at{bytes.data() + body, bytes.data() + bytes.size()};
  uint64_t crc = 0;
  if (!crc_at.Get(&crc, 4) || uint32_t(crc) != Crc(bytes.data(), body)) return false;
  Cursor in{bytes.data() + sizeof kMagic, bytes.data() + body};
  uint64_t count = 0;
  PackJournal result;
  if (!in.Get(&result.original_size, 8) || !in.Get(&count, 4)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    PackJournalPage page;
    uint64_t length = 0;
    // A length is checked against the bytes left before anything is copied.
    if (!in.Get(&page.offset, 8) || !in.Get(&length, 4) || uint64_t(in.end - in.at) < length) return false;
    page.bytes.assign(in.at, in.at + length);
    in.at += length;
    result.pages.push_back(std::move(page));
  }
  // Leftover bytes before the CRC mean the count did not match, so the journal is rejected.
  if (in.at != in.end) return false;
  *journal = std::move(result);
  return true;
}

}  // namespace korvo::vfs
