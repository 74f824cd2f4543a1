// pack_fdt_io.cpp -- the FDT read with validation, relinked into a tree, stored plain or compressed.
#include "pack_fdt_io.h"

#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "pack_errors.h"
#include "pack_records.h"

namespace korvo::vfs {
namespace {

// Longest plain record: the fixed overhead plus the longest name allowed.
constexpr uint32_t kMaxPlainRecord = kPackFdtRecordOverhead + kPackMaxNameLength;

// Storage calls take 32-bit sizes; big regions go in slices.
constexpr uint32_t kIoSlice = 1u << 30;

// Returns the first result that is not kOk; slices read before it stay in data.
PackIo ReadRegion(PackStorage& storage, uint64_t offset, uint8_t* data, uint64_t size) {
  while (size > 0) {
    const uint32_t n = uint32_t(std::min<uint64_t>(size, kIoSlice));
    const PackIo io = storage.ReadExact(offset, data, n);
    if (io != PackIo::kOk) return io;
    offset += n;
    data += n;
    size -= n;
  }
  return PackIo::kOk;
}

PackIo WriteRegion(PackStorage& storage, uint64_t offset, const uint8_t* data, uint64_t size) {
  while (size > 0) {
    const uint32_t n = uint32_t(std::min<uint64_t>(size, kIoSlice));
    const PackIo io = storage.WriteAt(offset, data, n);
    if (io != PackIo::kOk) return io;
    offset += n;
    data += n;
    size -= n;
  }
  return PackIo::kOk;
}

// Takes one plain record from bytes [p, p + size); *used receives its length.
std::unique_ptr<PackFdtRecord> ParsePlainRecord(const uint8_t* p, uint64_t size, uint64_t* used) {
  // Layout: head tag at 0, name length at 4, name at kPackFdtNamePrefixSize, then the fixed part.
  if (size < kPackFdtNamePrefixSize) return nullptr;
  if (PackGet32(p) != kPackHeadTag) return nullptr;
  const uint32_t name_length = PackGet32(p + 4);
  if (name_length > kPackMaxNameLength) return nullptr;
  // size is at least the prefix here, so the subtraction cannot wrap; name and fixed part must
  // both fit in what is left.
  if (size - kPackFdtNamePrefixSize < uint64_t(name_length) + kPackFdtFixedSize) return nullptr;
  auto record = std::make_unique<PackFdtRecord>();
  record->name.assign(reinterpret_cast<const char*>(p + kPackFdtNamePrefixSize), name_length);
  record->fixed = PackDecodeFdtFixed(p + kPackFdtNamePrefixSize + name_length);
  // A wrong tail tag means the record is not framed where expected; *used is left untouched on
  // every failure.
  if (record->fixed.tailTag != kPackTailTag) return nullptr;
  *used = kPackFdtRecordOverhead + uint64_t(name_length);
  return record;
}

// Lays out the plain image of a record with its links already set.
void EncodePlainRecord(const PackFdtRecord& record, uint8_t* out) {
  const uint32_t name_length = uint32_t(record.name.size());
  PackPut32(out, record.headTag);
  PackPut32(out + 4, name_length);
  memcpy(out + kPackFdtNamePrefixSize, record.name.data(), name_length);
  PackEncodeFdtFixed(record.fixed, out + kPackFdtNamePrefixSize + name_length);
}

uint64_t PlainRecordSize(const PackFdtRecord& record) { return kPackFdtRecordOverhead + uint64_t(record.name.size()); }

}  // namespace

std::vector<uint64_t> PackFdtPositions(const PackFdt& fdt, uint32_t dataEnd) {
  std::vector<uint64_t> positions(fdt.size());
  // Positions follow plain sizes even for a compressed table: with dataEnd 1000 the first record
  // is at 1004, and when it is named "ab" the next is at 1066.
  uint64_t position = uint64_t(dataEnd) + kPackFdtCountSize;
  for (size_t i = 0; i < fdt.size(); ++i) {
    positions[i] = position;
    position += PlainRecordSize(*fdt.at(i));
  }
  return positions;
}

// ---- reading

bool PackReadFdt(PackStorage& storage, uint32_t dataEnd, const PackFdtCodec* codec, const PackErrorSink& errors,
                 PackFdt* fdt) {
  // Cleared first so every failure leaves *fdt empty.
  fdt->Clear();
  uint64_t file_size = 0;
  PACK_FAIL_QUIETLY_IF(!storage.Size(&file_size));

  uint8_t count_bytes[kPackFdtCountSize];
  const PackIo io = storage.ReadExact(dataEnd, count_bytes, sizeof count_bytes);
  PACK_FAIL_IF(io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
  PACK_FAIL_QUIETLY_IF(io != PackIo::kOk);
  // Stored unsigned but read as signed, so any count of 2^31 or more fails.
  const int32_t count = int32_t(PackGet32(count_bytes));
  PACK_FAIL_QUIETLY_IF(count < 0);

  // Every record takes at least its smallest stored size from the file, and
  // a sound one at most its largest: the count is checked and only what the
  // records can use is read.
  const uint64_t start = uint64_t(dataEnd) + kPackFdtCountSize;
  const uint64_t available = file_size > start ? file_size - start : 0;
  const uint64_t largest_encoded = codec ? std::max(codec->EncodeBound(kMaxPlainRecord), kMaxPlainRecord) : 0;
  const uint64_t smallest = codec ? kPackFdtCompressedPrefixSize : kPackFdtRecordOverhead;
  const uint64_t largest = codec ? kPackFdtCompressedPrefixSize + largest_encoded : kMaxPlainRecord;
  // Each record needs at least smallest bytes, so a larger count cannot be sound: with 600 bytes
  // left and plain records of at least 60, at most 10 fit. Dividing avoids overflowing count *
  // smallest.
  PACK_FAIL_QUIETLY_IF(uint64_t(count) > available / smallest);
  // Reads only what count records could use, never past the end of the file.
  const uint64_t region_size = std::min(available, uint64_t(count) * largest);
  // Guards builds where size_t is 32 bits.
  PACK_FAIL_QUIETLY_IF(region_size > SIZE_MAX);
  std::vector<uint8_t> region(static_cast<size_t>(region_size));
  const PackIo region_io = ReadRegion(storage, start, region.data(), region_size);
  PACK_FAIL_IF(region_io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
  PACK_FAIL_QUIETLY_IF(region_io != PackIo::kOk);

  // Decode target for compressed records, large enough for any plain length the checks below
  // accept.
  std::vector<uint8_t> plain(codec ? kMaxPlainRecord : 0);
  uint64_t at = 0;
  bool ok = true;
  for (int32_t i = 0; ok && i < count; ++i) {
    const uint8_t* p = region.data() + at;
    const uint64_t left = region_size - at;
    uint64_t used = 0;
    std::unique_ptr<PackFdtRecord> record;
    if (!codec) {
      record = ParsePlainRecord(p, left, &used);
    } else if (left >= kPackFdtCompressedPrefixSize) {
      const uint32_t encoded_length = PackGet32(p);
      const uint32_t plain_length = PackGet32(p + 4);
      uint32_t produced = 0;
      uint64_t plain_used = 0;
      // The encoded bytes must lie inside the region and the plain length within a plain record's
      // range before decoding, so Decode never writes past plain.
      if (encoded_length <= left - kPackFdtCompressedPrefixSize && plain_length >= kPackFdtRecordOverhead &&
          plain_length <= kMaxPlainRecord &&
          codec->Decode(p + kPackFdtCompressedPrefixSize, encoded_length, plain.data(), plain_length, &produced) &&
          produced <= plain_length) {
        record = ParsePlainRecord(plain.data(), produced, &plain_used);
        // The region advances by prefix plus stored encoded length, whatever length the decoded
        // record takes.
        used = kPackFdtCompressedPrefixSize + uint64_t(encoded_length);
      }
    }
    if (!record) {
      ok = false;
      break;
    }
    at += used;
    fdt->AppendParsed(std::move(record));
  }
  // A table read part way is dropped; nothing is reported here, as the caller reports with the
  // pack's path.
  if (!ok) fdt->Clear();
  return ok;
}

// ---- relinking

bool PackRelinkFdt(PackFdt& fdt, uint32_t dataEnd, const PackErrorSink& errors) {
  const size_t n = fdt.size();
  const std::vector<uint64_t> positions = PackFdtPositions(fdt, dataEnd);
  const uint64_t lowest = uint64_t(dataEnd) + kPackFdtCountSize;
  constexpr long kNone = -1;

  // Stored link -> record index; positions rise through the table.
  auto resolve = [&](uint32_t link, long* index) {
    *index = kNone;
    if (link == 0) return true;
    if (link < lowest) {
      PACK_ERROR(errors, PackMessage::FDT_LINK_LOW);
      return false;
    }
    const auto it = std::lower_bound(positions.begin(), positions.end(), uint64_t(link));
    if (it == positions.end() || *it != link) {
      PACK_ERROR(errors, PackMessage::FDT_LINK_BAD);
      return false;
    }
    *index = long(it - positions.begin());
    return true;
  };

  std::vector<long> parent(n), next(n), prev(n), child(n);
  for (size_t i = 0; i < n; ++i) {
    const PackFdtFixed& f = fdt.at(i)->fixed;
    // Any bad link clears the table.
    if (!resolve(f.parentLink, &parent[i]) || !resolve(f.nextLink, &next[i]) || !resolve(f.prevLink, &prev[i]) ||
        !resolve(f.childLink, &child[i])) {
      fdt.Clear();
      return false;
    }
  }

  // The tree's shape, record by record. Parents come before their entries
  // and siblings run forward, so no walk over these links can loop; the
  // back links agree with the forward ones, and every list head is named
  // by its directory (or is the first record), so no record is left out.
  auto is_directory = [&](long i) { return fdt.at(size_t(i))->IsDirectory(); };
  for (size_t k = 0; k < n; ++k) {
    const long i = long(k);
    bool sound = true;
    // A parent must come earlier and be a directory.
    if (parent[k] != kNone) sound = sound && parent[k] < i && is_directory(parent[k]);
    // A next sibling must come later, point back here and share this record's parent.
    if (next[k] != kNone) sound = sound && next[k] > i && prev[size_t(next[k])] == i && parent[size_t(next[k])] == parent[k];
    // A record with no prev heads its list: its directory's child must name it, or at top level it
    // must be record 0. Example: directory 0 holding file 1 needs child[0] == 1.
    if (prev[k] != kNone) {
      sound = sound && next[size_t(prev[k])] == i;
    } else if (parent[k] != kNone) {
      sound = sound && child[size_t(parent[k])] == i;
    } else {
      sound = sound && i == 0;
    }
    // Only a directory may name a child, and that child must name it as parent and head its list.
    if (child[k] != kNone) sound = sound && is_directory(i) && parent[size_t(child[k])] == i && prev[size_t(child[k])] == kNone;
    if (!sound) {
      PACK_ERROR(errors, PackMessage::FDT_LINK_BAD);
      fdt.Clear();
      return false;
    }
  }

  auto record_at = [&](long i) { return i == kNone ? nullptr : fdt.at(size_t(i)); };
  // Pointers are set only after every check passed, so no record points into a table that failed.
  for (size_t k = 0; k < n; ++k) {
    PackFdtRecord* r = fdt.at(k);
    r->parent = record_at(parent[k]);
    r->next = record_at(next[k]);
    r->prev = record_at(prev[k]);
    r->child = record_at(child[k]);
  }
  return true;
}

// ---- storing

bool PackWriteFdt(PackStorage& storage, uint32_t dataEnd, PackFdt& fdt, const PackFdtCodec* codec,
                  const PackErrorSink& errors) {
  const std::vector<uint64_t> positions = PackFdtPositions(fdt, dataEnd);
  std::unordered_map<const PackFdtRecord*, uint32_t> position_of;
  position_of.reserve(fdt.size());
  for (size_t i = 0; i < fdt.size(); ++i)
    if (positions[i] <= UINT32_MAX) position_of.emplace(fdt.at(i), uint32_t(positions[i]));

  // Links first: a table that cannot be linked is not written at all.
  auto link_of = [&](const PackFdtRecord* target, uint32_t* link) {
    if (!target) {
      *link = 0;
      return true;
    }
    const auto it = position_of.find(target);
    if (it == position_of.end()) return false;
    *link = it->second;
    return true;
  };
  // Stored links of every fixed part are set from the in-memory links before anything is written;
  // a failure stops with nothing written, though links already set on earlier records stay.
  for (size_t i = 0; i < fdt.size(); ++i) {
    PackFdtRecord* r = fdt.at(i);
    PackFdtFixed& f = r->fixed;
    const bool linked = link_of(r->parent, &f.parentLink) && link_of(r->next, &f.nextLink) &&
                        link_of(r->prev, &f.prevLink) && link_of(r->child, &f.childLink);
    PACK_FAIL_IF(!linked, errors, PackMessage::FDT_LINK_TO_OFFSET);
  }

  uint8_t count_bytes[kPackFdtCountSize];
  PackPut32(count_bytes, uint32_t(fdt.size()));
  // The count goes first at dataEnd, the records right after it at the positions PackFdtPositions
  // gives.
  const PackIo count_io = storage.WriteAt(dataEnd, count_bytes, sizeof count_bytes);
  PACK_FAIL_IF(count_io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
  PACK_FAIL_IF(count_io != PackIo::kOk, errors, PackMessage::WRITE_FDT_COUNT);

  // The records go out as one image.
  std::vector<uint8_t> image;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> encoded;
  for (size_t i = 0; i < fdt.size(); ++i) {
    const PackFdtRecord& r = *fdt.at(i);
    // A record with broken tags or an overlong name reports three messages in turn and stops.
    if (r.headTag != kPackHeadTag || r.fixed.tailTag != kPackTailTag || r.name.size() > kPackMaxNameLength) {
      PACK_ERROR(errors, PackMessage::FDT_OVER_RANGE);
      PACK_ERROR(errors, PackMessage::WRITE_FDT_RECORDS);
      PACK_ERROR(errors, PackMessage::WRITE_FDT);
      return false;
    }
    // Fits 32 bits since the name is at most kPackMaxNameLength.
    const uint32_t plain_size = uint32_t(PlainRecordSize(r));
    if (!codec) {
      const size_t at = image.size();
      image.resize(at + plain_size);
      EncodePlainRecord(r, image.data() + at);
      continue;
    }
    plain.resize(plain_size);
    EncodePlainRecord(r, plain.data());
    // At least one byte, so data() points into a buffer even when the bound is 0.
    encoded.resize(std::max<uint32_t>(codec->EncodeBound(plain_size), 1));
    uint32_t produced = 0;
    const bool encoded_ok = codec->Encode(plain.data(), plain_size, encoded.data(), uint32_t(encoded.size()), &produced) &&
                            produced <= encoded.size();
    PACK_FAIL_IF(!encoded_ok, errors, PackMessage::WRITE_FDT);
    const size_t at = image.size();
    // Compressed record: encoded length, plain length, then the encoded bytes, the layout
    // PackReadFdt reads.
    image.resize(at + kPackFdtCompressedPrefixSize + produced);
    PackPut32(image.data() + at, produced);
    PackPut32(image.data() + at + 4, plain_size);
    memcpy(image.data() + at + kPackFdtCompressedPrefixSize, encoded.data(), produced);
  }
  // The whole record image goes out in one region write.
  const PackIo io = WriteRegion(storage, uint64_t(dataEnd) + kPackFdtCountSize, image.data(), image.size());
  PACK_FAIL_IF(io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
  PACK_FAIL_IF(io != PackIo::kOk, errors, PackMessage::WRITE_FDT);
  return true;
}

}  // namespace korvo::vfs
