/* base64_codec.h -- the plain Base64 codec under the Base64 component: Base64
 * text of bytes (RFC 4648 alphabet, "=" padding, no line breaks). */
#ifndef KORVO_UTIL_BASE64_CODEC_H
#define KORVO_UTIL_BASE64_CODEC_H

#include <stddef.h>
#include <stdint.h>

/* Results of the codec: name, value, text. */
#define KORVO_BASE64_RESULTS(X)                                      \
  X(BASE64_OK, 0, "ok")                                              \
  X(BASE64_BAD_ARGUMENT, 1, "missing buffer, bad length or size 0")  \
  X(BASE64_NO_ROOM, 2, "destination too small")

enum base64_result {
#define KORVO_BASE64_RESULT_ENUM(name, value, text) name = value,
  KORVO_BASE64_RESULTS(KORVO_BASE64_RESULT_ENUM)
#undef KORVO_BASE64_RESULT_ENUM
};

/* The text of a codec result; "unknown Base64 result" for any other value. */
const char* base64_strerror(int result);

/* Room that base64_encode needs for src_len bytes: 4 characters per started
 * group of three, plus the terminator. 0 when src_len is negative. */
uint64_t base64_encoded_size(int32_t src_len);

/* Encodes src_len bytes as zero-terminated Base64 text, three bytes to four
 * characters high bits first, a last group of one byte closed by "==" and of
 * two bytes by "=". BASE64_BAD_ARGUMENT when src or dst is missing, src_len
 * is negative or dst_size is 0; BASE64_NO_ROOM when dst_size is below
 * base64_encoded_size(src_len). On failure nothing is written. */
base64_result base64_encode(const uint8_t* src, int32_t src_len, char* dst, uint32_t dst_size);

/* Decodes text_len characters of Base64 text. Every character outside the
 * alphabet is skipped ("=", blanks and line breaks among them). Each group
 * of four valid characters gives three bytes; a last group of three gives
 * two bytes, of two one byte, of one nothing. Bytes are written in order;
 * when a byte would go past capacity the decoding stops with
 * BASE64_NO_ROOM, the bytes before it staying written. BASE64_BAD_ARGUMENT
 * when text or dst is missing or capacity is below 1. When decoded is
 * given it receives the number of bytes written, on success or not. No
 * terminator is added. */
base64_result base64_decode_n(const char* text, size_t text_len, uint8_t* dst, int32_t capacity,
                              int32_t* decoded);

/* base64_decode_n over a zero-terminated text. */
base64_result base64_decode(const char* text, uint8_t* dst, int32_t capacity, int32_t* decoded);

/* True when text is present and made only of the alphabet, "=" and the
 * blank (the empty text counts): a configuration value that is to be
 * decoded rather than taken as it stands. */
bool base64_is_encoded_text(const char* text);

#endif
