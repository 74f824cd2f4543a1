// base64_codec.cpp -- Base64 encode and lenient decode over caller buffers.
#include "korvo/util/base64_codec.h"

#include <string.h>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kSkip = 0x80;  // decode-table mark of a character outside the alphabet

struct codec_tables {
  // Two characters for each 12-bit value: encoding takes two look-ups per
  // three bytes.
  char pair[4096][2];
  // 6-bit value of each character, or kSkip.
  uint8_t value[256];
  // The value already shifted to its place in a 24-bit group for each of the
  // four positions, or kSkipGroup: one OR tells a clean group.
  uint32_t placed[4][256];
};

constexpr uint32_t kSkipGroup = 0xFF000000u;

constexpr codec_tables make_tables() {
  codec_tables t{};
  for (int v = 0; v < 4096; ++v) {
    t.pair[v][0] = kAlphabet[v >> 6];
    t.pair[v][1] = kAlphabet[v & 63];
  }
  for (int c = 0; c < 256; ++c) t.value[c] = kSkip;
  for (int i = 0; i < 64; ++i) t.value[uint8_t(kAlphabet[i])] = uint8_t(i);
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 4; ++k) t.placed[k][c] = (t.value[c] & kSkip) ? kSkipGroup : uint32_t(t.value[c]) << (18 - 6 * k);
  return t;
}

constexpr codec_tables kTables = make_tables();

#define B64_FAIL_IF(cond, result) \
  do {                            \
    if (cond) return (result);    \
  } while (0)

// Writes the top `n` bytes of the 24-bit group while they fit; false when
// one did not.
inline bool emit_group(uint32_t group, int n, uint8_t* dst, int32_t capacity, int32_t& out) {
  for (int i = 0; i < n; ++i) {
    if (out >= capacity) return false;
    dst[out++] = uint8_t(group >> (16 - 8 * i));
  }
  return true;
}

}  // namespace

const char* base64_strerror(int result) {
  switch (result) {
#define KORVO_BASE64_RESULT_TEXT(name, value, text) \
  case value:                                       \
    return text;
    KORVO_BASE64_RESULTS(KORVO_BASE64_RESULT_TEXT)
#undef KORVO_BASE64_RESULT_TEXT
  }
  return "unknown Base64 result";
}

uint64_t base64_encoded_size(int32_t src_len) {
  if (src_len < 0) return 0;
  return 4 * ((uint64_t(src_len) + 2) / 3) + 1;
}

base64_result base64_encode(const uint8_t* src, int32_t src_len, char* dst, uint32_t dst_size) {
  B64_FAIL_IF(!src || !dst || src_len < 0 || dst_size == 0, BASE64_BAD_ARGUMENT);
  B64_FAIL_IF(uint64_t(dst_size) < base64_encoded_size(src_len), BASE64_NO_ROOM);

  const auto& pair = kTables.pair;
  const uint8_t* p = src;
  const uint8_t* const whole_end = src + (src_len - src_len % 3);
  char* q = dst;
  for (; p != whole_end; p += 3, q += 4) {
    const uint32_t g = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    memcpy(q, pair[g >> 12], 2);
    memcpy(q + 2, pair[g & 0xFFF], 2);
  }
  switch (src_len % 3) {
    case 1: {
      const uint32_t g = uint32_t(p[0]) << 16;
      memcpy(q, pair[g >> 12], 2);
      q[2] = q[3] = '=';
      q += 4;
      break;
    }
    case 2: {
      const uint32_t g = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8);
      memcpy(q, pair[g >> 12], 2);
      q[2] = kAlphabet[(g >> 6) & 63];
      q[3] = '=';
      q += 4;
      break;
    }
  }
  *q = '\0';
  return BASE64_OK;
}

base64_result base64_decode_n(const char* text, size_t text_len, uint8_t* dst, int32_t capacity,
                              int32_t* decoded) {
  B64_FAIL_IF(!text || !dst || capacity < 1, BASE64_BAD_ARGUMENT);

  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* const end = s + text_len;
  const uint8_t* val = kTables.value;
  int32_t out = 0;
  uint32_t group = 0;  // valid characters collected so far, 6 bits each
  int have = 0;        // how many
  base64_result result = BASE64_OK;

  const auto& placed = kTables.placed;
  while (s != end) {
    // Fast path at a group boundary: whole groups of four valid characters,
    // two or one at a time, while their bytes fit. Nothing past the decoded
    // bytes is touched.
    if (have == 0) {
      while (end - s >= 8 && capacity - out >= 6) {
        const uint32_t g1 = placed[0][s[0]] | placed[1][s[1]] | placed[2][s[2]] | placed[3][s[3]];
        const uint32_t g2 = placed[0][s[4]] | placed[1][s[5]] | placed[2][s[6]] | placed[3][s[7]];
        if ((g1 | g2) & kSkipGroup) break;
        const uint8_t bytes[6] = {uint8_t(g1 >> 16), uint8_t(g1 >> 8), uint8_t(g1),
                                  uint8_t(g2 >> 16), uint8_t(g2 >> 8), uint8_t(g2)};
        memcpy(dst + out, bytes, 6);
        out += 6;
        s += 8;
      }
      while (end - s >= 4 && capacity - out >= 3) {
        const uint32_t g = placed[0][s[0]] | placed[1][s[1]] | placed[2][s[2]] | placed[3][s[3]];
        if (g & kSkipGroup) break;
        const uint8_t bytes[3] = {uint8_t(g >> 16), uint8_t(g >> 8), uint8_t(g)};
        memcpy(dst + out, bytes, 3);
        out += 3;
        s += 4;
      }
      if (s == end) break;
    }
    const uint8_t v = val[*s++];
    if (v & kSkip) continue;
    group = (group << 6) | v;
    if (++have == 4) {
      have = 0;
      if (!emit_group(group, 3, dst, capacity, out)) {
        result = BASE64_NO_ROOM;
        break;
      }
      group = 0;
    }
  }
  // A short last group: three characters carry two bytes, two carry one.
  if (result == BASE64_OK && have >= 2) {
    const uint32_t g = group << (6 * (4 - have));
    if (!emit_group(g, have - 1, dst, capacity, out)) result = BASE64_NO_ROOM;
  }
  if (decoded) *decoded = out;
  return result;
}

base64_result base64_decode(const char* text, uint8_t* dst, int32_t capacity, int32_t* decoded) {
  B64_FAIL_IF(!text, BASE64_BAD_ARGUMENT);
  return base64_decode_n(text, strlen(text), dst, capacity, decoded);
}

bool base64_is_encoded_text(const char* text) {
  if (!text) return false;
  for (const uint8_t* s = reinterpret_cast<const uint8_t*>(text); *s; ++s)
    if ((kTables.value[*s] & kSkip) && *s != '=' && *s != ' ') return false;
  return true;
}
