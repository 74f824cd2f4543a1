// time.cpp -- local calendar time and the millisecond tick count.
#include "korvo/platform/time.h"

#include <sys/time.h>
#include <time.h>

extern "C" {

// Month runs 1 to 12, weekday 0 is Sunday, and the millisecond is the truncated sub-second part,
// so 999999999 ns gives 999.
void kp_get_local_time(kp_local_time_t* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  struct tm tm;
  localtime_r(&t, &tm);
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->weekday = tm.tm_wday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->millisecond = static_cast<int>(ts.tv_nsec / 1000000);
}

uint32_t kp_tick_count(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncating to 32 bits wraps about every 49.7 days. Differences taken in uint32_t stay right
  // across the wrap.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}
