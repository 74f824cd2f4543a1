// pack_records.cpp -- byte images of the pack records, one field table per record.
#include "pack_records.h"

#include <string.h>

namespace korvo::vfs {
namespace {

// (offset, member) pairs of the 32-bit words of each record, in file order.
template <typename Record>
struct WordField {
  // Byte offset of the word within the record's image.
  uint32_t offset;
  // The record member the word is read into and written from.
  uint32_t Record::*member;
};

// The head's words fill bytes 0 to 35, and the label follows at 36.
constexpr WordField<PackHead> kHeadWords[] = {
    {0, &PackHead::magic},     {4, &PackHead::reserved0}, {8, &PackHead::unitSize},
    {12, &PackHead::reserved1}, {16, &PackHead::freeUnits}, {20, &PackHead::freeHead},
    {24, &PackHead::dataEnd},  {28, &PackHead::infoA},     {32, &PackHead::infoB},
};
constexpr uint32_t kHeadLabelOffset = 36;

// The four block head words fill bytes 0 to 15.
constexpr WordField<PackBlockHead> kBlockWords[] = {
    {0, &PackBlockHead::tag}, {4, &PackBlockHead::units}, {8, &PackBlockHead::next}, {12, &PackBlockHead::used},
};

constexpr WordField<PackFreeHead> kFreeWords[] = {
    {0, &PackFreeHead::tag}, {4, &PackFreeHead::units}, {8, &PackFreeHead::next},
};

// The words sit at 0 to 31 and at 48. The reserved bytes are copied raw, starting at 32, between
// them.
constexpr WordField<PackFdtFixed> kFixedWords[] = {
    {0, &PackFdtFixed::decodedSize}, {4, &PackFdtFixed::storedSize}, {8, &PackFdtFixed::kind},
    {12, &PackFdtFixed::firstBlock}, {16, &PackFdtFixed::parentLink}, {20, &PackFdtFixed::nextLink},
    {24, &PackFdtFixed::prevLink},   {28, &PackFdtFixed::childLink},  {48, &PackFdtFixed::tailTag},
};
constexpr uint32_t kFixedReservedOffset = 32;

template <typename Record, size_t N>
void EncodeWords(const Record& r, const WordField<Record> (&table)[N], uint8_t* out) {
  // Each word goes through PackPut32 at its offset. Bytes at offsets the table does not list are
  // not written by this loop.
  for (const auto& f : table) PackPut32(out + f.offset, r.*f.member);
}

template <typename Record, size_t N>
void DecodeWords(Record& r, const WordField<Record> (&table)[N], const uint8_t* in) {
  // Members the table does not list keep the values the record already held.
  for (const auto& f : table) r.*f.member = PackGet32(in + f.offset);
}

}  // namespace

void PackEncodeHead(const PackHead& head, uint8_t out[kPackHeadSize]) {
  EncodeWords(head, kHeadWords, out);
  // The label is copied as kPackLabelSize raw bytes, with no terminator added or required.
  memcpy(out + kHeadLabelOffset, head.label, kPackLabelSize);
}

PackHead PackDecodeHead(const uint8_t in[kPackHeadSize]) {
  PackHead head;
  DecodeWords(head, kHeadWords, in);
  memcpy(head.label, in + kHeadLabelOffset, kPackLabelSize);
  return head;
}

void PackEncodeBlockHead(const PackBlockHead& head, uint8_t out[kPackBlockHeadSize]) {
  EncodeWords(head, kBlockWords, out);
}

PackBlockHead PackDecodeBlockHead(const uint8_t in[kPackBlockHeadSize]) {
  PackBlockHead head;
  DecodeWords(head, kBlockWords, in);
  return head;
}

void PackEncodeFreeHead(const PackFreeHead& head, uint8_t out[kPackFreeHeadSize]) {
  EncodeWords(head, kFreeWords, out);
}

PackFreeHead PackDecodeFreeHead(const uint8_t in[kPackFreeHeadSize]) {
  PackFreeHead head;
  DecodeWords(head, kFreeWords, in);
  return head;
}

void PackEncodeFdtFixed(const PackFdtFixed& fixed, uint8_t out[kPackFdtFixedSize]) {
  EncodeWords(fixed, kFixedWords, out);
  // Copying the reserved bytes raw means decoding then encoding a record gives back the same
  // bytes.
  memcpy(out + kFixedReservedOffset, fixed.reserved, kPackFdtReservedSize);
}

PackFdtFixed PackDecodeFdtFixed(const uint8_t in[kPackFdtFixedSize]) {
  PackFdtFixed fixed;
  DecodeWords(fixed, kFixedWords, in);
  memcpy(fixed.reserved, in + kFixedReservedOffset, kPackFdtReservedSize);
  return fixed;
}

}  // namespace korvo::vfs
