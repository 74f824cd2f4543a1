// Formatted output to a memory buffer or a stream, with the KDR error of a failed write.
#include "text_sink.h"

#include <string>

#include "gbk_codec.h"
#include "korvo/kdr/error.h"

namespace kdr_internal {

int TextSink::print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int rc = KDR_OK;
  if (kind_ == kBuffer) {
    const int n = std::vsnprintf(buf_, static_cast<size_t>(free_), fmt, ap);
    if (n < 0 || n >= free_) {
      if (free_ > 0) buf_[0] = '\0';  // a print that does not fit leaves nothing
      rc = KDR_ERR_TEXT_NO_SPACE;
    } else {
      buf_ += n;
      free_ -= n;
      written_ += n;
    }
  } else if (kind_ == kStream) {
    const int n = std::vfprintf(fp_, fmt, ap);
    if (n < 0) {
      rc = KDR_ERR_FILE_WRITE;
    } else {
      written_ += n;
    }
  } else {
    rc = KDR_ERR_BAD_STREAM;
  }
  va_end(ap);
  return rc;
}

bool wide16_to_gbk(const uint16_t* text, size_t count, char* out, size_t out_size) {
  std::wstring w;
  for (size_t i = 0; i < count; ++i) w.push_back(static_cast<wchar_t>(text[i]));
  std::string gbk;
  if (!wide_to_gbk(w, &gbk) || gbk.size() + 1 > out_size) return false;
  gbk.copy(out, gbk.size());
  out[gbk.size()] = '\0';
  return true;
}

}  // namespace kdr_internal
