// Formatted output to a memory buffer or a stream, with the KDR error of a failed write.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace kdr_internal {

class TextSink {
 public:
  enum Kind { kBuffer = 1, kStream = 2 };
  TextSink(char* buf, int32_t size) : kind_(kBuffer), buf_(buf), free_(size) {
    if (size > 0) buf[0] = '\0';
  }
  explicit TextSink(FILE* fp) : kind_(kStream), fp_(fp) {}

  // KDR_OK, KDR_ERR_TEXT_NO_SPACE (buffer full: nothing of this write stays),
  // KDR_ERR_FILE_WRITE (stream) or KDR_ERR_BAD_STREAM.
  int print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int32_t written() const { return written_; }

 private:
  Kind kind_;
  char* buf_ = nullptr;
  int32_t free_ = 0;
  FILE* fp_ = nullptr;
  int32_t written_ = 0;
};

// Wide text (16-bit units, host order) to GBK; false if it cannot be converted.
bool wide16_to_gbk(const uint16_t* text, size_t count, char* out, size_t out_size);

}  // namespace kdr_internal
