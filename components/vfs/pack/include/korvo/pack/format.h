// format.h -- the on-disk records of a pack file: head, block heads, FDT records, tags, sizes.
//
// A pack is one native file:
//   [head, 156 bytes at 0][block area: blocks in use or free][FDT at dataEnd .. end of file]
// Every integer is 32-bit little-endian and unsigned unless noted; every
// offset is absolute from the start of the file, and offset 0 means "none"
// in every link (offset 0 is always the head). Records are read and written
// field by field (PackGet32, PackPut32), never by copying structs, so the
// bytes are the same whatever the host's layout or byte order.
#ifndef KORVO_PACK_FORMAT_H
#define KORVO_PACK_FORMAT_H

#include <stddef.h>
#include <stdint.h>

namespace korvo::vfs {

// Tags, compared and written as 32-bit integers.
constexpr uint32_t kPackMagic = 0x20736676;  // bytes 76 66 73 20
constexpr uint32_t kPackHeadTag = 0x68656164;  // bytes 64 61 65 68: block in use, FDT record start
constexpr uint32_t kPackFreeTag = 0x66726565;  // bytes 65 65 72 66: free block
constexpr uint32_t kPackTailTag = 0x7461696c;  // bytes 6C 69 61 74: FDT record end

// Pack head at offset 0.
constexpr uint32_t kPackHeadSize = 156;
constexpr uint32_t kPackDefaultUnitSize = 512;  // every pack this system creates
constexpr uint32_t kPackLabelSize = 120;
constexpr uint32_t kPackLabelMaxChars = 29;  // characters written by the head-info writer

struct PackHead {
  uint32_t magic = 0;       // 0: written on creation, ignored on open
  uint32_t reserved0 = 0;   // 4
  uint32_t unitSize = 0;    // 8: allocation unit; every block is a whole number of units
  uint32_t reserved1 = 0;   // 12
  uint32_t freeUnits = 0;   // 16: units on the free list; only ever tested for zero
  uint32_t freeHead = 0;    // 20: first free block, 0 when none
  uint32_t dataEnd = 0;     // 24: end of the block area = FDT offset; 0 before the first allocation
  uint32_t infoA = 0;       // 28: caller-defined
  uint32_t infoB = 0;       // 32: caller-defined
  char label[kPackLabelSize] = {};  // 36: caller-defined text, NUL-terminated when it fits
};

// Block head at the start of every block in use; the data follow it.
constexpr uint32_t kPackBlockHeadSize = 16;
struct PackBlockHead {
  uint32_t tag = 0;    // kPackHeadTag
  uint32_t units = 0;  // span in units, head included
  uint32_t next = 0;   // next block of the same file, 0 for the last
  uint32_t used = 0;   // data bytes held by this block
};

// The first 12 bytes of a free block; its fourth word keeps what it held.
constexpr uint32_t kPackFreeHeadSize = 12;
struct PackFreeHead {
  uint32_t tag = 0;    // kPackFreeTag
  uint32_t units = 0;  // span in units
  uint32_t next = 0;   // next free block, 0 at the end of the free list
};

// FDT: a count word (signed; negative is an error) and the records back to
// back. Plain record: headTag, nameLength N, N name bytes, then the 52-byte
// fixed part below. Compressed record: encodedLength, plainLength (60 + N),
// then the plain record after the FDT filter's save step.
constexpr uint32_t kPackFdtCountSize = 4;
constexpr uint32_t kPackFdtNamePrefixSize = 8;  // headTag + nameLength
constexpr uint32_t kPackFdtFixedSize = 52;
constexpr uint32_t kPackFdtRecordOverhead = kPackFdtNamePrefixSize + kPackFdtFixedSize;  // 60
constexpr uint32_t kPackFdtCompressedPrefixSize = 8;  // encodedLength + plainLength
constexpr uint32_t kPackFdtReservedSize = 16;

// A name is one path component, and paths are at most 259 characters: a
// longer name cannot be reached by any path, so a record claiming one is
// taken as damage rather than allocated.
constexpr uint32_t kPackMaxNameLength = 259;

// Kind bits of an FDT record.
constexpr uint32_t kPackKindFile = 1;
constexpr uint32_t kPackKindDirectory = 2;

// The fixed part of an FDT record (follows the name).
struct PackFdtFixed {
  uint32_t decodedSize = 0;  // content size after the file's filter
  uint32_t storedSize = 0;   // bytes held in the block chain
  uint32_t kind = 0;         // kPackKindFile or kPackKindDirectory
  uint32_t firstBlock = 0;   // 0 when the file has no data; 0 for directories
  uint32_t parentLink = 0;   // links are computed FDT positions, 0 for none
  uint32_t nextLink = 0;
  uint32_t prevLink = 0;
  uint32_t childLink = 0;
  uint8_t reserved[kPackFdtReservedSize] = {};
  uint32_t tailTag = 0;  // kPackTailTag
};

// Little-endian field access.
inline uint32_t PackGet32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PackPut32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace korvo::vfs

#endif
