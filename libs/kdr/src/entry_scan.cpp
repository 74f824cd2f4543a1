// kdr_entry_scan_value: a value text parsed into one element of an entry's host storage.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fail_if.h"
#include "gbk_codec.h"
#include "image.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/values.h"

using namespace kdr_internal;

namespace {

// Text that starts with a digit, a sign or a dot counts as a number. Anything else, empty text
// included, goes to macro lookup.
bool is_number_text(const char* t) {
  return (t[0] >= '0' && t[0] <= '9') || t[0] == '+' || t[0] == '-' || t[0] == '.';
}

// An integer from a number or the name of a macro (the entry's group first).
int scan_integer(const kdr_metalib* lib, const kdr_entry* e, const char* text, int64_t* out) {
  if (is_number_text(text)) {
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts hex and leading-zero octal: "0x1F" gives 31 and "010" gives 8.
    const long long v = std::strtoll(text, &end, 0);
    // end == text catches text with no digits, such as "-" or "."; ERANGE means the value is
    // beyond long long.
    KDR_FAIL_IF(end == text || errno == ERANGE, KDR_ERR_VALUE_OUT_OF_RANGE);
    *out = v;
    return KDR_OK;
  }
  // The macro is looked up in the entry's own group first; the library-wide kdr_parse_value is the
  // fallback.
  if (const kdr_macro* m = kdr_get_macro_by_name_in_group(lib, e, text)) {
    *out = m->value;
    return KDR_OK;
  }
  int32_t v = 0, idx = 0;
  KDR_FAIL_IF(kdr_parse_value(&v, &idx, lib, text) != KDR_OK, KDR_ERR_NO_MACRO);
  *out = v;
  return KDR_OK;
}

template <typename T>
int store(void* host, int32_t host_len, T v) {
  // Fails when the room is smaller than the value. memcpy lets host have any alignment.
  KDR_FAIL_IF(host_len < static_cast<int32_t>(sizeof v), KDR_ERR_HOST_NO_SPACE);
  std::memcpy(host, &v, sizeof v);
  return KDR_OK;
}

}  // namespace

int kdr_entry_scan_value(const kdr_metalib* lib, const kdr_entry* e, void* host, int32_t host_len, const char* text) {
  KDR_FAIL_IF(!lib || !e || !host || host_len < 1 || !text, KDR_ERR_BAD_ARG);
  switch (e->type_id) {
    case KDR_TYPE_TINYINT: case KDR_TYPE_TINYUINT: case KDR_TYPE_SMALLINT: case KDR_TYPE_SMALLUINT:
    case KDR_TYPE_INT: case KDR_TYPE_UINT: case KDR_TYPE_LONG: case KDR_TYPE_ULONG:
    case KDR_TYPE_BIGINT: case KDR_TYPE_BIGUINT: case KDR_TYPE_MONEY: {
      int64_t v = 0;
      const int rc = scan_integer(lib, e, text, &v);
      if (rc != KDR_OK) return rc;
      // The cast keeps the low bytes, so 300 in a 1-byte unit is stored as 44 and -1 in 2 bytes as
      // 0xFFFF. Any other unit width stores 8 bytes.
      switch (e->host_unit) {
        case 1: return store(host, host_len, static_cast<uint8_t>(v));
        case 2: return store(host, host_len, static_cast<uint16_t>(v));
        case 4: return store(host, host_len, static_cast<uint32_t>(v));
        default: return store(host, host_len, static_cast<uint64_t>(v));
      }
    }
    case KDR_TYPE_FLOAT:
      // No end pointer is checked, so text that strtof cannot read stores 0.
      return store(host, host_len, std::strtof(text, nullptr));
    case KDR_TYPE_DOUBLE:
      return store(host, host_len, std::strtod(text, nullptr));
    case KDR_TYPE_DATE: {
      kdr_date_t d;
      const int rc = kdr_str_to_date(&d, text);
      return rc != KDR_OK ? rc : store(host, host_len, d);
    }
    case KDR_TYPE_TIME: {
      kdr_time_t t;
      const int rc = kdr_str_to_time(&t, text);
      return rc != KDR_OK ? rc : store(host, host_len, t);
    }
    case KDR_TYPE_DATETIME: {
      kdr_datetime_t dt;
      const int rc = kdr_str_to_datetime(&dt, text);
      return rc != KDR_OK ? rc : store(host, host_len, dt);
    }
    case KDR_TYPE_IP: {
      kdr_ip_t ip;
      const int rc = kdr_str_to_ip(&ip, text);
      return rc != KDR_OK ? rc : store(host, host_len, ip);
    }
    case KDR_TYPE_STRING: {
      const size_t n = std::strlen(text) + 1;
      // The limit is custom_unit when positive, otherwise the whole host_len. n counts the
      // terminator, so "abc" needs 4 bytes.
      const int32_t unit = e->custom_unit > 0 ? e->custom_unit : host_len;
      KDR_FAIL_IF(n > static_cast<size_t>(unit), KDR_ERR_STRING_TOO_LONG);
      KDR_FAIL_IF(n > static_cast<size_t>(host_len), KDR_ERR_HOST_NO_SPACE);
      std::memcpy(host, text, n);
      return KDR_OK;
    }
    case KDR_TYPE_WCHAR:
    case KDR_TYPE_WSTRING: {
      std::wstring w;
      KDR_FAIL_IF(!gbk_to_wide(text, &w), KDR_ERR_TO_WIDE_FAILED);
      // Stores the first wide character, or 0 for empty text, as 16 bits.
      if (e->type_id == KDR_TYPE_WCHAR) return store(host, host_len, static_cast<uint16_t>(w.empty() ? 0 : w[0]));
      // Two bytes per character plus a terminator: "ab" needs 6 bytes.
      const int64_t bytes = 2 * (static_cast<int64_t>(w.size()) + 1);
      const int32_t unit = e->custom_unit > 0 ? e->custom_unit : host_len;
      KDR_FAIL_IF(bytes > unit, KDR_ERR_STRING_TOO_LONG);
      KDR_FAIL_IF(bytes > host_len, KDR_ERR_HOST_NO_SPACE);
      auto* out = static_cast<uint8_t*>(host);
      // The pass at i == w.size() writes the zero terminator; each character is narrowed to 16
      // bits in host byte order.
      for (size_t i = 0; i <= w.size(); ++i) {
        const uint16_t c = i < w.size() ? static_cast<uint16_t>(w[i]) : 0;
        std::memcpy(out + 2 * i, &c, 2);
      }
      return KDR_OK;
    }
    default:
      // Any other type id, composite ones included, is rejected.
      return KDR_ERR_BAD_DATA_TYPE;
  }
}
