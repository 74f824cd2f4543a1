// base64.h -- IBase64, the Base64 codec component (7): standard alphabet,
// "=" padding, no line breaks.
#ifndef KORVO_BASE64_H
#define KORVO_BASE64_H

#include "korvo/component.h"

namespace korvo {

enum : uint32_t { kComponentIdBase64 = 7 };

class IBase64 : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdBase64;

  // Slot 8: writes src_len bytes as zero-terminated Base64 text. The text
  // needs 4 * ceil(src_len / 3) characters plus the terminator. 1 on
  // success (src_len 0 gives the empty text). 0 when src or dst is null,
  // src_len is negative or dst_size is 0; 0 with an error line, nothing
  // written, when dst_size is too small.
  virtual int32_t KORVO_CALL Encode(const void* src, int32_t src_len, char* dst, uint32_t dst_size) = 0;

  // Slot 9: decodes zero-terminated text, skipping every character outside
  // the alphabet ("=", blanks and line breaks among them). Four characters
  // give three bytes; a last group of three gives two, of two one, of one
  // nothing. 1 when every byte fitted in capacity; 0 when src or dst is
  // null, capacity is below 1, or a byte would not fit (the bytes before it
  // stay written). Adds no terminator and does not report the length: a
  // caller that needs it counts the alphabet characters of the text.
  virtual int32_t KORVO_CALL Decode(const char* src, void* dst, int32_t capacity) = 0;

  // Slot 10: decodes a configuration value that may or may not be Base64.
  // Text made only of the alphabet, "=" and blanks (the empty text too) is
  // decoded and read as text up to its first zero byte; that text goes to
  // dst when shorter than size: 1. Any other text is copied to dst as it
  // stands when it fits: 0. dst is emptied first whenever it can be; 0 when
  // the decoded text does not fit, dst is null or size is below 1.
  virtual int32_t KORVO_CALL DecodeString(const char* src, char* dst, int32_t size) = 0;

 protected:
  ~IBase64() = default;
};

}  // namespace korvo

#endif
