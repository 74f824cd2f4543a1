// gen_tvxapi_head_codec: writes the head's conversion plan as C++ (src/tvxapi_head_codec.cpp).
#include <cstdio>
#include <string>

#include "korvo/kdr/error.h"
#include "korvo/session_gen/tvxapi_head_codec_source.h"

// Builds the source text first and opens the output only on success, so a failed build never
// creates or truncates the file. Exit code 2 means a usage error, and 1 means any other failure.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_tvxapi_head_codec OUTPUT.cpp\n");
    return 2;
  }
  std::string text;
  const int rc = korvo_session_gen::tvxapi_head_codec_source(&text);
  if (rc != KDR_OK) {
    std::fprintf(stderr, "gen_tvxapi_head_codec: the head's plan cannot be written: %s\n", kdr_error_string_utf8(rc));
    return 1;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // The close is checked as well as the write, because buffered data may only fail to reach the
  // file when it is flushed on close.
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
