// IPv4 address values: dotted text to network-order numbers and back.
#include <cstdio>
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/values.h"

int kdr_str_to_ip(kdr_ip_t* out, const char* text) {
  KDR_FAIL_IF(!out || !text, KDR_ERR_BAD_ARG);
  uint8_t bytes[4];
  const char* s = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *s++ != '.') return KDR_ERR_BAD_IP;
    int v = 0, digits = 0;
    for (; *s >= '0' && *s <= '9' && digits < 4; ++s, ++digits) v = v * 10 + (*s - '0');
    KDR_FAIL_IF(digits == 0 || digits > 3 || v > 255, KDR_ERR_BAD_IP);
    bytes[part] = static_cast<uint8_t>(v);
  }
  KDR_FAIL_IF(*s != '\0', KDR_ERR_BAD_IP);
  kdr_ip_t ip;
  std::memcpy(&ip, bytes, 4);  // network order: the first part is the first byte
  // All ones doubles as the "no address" value of the platform's converter.
  KDR_FAIL_IF(ip == 0xFFFFFFFFu, KDR_ERR_BAD_IP);
  *out = ip;
  return KDR_OK;
}

const char* kdr_ip_to_str(kdr_ip_t address) {
  static char buf[16];
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

int kdr_set_ip(kdr_ip_t* out, kdr_ip_t value) {
  KDR_FAIL_IF(!out, KDR_ERR_BAD_ARG);
  *out = value;
  return KDR_OK;
}
