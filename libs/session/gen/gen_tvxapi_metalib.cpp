// gen_tvxapi_metalib: writes the built-in "tvxapi" image as a C++ byte array (src/tvxapi_metalib_data.cpp).
#include <cstdio>
#include <vector>

#include "korvo/kdr/error.h"
#include "korvo/session_gen/tvxapi_description.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_tvxapi_metalib OUTPUT.cpp\n");
    return 2;
  }
  std::vector<uint32_t> words;
  const int rc = korvo_session_gen::build_tvxapi_image(&words);
  if (rc != KDR_OK) {
    std::fprintf(stderr, "gen_tvxapi_metalib: the description does not build: %s\n", kdr_error_string_utf8(rc));
    return 1;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// The built-in metalib \"tvxapi\" as image bytes, written by libs/session/gen/gen_tvxapi_metalib\n"
               "// from tvxapi_description.cpp (target regen_tvxapi_metalib); do not edit.\n"
               "#include \"tvxapi_metalib_data.h\"\n"
               "\n"
               "namespace korvo_session {\n"
               "\n"
               "alignas(4) const uint8_t kTvxapiImage[kTvxapiImageBytes] = {\n");
  for (int32_t i = 0; i < korvo_session_gen::kTvxapiImageSize; ++i) {
    std::fprintf(out, "%s0x%02x,%s", i % 16 == 0 ? "    " : "", bytes[i],
                 i % 16 == 15 || i + 1 == korvo_session_gen::kTvxapiImageSize ? "\n" : " ");
  }
  std::fprintf(out, "};\n\n}  // namespace korvo_session\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
