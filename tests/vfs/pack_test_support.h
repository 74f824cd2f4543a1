// pack_test_support.h -- helpers of the pack format tests: message capture, a zlib FDT codec, byte-image building.
#ifndef KORVO_TESTS_VFS_PACK_TEST_SUPPORT_H
#define KORVO_TESTS_VFS_PACK_TEST_SUPPORT_H

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "korvo/pack/error_sink.h"
#include "korvo/pack/fdt_codec.h"
#include "korvo/pack/format.h"

namespace korvo_test {

// Collects every line the pack code reports.
struct PackMessages {
  std::vector<std::string> lines;

  korvo::vfs::PackErrorSink Sink() {
    korvo::vfs::PackErrorSink sink;
    sink.fn = [](void* context, const char* line) { static_cast<PackMessages*>(context)->lines.push_back(line); };
    sink.context = this;
    return sink;
  }
  // True when some line ends in " : error <text>\n" (or contains text, for path messages).
  bool Has(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(" : error " + text + "\n") != std::string::npos) return true;
    return false;
  }
  bool HasSubstring(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const auto& line : lines) all += line;
    return all;
  }
};

// The FDT filter as the component will back it: zlib's single-call functions.
class ZlibFdtCodec : public korvo::vfs::PackFdtCodec {
 public:
  uint32_t EncodeBound(uint32_t size) const override { return uint32_t(compressBound(size)); }
  bool Encode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override {
    uLongf len = capacity;
    if (compress(dst, &len, src, size) != Z_OK) return false;
    *produced = uint32_t(len);
    return true;
  }
  bool Decode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* produced) const override {
    uLongf len = capacity;
    if (uncompress(dst, &len, src, size) != Z_OK) return false;
    *produced = uint32_t(len);
    return true;
  }
};

inline std::vector<uint8_t> Inflate(const uint8_t* src, uint32_t size, uint32_t plain_size) {
  std::vector<uint8_t> out(plain_size);
  uLongf len = plain_size;
  if (uncompress(out.data(), &len, src, size) != Z_OK) return {};
  out.resize(len);
  return out;
}

inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) { return korvo::vfs::PackGet32(bytes.data() + at); }

// A pack image assembled word by word, independently of the code under test.
class PackImage {
 public:
  std::vector<uint8_t> bytes;

  PackImage& Put32(size_t at, uint32_t v) {
    Grow(at + 4);
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
    bytes[at + 2] = uint8_t(v >> 16);
    bytes[at + 3] = uint8_t(v >> 24);
    return *this;
  }
  PackImage& PutBytes(size_t at, const std::string& s) {
    Grow(at + s.size());
    memcpy(bytes.data() + at, s.data(), s.size());
    return *this;
  }
  void Grow(size_t size) {
    if (bytes.size() < size) bytes.resize(size, 0);
  }

  // The head: magic, unit size, free list, dataEnd; the rest zero.
  PackImage& Head(uint32_t dataEnd, uint32_t freeHead = 0, uint32_t freeUnits = 0, uint32_t unitSize = 512) {
    Grow(korvo::vfs::kPackHeadSize);
    return Put32(0, korvo::vfs::kPackMagic).Put32(8, unitSize).Put32(16, freeUnits).Put32(20, freeHead).Put32(24, dataEnd);
  }
  // A block in use with its data, padded with zeros to its span.
  PackImage& Block(uint32_t at, uint32_t units, uint32_t next, const std::string& data, uint32_t unitSize = 512,
                   uint32_t tag = korvo::vfs::kPackHeadTag) {
    Grow(at + size_t(units) * unitSize);
    return Put32(at, tag).Put32(at + 4, units).Put32(at + 8, next).Put32(at + 12, uint32_t(data.size())).PutBytes(at + 16, data);
  }
  PackImage& FreeBlock(uint32_t at, uint32_t units, uint32_t next, uint32_t unitSize = 512) {
    Grow(at + size_t(units) * unitSize);
    return Put32(at, korvo::vfs::kPackFreeTag).Put32(at + 4, units).Put32(at + 8, next);
  }
};

// One plain FDT record as stored.
struct StoredRecord {
  std::string name;
  uint32_t kind = korvo::vfs::kPackKindFile;
  uint32_t decoded = 0;
  uint32_t stored = 0;
  uint32_t first = 0;
  uint32_t parent = 0, next = 0, prev = 0, child = 0;
  uint32_t headTag = korvo::vfs::kPackHeadTag;
  uint32_t tailTag = korvo::vfs::kPackTailTag;
};

inline std::vector<uint8_t> PlainRecord(const StoredRecord& r) {
  PackImage img;
  img.Put32(0, r.headTag).Put32(4, uint32_t(r.name.size())).PutBytes(8, r.name);
  const size_t f = 8 + r.name.size();
  img.Put32(f, r.decoded).Put32(f + 4, r.stored).Put32(f + 8, r.kind).Put32(f + 12, r.first);
  img.Put32(f + 16, r.parent).Put32(f + 20, r.next).Put32(f + 24, r.prev).Put32(f + 28, r.child);
  img.Grow(f + 48);
  img.Put32(f + 48, r.tailTag);
  return img.bytes;
}

// Writes count and plain records at dataEnd; returns the records' FDT positions.
inline std::vector<uint32_t> PutPlainFdt(PackImage& img, uint32_t dataEnd, const std::vector<StoredRecord>& records,
                                         int32_t count = -1) {
  img.Put32(dataEnd, uint32_t(count < 0 ? int32_t(records.size()) : count));
  std::vector<uint32_t> positions;
  size_t at = dataEnd + 4;
  for (const auto& r : records) {
    positions.push_back(uint32_t(at));
    const auto rec = PlainRecord(r);
    img.Grow(at + rec.size());
    memcpy(img.bytes.data() + at, rec.data(), rec.size());
    at += rec.size();
  }
  return positions;
}

// FDT position of record i for records with the given name lengths.
inline uint32_t Position(uint32_t dataEnd, const std::vector<size_t>& name_lengths, size_t i) {
  uint32_t p = dataEnd + 4;
  for (size_t k = 0; k < i; ++k) p += uint32_t(60 + name_lengths[k]);
  return p;
}

}  // namespace korvo_test

#endif
