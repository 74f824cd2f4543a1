// fdt_codec.h -- the filter that the FDT's compressed form passes each record through.
#ifndef KORVO_PACK_FDT_CODEC_H
#define KORVO_PACK_FDT_CODEC_H

#include <stdint.h>

namespace korvo::vfs {

// The save and load steps of the filter registered under "?fdt". The pack
// format does not care what the filter does, only that Decode undoes
// Encode; the component layer backs this with its zlib filter.
class PackFdtCodec {
 public:
  virtual ~PackFdtCodec() = default;

  // The largest number of bytes Encode can produce for size input bytes.
  virtual uint32_t EncodeBound(uint32_t size) const = 0;
  // Encodes size bytes at src into dst (capacity bytes of room); true with
  // *produced set on success.
  virtual bool Encode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity,
                      uint32_t* produced) const = 0;
  // Decodes size bytes at src into dst; fails rather than write past
  // capacity. True with *produced set on success.
  virtual bool Decode(const uint8_t* src, uint32_t size, uint8_t* dst, uint32_t capacity,
                      uint32_t* produced) const = 0;
};

}  // namespace korvo::vfs

#endif
