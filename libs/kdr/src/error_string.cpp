// kdr_error_string: the message table, kept UTF-8 in the source and handed out as GBK.
#include <array>
#include <string>

#include "gbk_codec.h"
#include "korvo/kdr/error.h"

namespace {

constexpr const char* kUnknownUtf8 = "未知错误";

constexpr int kTextCount = KDR_ERROR_COUNT + KDR_ERROR_EXTRA_COUNT;

// The shared table, then this library's own codes.
constexpr std::array<const char*, kTextCount> kUtf8Texts = {
#define KDR_ERROR_TEXT(n, name, text) text,
    KDR_ERROR_LIST(KDR_ERROR_TEXT) KDR_ERROR_EXTRA_LIST(KDR_ERROR_TEXT)
#undef KDR_ERROR_TEXT
};

constexpr std::array<int, KDR_ERROR_EXTRA_COUNT> kExtraNumbers = {
#define KDR_ERROR_NUMBER(n, name, text) n,
    KDR_ERROR_EXTRA_LIST(KDR_ERROR_NUMBER)
#undef KDR_ERROR_NUMBER
};

// Text index of a code: 0 for success, n for a code of the shared table,
// past it for this library's own codes, -1 otherwise.
int message_index(int32_t code) {
  if (code >= 0) return 0;
  const int n = static_cast<int>(static_cast<uint32_t>(code) & 0xFFFFu) - 0x400;
  if (n >= 0 && n < KDR_ERROR_COUNT) return n;
  for (int i = 0; i < KDR_ERROR_EXTRA_COUNT; ++i) {
    if (kExtraNumbers[i] == n) return KDR_ERROR_COUNT + i;
  }
  return -1;
}

struct GbkTable {
  std::array<std::string, kTextCount> texts;
  std::string unknown;
  GbkTable() {
    for (int i = 0; i < kTextCount; ++i) {
      if (!kdr_internal::utf8_to_gbk(kUtf8Texts[i], &texts[i])) texts[i] = kUtf8Texts[i];
    }
    if (!kdr_internal::utf8_to_gbk(kUnknownUtf8, &unknown)) unknown = kUnknownUtf8;
  }
};

const GbkTable& gbk_table() {
  static const GbkTable table;  // converted once, thread-safe initialisation
  return table;
}

}  // namespace

const char* kdr_error_string(int32_t code) {
  const int n = message_index(code);
  const GbkTable& t = gbk_table();
  return n < 0 ? t.unknown.c_str() : t.texts[n].c_str();
}

const char* kdr_error_string_utf8(int32_t code) {
  const int n = message_index(code);
  return n < 0 ? kUnknownUtf8 : kUtf8Texts[n];
}
