/* c_headers_test.c -- the public KDR and session headers as a C host sees
 * them: every one of them compiles as C (the list is generated from the
 * include folders, so a new header is checked without being named here),
 * and a few calls across the C linkage give the answers C++ callers get. */
#include <stdio.h>
#include <string.h>

#include "c_headers_all.h"

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_headers_test: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* The records keep their layouts in C. */
  check(sizeof(kdr_metalib) == KDR_HEADER_SIZE, "kdr_metalib is the 164-byte header");
  check(sizeof(kdr_meta) == KDR_META_HEAD_SIZE, "kdr_meta is the meta head");
  check(sizeof(kdr_entry) == KDR_ENTRY_SIZE, "kdr_entry is the entry record");
  check(sizeof(kdr_date_t) == 4 && sizeof(kdr_time_t) == 4 && sizeof(kdr_datetime_t) == 8, "value layouts");
  check(sizeof(tvxapi_aes_schedule) == 4 * TVXAPI_AES_SCHEDULE_WORDS, "AES schedule words");

  /* KDR: error texts, type classes, the built-in image and its head. */
  check(KDR_ERR_BAD_ARG < 0 && strcmp(kdr_error_string_utf8(KDR_ERR_BAD_ARG), kdr_error_string_utf8(KDR_OK)) != 0,
        "error codes and texts");
  check(kdr_type_is_string(KDR_TYPE_WSTRING) && kdr_type_is_composite(KDR_TYPE_UNION) &&
            kdr_type_is_integer_scalar(KDR_TYPE_UINT) && !kdr_type_is_integer_scalar(KDR_TYPE_BIGINT),
        "type classes");
  const kdr_metalib* lib = tvxapi_get_meta();
  check(strcmp(kdr_metalib_name(lib), "tvxapi") == 0, "built-in metalib");
  const kdr_meta* head = tvxapi_head_meta();
  check(head != NULL && head == kdr_get_meta_by_name(lib, "TPDUHead"), "head meta");

  /* The head packed three ways: the walk, the plan and the generated code agree. */
  uint8_t host[278] = {85, 11, 0};
  uint8_t by_walk[512], by_plan[512], by_code[512];
  kdr_buffer h1 = {host, sizeof host}, n1 = {by_walk, sizeof by_walk};
  kdr_buffer h2 = {host, sizeof host}, n2 = {by_plan, sizeof by_plan};
  kdr_buffer h3 = {host, sizeof host}, n3 = {by_code, sizeof by_code};
  check(kdr_hton(head, &n1, &h1, 11) == KDR_OK, "walk packs the head");
  check(kdr_plan_hton(tvxapi_head_plan(), &n2, &h2) == KDR_OK, "plan packs the head");
  check(tvxapi_head_hton(&n3, &h3) == KDR_OK, "generated code packs the head");
  check(n1.len == n2.len && n1.len == n3.len && memcmp(by_walk, by_plan, (size_t)n1.len) == 0 &&
            memcmp(by_walk, by_code, (size_t)n1.len) == 0,
        "the three packings agree");

  /* Session: digest, ciphers. */
  uint8_t digest[TVXAPI_MD5_DIGEST_LEN];
  char text[TVXAPI_MD5_TEXT_LEN];
  tvxapi_md5_buffer(digest, "abc", 3);
  tvxapi_md5_to_text(digest, text);
  check(strcmp(text, "900150983cd24fb0d6963f7d28e17f72") == 0, "MD5 of abc");
  check(tvxapi_md5_self_test(), "MD5 self-test");

  const uint8_t key[TVX_KEY_LEN] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t plain[5] = {'h', 'e', 'l', 'l', 'o'};
  uint8_t cipher[5 + TVXAPI_AES_MAX_OVERHEAD], back[5];
  int32_t cipher_len = 0, back_len = (int32_t)sizeof back;
  tvxapi_aes_key ctx;
  check(tvxapi_aes_set_key(&ctx, key) == TVXAPI_AES_OK, "AES key");
  check(tvxapi_aes_encipher(plain, 5, &ctx, cipher, &cipher_len) == TVXAPI_AES_OK &&
            cipher_len == tvxapi_aes_framing_length(5),
        "AES framing encipher");
  check(tvxapi_aes_decipher(cipher, cipher_len, &ctx, back, &back_len) == TVXAPI_AES_OK && back_len == 5 &&
            memcmp(back, plain, 5) == 0,
        "AES framing round trip");

  uint8_t tea[5 + TVXAPI_TEAVX_MAX_OVERHEAD], tea_back[5];
  int32_t tea_len = 0, tea_back_len = (int32_t)sizeof tea_back;
  tvxapi_teavx_encipher(plain, 5, key, tea, &tea_len);
  check(tea_len == tvxapi_teavx_length(5) &&
            tvxapi_teavx_decipher(tea, tea_len, key, tea_back, &tea_back_len) && tea_back_len == 5 &&
            memcmp(tea_back, plain, 5) == 0,
        "TEA-VX round trip");

  if (failures == 0) printf("c_headers_test: every public KDR and session header compiles and links as C\n");
  return failures == 0 ? 0 : 1;
}
