// tvxapi_head_hton / tvxapi_head_ntoh: the plan of "TPDUHead" at version 11 as C++, written by
// libs/session/gen/gen_tvxapi_head_codec (target regen_tvxapi_head_codec); do not edit.
#include "korvo/session/tvxapi_head_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "korvo/base/byte_order.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/int_field.h"
#include "korvo/kdr/net.h"

namespace tvxapi_head_steps {

// The steps alone: false when the walk must give the result.
inline bool try_hton(uint8_t* const n, const int64_t nl, uint8_t* const h, const int64_t hl, int64_t* out_pos,
                     int64_t* out_used) {
  int64_t pos = 0, used = 0;
  // 0: version indicator
  if (2 > hl) return false;
  {
    const int32_t v = kdr_read_host_int(h + 1, 1);
    if (v < 10 || v < 11) return false;
  }
  used = std::max<int64_t>(used, 9);
  used = std::max<int64_t>(used, 9);
  // 1: 9 bytes of mixed numbers at host 0
  if (9 > hl || pos + 9 > nl) return false;
  std::memcpy(n + pos, h, 9);
  korvo::SwapWords<uint32_t>(n + pos + 5, h + 5, 1);
  pos += 9;
  // 2: union on the selector at host 2
  if (3 > hl) return false;
  switch (kdr_read_host_int(h + 2, 1)) {
    case 1: used = std::max<int64_t>(used, 278); goto s3;
    case 2: used = std::max<int64_t>(used, 278); goto s5;
    case 3: used = std::max<int64_t>(used, 278); goto s7;
    case 4: used = std::max<int64_t>(used, 278); goto s18;
    case 5: goto s28;
    case 6: used = std::max<int64_t>(used, 278); goto s20;
    case 7: used = std::max<int64_t>(used, 278); goto s22;
    case 8: used = std::max<int64_t>(used, 278); goto s24;
    case 9: used = std::max<int64_t>(used, 278); goto s26;
    default: goto s28;
  }
s3:
  used = std::max<int64_t>(used, 141);
  // 3: 2 number(s) of 2 byte(s) at host 9, the last one counting the array at host 13
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint16_t>(n + pos, h + 9, 2);
  pos += 4;
  {
    const int32_t c = kdr_read_host_int(h + 11, 2);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 141);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (13 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 13, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s5:
  used = std::max<int64_t>(used, 17);
  // 5: 2 element(s) of 4 byte(s) at host 9
  if (17 > hl || pos + 8 > nl) return false;
  korvo::SwapWords<uint32_t>(n + pos, h + 9, 2);
  pos += 8;
  goto done;
s7:
  used = std::max<int64_t>(used, 278);
  // 7: 2 element(s) of 4 byte(s) at host 9
  if (17 > hl || pos + 8 > nl) return false;
  korvo::SwapWords<uint32_t>(n + pos, h + 9, 2);
  pos += 8;
  // 8: union on the selector at host 13
  if (17 > hl) return false;
  switch (kdr_read_host_int(h + 13, 4)) {
    case 1: used = std::max<int64_t>(used, 278); goto s9;
    case 2: used = std::max<int64_t>(used, 278); goto s12;
    case 3: used = std::max<int64_t>(used, 278); goto s15;
    default: goto s17;
  }
s9:
  used = std::max<int64_t>(used, 215);
  // 9: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(n + pos, h + 17, 5);
  korvo::SwapWords<uint32_t>(n + pos, h + 17, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 150);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 22, static_cast<size_t>(t));
      pos += t;
    }
  }
  used = std::max<int64_t>(used, 151);
  // 10: 1 number(s) of 1 byte(s) at host 150, the last one counting the array at host 151
  if (151 > hl || pos + 1 > nl) return false;
  std::memcpy(n + pos, h + 150, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 150, 1);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 215);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (151 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 151, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s12:
  used = std::max<int64_t>(used, 215);
  // 12: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(n + pos, h + 17, 5);
  korvo::SwapWords<uint32_t>(n + pos, h + 17, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 150);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 22, static_cast<size_t>(t));
      pos += t;
    }
  }
  used = std::max<int64_t>(used, 151);
  // 13: 1 number(s) of 1 byte(s) at host 150, the last one counting the array at host 151
  if (151 > hl || pos + 1 > nl) return false;
  std::memcpy(n + pos, h + 150, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 150, 1);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 215);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (151 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 151, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s15:
  used = std::max<int64_t>(used, 278);
  // 15: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(n + pos, h + 17, 5);
  korvo::SwapWords<uint32_t>(n + pos, h + 17, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 256) return false;
    used = std::max<int64_t>(used, 278);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 22, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s17:
  goto done;
s18:
  used = std::max<int64_t>(used, 77);
  // 18: 1 number(s) of 4 byte(s) at host 9, the last one counting the array at host 13
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint32_t>(n + pos, h + 9, 1);
  pos += 4;
  {
    const int32_t c = kdr_read_host_int(h + 9, 4);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 77);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (13 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 13, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s20:
  used = std::max<int64_t>(used, 89);
  // 20: 4 number(s) of 4 byte(s) at host 9, the last one counting the array at host 25
  if (25 > hl || pos + 16 > nl) return false;
  korvo::SwapWords<uint32_t>(n + pos, h + 9, 4);
  pos += 16;
  {
    const int32_t c = kdr_read_host_int(h + 21, 4);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 89);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (25 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 25, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s22:
  used = std::max<int64_t>(used, 13);
  // 22: 1 element(s) of 4 byte(s) at host 9
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint32_t>(n + pos, h + 9, 1);
  pos += 4;
  goto done;
s24:
  used = std::max<int64_t>(used, 138);
  // 24: 1 number(s) of 1 byte(s) at host 9, the last one counting the array at host 10
  if (10 > hl || pos + 1 > nl) return false;
  std::memcpy(n + pos, h + 9, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 9, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 138);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (10 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 10, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s26:
  used = std::max<int64_t>(used, 138);
  // 26: 1 number(s) of 1 byte(s) at host 9, the last one counting the array at host 10
  if (10 > hl || pos + 1 > nl) return false;
  std::memcpy(n + pos, h + 9, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 9, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 138);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (10 + t > hl || pos + t > nl) return false;
      std::memcpy(n + pos, h + 10, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s28:
  goto done;
done:
  if (4 > nl) return false;
  if (pos >> 8 != 0) return false;
  korvo::WriteBe(n + 3, 1, static_cast<uint64_t>(pos));
  *out_pos = pos;
  *out_used = used;
  return true;
}

// The steps alone: false when the walk must give the result.
inline bool try_ntoh(uint8_t* const n, const int64_t nl, uint8_t* const h, const int64_t hl, int64_t* out_pos,
                     int64_t* out_used) {
  int64_t pos = 0, used = 0;
  // 0: version indicator
  if (pos + 2 <= nl && kdr_net_int(korvo::ReadBe(n + pos + 1, 1), 1) < 11) return false;
  used = std::max<int64_t>(used, 9);
  used = std::max<int64_t>(used, 9);
  // 1: 9 bytes of mixed numbers at host 0
  if (9 > hl || pos + 9 > nl) return false;
  std::memcpy(h, n + pos, 9);
  korvo::SwapWords<uint32_t>(h + 5, n + pos + 5, 1);
  pos += 9;
  // 2: union on the selector at host 2
  if (3 > hl) return false;
  switch (kdr_read_host_int(h + 2, 1)) {
    case 1: used = std::max<int64_t>(used, 278); goto s3;
    case 2: used = std::max<int64_t>(used, 278); goto s5;
    case 3: used = std::max<int64_t>(used, 278); goto s7;
    case 4: used = std::max<int64_t>(used, 278); goto s18;
    case 5: goto s28;
    case 6: used = std::max<int64_t>(used, 278); goto s20;
    case 7: used = std::max<int64_t>(used, 278); goto s22;
    case 8: used = std::max<int64_t>(used, 278); goto s24;
    case 9: used = std::max<int64_t>(used, 278); goto s26;
    default: goto s28;
  }
s3:
  used = std::max<int64_t>(used, 141);
  // 3: 2 number(s) of 2 byte(s) at host 9, the last one counting the array at host 13
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint16_t>(h + 9, n + pos, 2);
  pos += 4;
  {
    const int32_t c = kdr_read_host_int(h + 11, 2);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 141);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (13 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 13, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s5:
  used = std::max<int64_t>(used, 17);
  // 5: 2 element(s) of 4 byte(s) at host 9
  if (17 > hl || pos + 8 > nl) return false;
  korvo::SwapWords<uint32_t>(h + 9, n + pos, 2);
  pos += 8;
  goto done;
s7:
  used = std::max<int64_t>(used, 278);
  // 7: 2 element(s) of 4 byte(s) at host 9
  if (17 > hl || pos + 8 > nl) return false;
  korvo::SwapWords<uint32_t>(h + 9, n + pos, 2);
  pos += 8;
  // 8: union on the selector at host 13
  if (17 > hl) return false;
  switch (kdr_read_host_int(h + 13, 4)) {
    case 1: used = std::max<int64_t>(used, 278); goto s9;
    case 2: used = std::max<int64_t>(used, 278); goto s12;
    case 3: used = std::max<int64_t>(used, 278); goto s15;
    default: goto s17;
  }
s9:
  used = std::max<int64_t>(used, 215);
  // 9: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(h + 17, n + pos, 5);
  korvo::SwapWords<uint32_t>(h + 17, n + pos, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 150);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 22, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  used = std::max<int64_t>(used, 151);
  // 10: 1 number(s) of 1 byte(s) at host 150, the last one counting the array at host 151
  if (151 > hl || pos + 1 > nl) return false;
  std::memcpy(h + 150, n + pos, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 150, 1);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 215);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (151 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 151, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s12:
  used = std::max<int64_t>(used, 215);
  // 12: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(h + 17, n + pos, 5);
  korvo::SwapWords<uint32_t>(h + 17, n + pos, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 150);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 22, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  used = std::max<int64_t>(used, 151);
  // 13: 1 number(s) of 1 byte(s) at host 150, the last one counting the array at host 151
  if (151 > hl || pos + 1 > nl) return false;
  std::memcpy(h + 150, n + pos, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 150, 1);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 215);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (151 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 151, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s15:
  used = std::max<int64_t>(used, 278);
  // 15: 5 bytes of mixed numbers at host 17
  if (22 > hl || pos + 5 > nl) return false;
  std::memcpy(h + 17, n + pos, 5);
  korvo::SwapWords<uint32_t>(h + 17, n + pos, 1);
  pos += 5;
  // the last one counting the array at host 22
  {
    const int32_t c = kdr_read_host_int(h + 21, 1);
    if (c > 256) return false;
    used = std::max<int64_t>(used, 278);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (22 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 22, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s17:
  goto done;
s18:
  used = std::max<int64_t>(used, 77);
  // 18: 1 number(s) of 4 byte(s) at host 9, the last one counting the array at host 13
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint32_t>(h + 9, n + pos, 1);
  pos += 4;
  {
    const int32_t c = kdr_read_host_int(h + 9, 4);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 77);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (13 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 13, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s20:
  used = std::max<int64_t>(used, 89);
  // 20: 4 number(s) of 4 byte(s) at host 9, the last one counting the array at host 25
  if (25 > hl || pos + 16 > nl) return false;
  korvo::SwapWords<uint32_t>(h + 9, n + pos, 4);
  pos += 16;
  {
    const int32_t c = kdr_read_host_int(h + 21, 4);
    if (c > 64) return false;
    used = std::max<int64_t>(used, 89);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (25 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 25, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s22:
  used = std::max<int64_t>(used, 13);
  // 22: 1 element(s) of 4 byte(s) at host 9
  if (13 > hl || pos + 4 > nl) return false;
  korvo::SwapWords<uint32_t>(h + 9, n + pos, 1);
  pos += 4;
  goto done;
s24:
  used = std::max<int64_t>(used, 138);
  // 24: 1 number(s) of 1 byte(s) at host 9, the last one counting the array at host 10
  if (10 > hl || pos + 1 > nl) return false;
  std::memcpy(h + 9, n + pos, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 9, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 138);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (10 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 10, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s26:
  used = std::max<int64_t>(used, 138);
  // 26: 1 number(s) of 1 byte(s) at host 9, the last one counting the array at host 10
  if (10 > hl || pos + 1 > nl) return false;
  std::memcpy(h + 9, n + pos, 1);
  pos += 1;
  {
    const int32_t c = kdr_read_host_int(h + 9, 1);
    if (c > 128) return false;
    used = std::max<int64_t>(used, 138);
    if (c > 0) {
      const int64_t t = int64_t{c} * 1;
      if (10 + t > hl || pos + t > nl) return false;
      std::memcpy(h + 10, n + pos, static_cast<size_t>(t));
      pos += t;
    }
  }
  goto done;
s28:
  goto done;
done:
  if (4 > nl) return false;
  {
    const uint64_t v = korvo::ReadBe(n + 3, 1);
    if (v > static_cast<uint64_t>(nl) || static_cast<int64_t>(v) < pos) return false;
    pos = static_cast<int64_t>(v);
  }
  *out_pos = pos;
  *out_used = used;
  return true;
}

}  // namespace tvxapi_head_steps

int tvxapi_head_hton(kdr_buffer* net, kdr_buffer* host) {
  int64_t pos, used;
  if (net && host && net->ptr && host->ptr && net->len >= 1 && host->len >= 1 &&
      tvxapi_head_steps::try_hton(net->ptr, net->len, host->ptr, host->len, &pos, &used)) {
    net->len = static_cast<int32_t>(pos);
    host->len = static_cast<int32_t>(std::min<int64_t>(used, host->len));
    return KDR_OK;
  }
  return kdr_hton(tvxapi_head_meta(), net, host, 11);
}

int tvxapi_head_ntoh(kdr_buffer* host, kdr_buffer* net) {
  int64_t pos, used;
  if (net && host && net->ptr && host->ptr && net->len >= 1 && host->len >= 1 &&
      tvxapi_head_steps::try_ntoh(net->ptr, net->len, host->ptr, host->len, &pos, &used)) {
    net->len = static_cast<int32_t>(pos);
    host->len = static_cast<int32_t>(std::min<int64_t>(used, host->len));
    return KDR_OK;
  }
  return kdr_ntoh(tvxapi_head_meta(), host, net, 11);
}
