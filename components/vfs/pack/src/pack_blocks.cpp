// pack_blocks.cpp -- reading, writing and freeing block chains; free-list allocation and splitting.
#include "pack_blocks.h"

#include <algorithm>
#include <unordered_set>

#include "pack_errors.h"
#include "pack_records.h"

namespace korvo::vfs {
namespace {

// Units a block needs to hold n data bytes after its head.
uint32_t UnitsFor(uint64_t n, uint32_t unit_size) {
  // Rounds up to whole units, head included: with a unit of 512 and a head of H bytes, n = 512 - H
  // fits one unit and n = 513 - H needs two; n = 0 still takes one unit when the head fits in it.
  return uint32_t((n + kPackBlockHeadSize + unit_size - 1) / unit_size);
}

// Bytes a block holds after its head, the inverse of UnitsFor. Every caller passes units already
// checked by PackBlockSpan, which keeps the product at least the head size, so the subtraction
// cannot wrap.
uint64_t Capacity(uint32_t units, uint32_t unit_size) { return uint64_t(units) * unit_size - kPackBlockHeadSize; }

// One block of a chain as WalkChain found it: where it starts and its decoded head, so later steps
// need not read the head again.
struct ChainBlock {
  uint32_t offset;
  PackBlockHead head;
};

// Messages of one walk over a chain before it is changed.
struct WalkMessages {
  // Reported when a head read fails for any reason but a failed seek, which is always
  // WRONG_OFFSET.
  PackMessage read_failed;
  PackMessage bad_block;        // blocks the content reuses
  PackMessage bad_tail_block;   // blocks after them
};

// Reads the heads of the whole chain at first, checking each block and that
// none comes twice. reused_bytes tells which blocks a write of that many
// bytes would reuse, for the message of a bad block.
bool WalkChain(PackStorage& storage, const PackHead& head, uint32_t first, uint64_t reused_bytes,
               const WalkMessages& messages, const PackErrorSink& errors, std::vector<ChainBlock>* chain) {
  chain->clear();
  std::unordered_set<uint32_t> seen;
  uint64_t left = reused_bytes;
  // An empty chain (first is 0) succeeds with *chain empty; a block whose next is 0 ends the walk.
  for (uint32_t offset = first; offset != 0;) {
    // A block counts as reused while some of reused_bytes remain, and the first always does, since
    // PackWriteChain keeps it even for an empty write. Example: 1000 bytes over blocks holding 600
    // each reuses the first two, and a third gets bad_tail_block.
    const bool reused = chain->empty() || left > 0;
    const PackMessage bad = reused ? messages.bad_block : messages.bad_tail_block;
    uint8_t bytes[kPackBlockHeadSize];
    const PackIo io = storage.ReadExact(offset, bytes, sizeof bytes);
    PACK_FAIL_IF(io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
    PACK_FAIL_IF(io != PackIo::kOk, errors, messages.read_failed);
    const PackBlockHead block = PackDecodeBlockHead(bytes);
    const bool sound = block.tag == kPackHeadTag && PackBlockSpan(head, offset, block.units) != 0;
    // A repeated offset means the chain loops; without the set the walk would never end.
    PACK_FAIL_IF(!sound || !seen.insert(offset).second, errors, bad);
    // min keeps left from wrapping below zero once the reused bytes are covered.
    left -= std::min<uint64_t>(left, Capacity(block.units, head.unitSize));
    chain->push_back({offset, block});
    offset = block.next;
  }
  return true;
}

// Storage calls of the writer, each with its message.
class BlockWriter {
 public:
  BlockWriter(PackStorage& storage, const PackErrorSink& errors) : storage_(storage), errors_(errors) {}

  // Writes in slices of at most 1 GiB because WriteAt takes a 32-bit size; a failed slice stops
  // the write with earlier slices already stored.
  bool Write(uint64_t offset, const void* data, uint64_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const uint32_t n = uint32_t(std::min<uint64_t>(size, 1u << 30));
      if (!Check(storage_.WriteAt(offset, p, n), PackMessage::WRITE_FILE)) return false;
      offset += n;
      p += n;
      size -= n;
    }
    return true;
  }
  bool WriteZeros(uint64_t offset, uint64_t size) {
    // One zeroed buffer shared by every call, fed through Write 4096 bytes at a time.
    static const uint8_t kZeros[4096] = {};
    while (size > 0) {
      const uint32_t n = uint32_t(std::min<uint64_t>(size, sizeof kZeros));
      if (!Write(offset, kZeros, n)) return false;
      offset += n;
      size -= n;
    }
    return true;
  }
  bool WriteBlockHead(uint32_t offset, const PackBlockHead& head) {
    uint8_t bytes[kPackBlockHeadSize];
    PackEncodeBlockHead(head, bytes);
    return Write(offset, bytes, sizeof bytes);
  }
  bool WriteFreeHead(uint64_t offset, const PackFreeHead& head) {
    uint8_t bytes[kPackFreeHeadSize];
    PackEncodeFreeHead(head, bytes);
    return Write(offset, bytes, sizeof bytes);
  }
  // Rewrites only the next field, the four bytes at byte 8 of a block head, leaving tag, units and
  // used as they are.
  bool WriteLink(uint32_t block, uint32_t next) {
    uint8_t bytes[4];
    PackPut32(bytes, next);
    return Write(uint64_t(block) + 8, bytes, sizeof bytes);
  }
  bool ReadFreeHead(uint32_t offset, PackFreeHead* head) {
    uint8_t bytes[kPackFreeHeadSize];
    if (!Check(storage_.ReadExact(offset, bytes, sizeof bytes), PackMessage::READ_FILE)) return false;
    *head = PackDecodeFreeHead(bytes);
    return true;
  }

 private:
  // A failed seek is always reported as WRONG_OFFSET; any other failure gets the caller's message.
  bool Check(PackIo io, PackMessage failed) {
    if (io == PackIo::kOk) return true;
    PACK_ERROR(errors_, io == PackIo::kSeekFailed ? PackMessage::WRONG_OFFSET : failed);
    return false;
  }

  // References only: the writer must not outlive the storage or the sink it was built with.
  PackStorage& storage_;
  const PackErrorSink& errors_;
};

// Pushes a span onto the front of the free list.
bool PushFree(BlockWriter& writer, PackHead& head, uint32_t offset, uint32_t units) {
  // The free head is written before head changes, so a failed write leaves the list in memory as
  // it was. Only the PackHead passed in changes; nothing in this file stores it.
  if (!writer.WriteFreeHead(offset, {kPackFreeTag, units, head.freeHead})) return false;
  head.freeHead = offset;
  head.freeUnits += units;
  return true;
}

}  // namespace

uint64_t PackBlockSpan(const PackHead& head, uint32_t offset, uint32_t units) {
  // 64-bit product, so a large unit count times the unit size cannot wrap.
  const uint64_t span = uint64_t(units) * head.unitSize;
  // An offset below kPackHeadSize lies in the pack head, and a span shorter than a block head
  // could not hold one; both give 0, as does a zero unit count.
  if (offset < kPackHeadSize || units == 0 || span < kPackBlockHeadSize) return 0;
  // The block must end at or before dataEnd: with dataEnd 4096 and a span of 512, offset 3584
  // passes and 3585 fails.
  if (uint64_t(offset) + span > head.dataEnd) return 0;
  return span;
}

bool PackReadChain(PackStorage& storage, const PackHead& head, PackAccess access, uint32_t firstBlock,
                   uint32_t storedSize, const PackErrorSink& errors, std::vector<uint8_t>* data) {
  const bool mounted = access == PackAccess::kMounted;
  const PackMessage read_failed = mounted ? PackMessage::READ_FILE : PackMessage::READ_FILE_WRITABLE;
  const PackMessage bad_tag = mounted ? PackMessage::HEAD_TAG_INVALID : PackMessage::BLOCK_HEAD_TAG;
  const PackMessage too_big = mounted ? PackMessage::READ_FILE : PackMessage::BLOCK_SIZE;
  data->clear();
  // All data lies in the block area: a larger size is damage, not a reason to allocate.
  PACK_FAIL_IF(storedSize > head.dataEnd, errors, PackMessage::READ_FILE);
  data->resize(storedSize);

  std::unordered_set<uint32_t> seen;
  // expected counts bytes not yet read; each block's bytes land at storedSize - expected, so
  // blocks fill the buffer in chain order.
  uint32_t expected = storedSize;
  uint32_t offset = firstBlock;
  uint32_t next = 0;
  while (offset != 0) {
    uint8_t bytes[kPackBlockHeadSize];
    PackIo io = storage.ReadExact(offset, bytes, sizeof bytes);
    PACK_FAIL_IF(io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
    PACK_FAIL_IF(io != PackIo::kOk, errors, read_failed);
    const PackBlockHead block = PackDecodeBlockHead(bytes);
    PACK_FAIL_IF(block.tag != kPackHeadTag, errors, bad_tag);
    const uint64_t span = PackBlockSpan(head, offset, block.units);
    // seen turns a looping chain into an error instead of an endless walk.
    PACK_FAIL_IF(span == 0 || !seen.insert(offset).second, errors, PackMessage::READ_FILE);
    // A block may hold no more than is still expected nor more than its own capacity; span is at
    // least the head size here, so span - head cannot wrap.
    PACK_FAIL_IF(block.used > expected || block.used > span - kPackBlockHeadSize, errors, too_big);
    io = storage.ReadExact(uint64_t(offset) + kPackBlockHeadSize, data->data() + (storedSize - expected), block.used);
    PACK_FAIL_IF(io == PackIo::kSeekFailed, errors, PackMessage::WRONG_OFFSET);
    PACK_FAIL_IF(io != PackIo::kOk, errors, read_failed);
    expected -= block.used;
    next = block.next;
    // Stops once the bytes are all read or the chain ends; the check below judges which came
    // first.
    if (expected == 0 || next == 0) break;
    offset = next;
  }
  // Both must end together: bytes left mean the chain is too short, a next link left means it runs
  // past storedSize. storedSize 0 with firstBlock 0 passes with data empty.
  if (expected != 0 || next != 0) {
    PACK_ERROR(errors, PackMessage::READ_FILE);
    data->clear();
    return false;
  }
  return true;
}

bool PackWriteChain(PackStorage& storage, PackHead& head, PackFdtFixed& fixed, const uint8_t* data, uint32_t size,
                    const PackErrorSink& errors) {
  const uint32_t unit = head.unitSize;
  // A unit of 0 would divide by zero in UnitsFor.
  PACK_FAIL_IF(unit == 0 || unit > kPackMaxWriteUnitSize, errors, PackMessage::WRITE_FILE);
  std::vector<ChainBlock> chain;
  const WalkMessages walk{PackMessage::READ_FILE, PackMessage::CHAIN_HEAD_TAG, PackMessage::CHAIN_TAIL_TAG};
  // The whole current chain is checked before any byte is written, so a damaged chain fails with
  // nothing changed.
  if (!WalkChain(storage, head, fixed.firstBlock, size, walk, errors, &chain)) return false;

  BlockWriter writer(storage, errors);
  uint32_t remaining = size;
  uint32_t prev = 0;  // last block of the new chain so far
  // Points at the first byte of data not yet placed.
  auto placed = [&]() { return data + (size - remaining); };
  // Every successful path ends here; content is stored as given, so decoded and stored sizes are
  // both size.
  auto finish = [&]() {
    fixed.decodedSize = size;
    fixed.storedSize = size;
    return true;
  };

  // 1. The file's own chain, first block first.
  for (size_t i = 0; i < chain.size(); ++i) {
    const uint32_t offset = chain[i].offset;
    const PackBlockHead& old = chain[i].head;
    // A block before the last one of the new chain is filled to capacity, so need equals
    // old.units: 3 units of 512 hold 1536 - H bytes, and UnitsFor of that is 3 again. Only the
    // last block can shrink.
    const uint32_t n = uint32_t(std::min<uint64_t>(remaining, Capacity(old.units, unit)));
    const uint32_t need = UnitsFor(n, unit);
    if (!writer.Write(uint64_t(offset) + kPackBlockHeadSize, placed(), n)) return false;
    remaining -= n;
    if (remaining == 0) {
      // The head is rewritten only when it differs, with next 0 since this block now ends the
      // chain. An empty write keeps the first block, used 0, with UnitsFor(0, unit) units.
      if (old.units != need || old.next != 0 || old.used != n) {
        if (!writer.WriteBlockHead(offset, {kPackHeadTag, need, 0, n})) return false;
      }
      // Units beyond need split off at offset + need * unit and go to the free list front.
      if (old.units > need && !PushFree(writer, head, offset + need * unit, old.units - need)) return false;
      // Blocks after the last one used are freed in chain order, so the old chain's last block
      // ends up at the front of the free list.
      for (size_t j = i + 1; j < chain.size(); ++j)
        if (!PushFree(writer, head, chain[j].offset, chain[j].head.units)) return false;
      return finish();
    }
    // next stays old.next, the following chain block the loop moves into; on the old chain's last
    // block it is 0 until a later stage links it.
    if (old.units != need || old.used != n) {
      if (!writer.WriteBlockHead(offset, {kPackHeadTag, need, old.next, n})) return false;
    }
    prev = offset;
  }

  // 2. Free blocks, in free-list order; only the last one taken is split.
  // A block taken gets the head tag, so a free list that loops back ends
  // at the tag check.
  if (remaining > 0 && head.freeUnits != 0) {
    bool linked = false;
    for (uint32_t offset = head.freeHead; offset != 0;) {
      PackFreeHead block;
      if (!writer.ReadFreeHead(offset, &block)) return false;
      PACK_FAIL_IF(block.tag != kPackFreeTag || PackBlockSpan(head, offset, block.units) == 0, errors,
                   PackMessage::FREE_HEAD_TAG);
      // Only the first free block taken needs a link from the chain so far, or becomes firstBlock
      // when no block is placed yet; each later one is reached through the next field it keeps
      // from the free list.
      if (!linked) {
        if (prev == 0) {
          fixed.firstBlock = offset;
        } else if (!writer.WriteLink(prev, offset)) {
          return false;
        }
        linked = true;
        prev = 0;
      }
      const uint32_t n = uint32_t(std::min<uint64_t>(remaining, Capacity(block.units, unit)));
      const uint32_t need = UnitsFor(n, unit);
      // freeUnits drops by need only, so a split block's surplus stays counted as free.
      head.freeUnits -= need;
      if (!writer.Write(uint64_t(offset) + kPackBlockHeadSize, placed(), n)) return false;
      remaining -= n;
      if (remaining == 0) {
        if (!writer.WriteBlockHead(offset, {kPackHeadTag, need, 0, n})) return false;
        // An exact fit drops the block from the list; otherwise the rest becomes a free block at
        // offset + need * unit, taking the block's place at the list front.
        if (block.units == need) {
          head.freeHead = block.next;
        } else {
          const uint32_t surplus = offset + need * unit;
          if (!writer.WriteFreeHead(surplus, {kPackFreeTag, block.units - need, block.next})) return false;
          head.freeHead = surplus;
        }
        return finish();
      }
      // Taken whole, tagged as a chain block and still pointing at the next free block, which the
      // loop takes next; the list front moves past it.
      if (!writer.WriteBlockHead(offset, {kPackHeadTag, block.units, block.next, n})) return false;
      prev = offset;
      head.freeHead = block.next;
      offset = block.next;
    }
  }

  // 3. A new block at the end of the block area.
  if (remaining > 0) {
    const uint32_t need = UnitsFor(remaining, unit);
    // An empty block area (dataEnd 0) starts right after the pack head.
    const uint32_t offset = head.dataEnd != 0 ? head.dataEnd : kPackHeadSize;
    const uint64_t end = uint64_t(offset) + uint64_t(need) * unit;
    // Offsets are 32-bit, so the new block must end at or below UINT32_MAX.
    PACK_FAIL_IF(end > UINT32_MAX, errors, PackMessage::WRITE_FILE);
    if (!writer.WriteBlockHead(offset, {kPackHeadTag, need, 0, remaining})) return false;
    if (!writer.Write(uint64_t(offset) + kPackBlockHeadSize, placed(), remaining)) return false;
    // Pads the last unit with zeros so the block covers whole units: unit 512, 100 bytes and a
    // head of H give one unit and 412 - H zero bytes.
    if (!writer.WriteZeros(uint64_t(offset) + kPackBlockHeadSize + remaining,
                           uint64_t(need) * unit - kPackBlockHeadSize - remaining))
      return false;
    // With no block placed yet this block is the whole chain; otherwise the previous block, whose
    // next is 0 here, is linked to it.
    if (prev == 0) {
      fixed.firstBlock = offset;
    } else if (!writer.WriteLink(prev, offset)) {
      return false;
    }
    // The block sits at the old dataEnd, where PackReadFdt reads the table, so the table has to be
    // stored again at the new dataEnd before it can be read back.
    head.dataEnd = uint32_t(end);
  }
  return finish();
}

bool PackFreeChain(PackStorage& storage, PackHead& head, uint32_t firstBlock, const PackErrorSink& errors) {
  std::vector<ChainBlock> chain;
  const WalkMessages walk{PackMessage::FREE_READ, PackMessage::FREE_HEAD_TAG_INVALID,
                          PackMessage::FREE_HEAD_TAG_INVALID};
  // reused_bytes 0 only picks a message, and both are the same here; an empty chain frees nothing
  // and succeeds.
  if (!WalkChain(storage, head, firstBlock, 0, walk, errors, &chain)) return false;
  BlockWriter writer(storage, errors);
  // Chain order leaves the chain's last block at the free list front; each block's first bytes
  // become a free head and the rest keeps its content.
  for (const ChainBlock& block : chain)
    if (!PushFree(writer, head, block.offset, block.head.units)) return false;
  return true;
}

}  // namespace korvo::vfs
