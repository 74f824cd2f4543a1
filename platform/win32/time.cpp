// time.cpp -- local calendar time and the millisecond tick count.
#include <windows.h>

#include "korvo/platform/time.h"

extern "C" {

// Copies each field of the system's local time into out, which is written without a null check.
void kp_get_local_time(kp_local_time_t* out) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  out->year = now.wYear;
  out->month = now.wMonth;
  out->day = now.wDay;
  // Counts from 0, which is Sunday.
  out->weekday = now.wDayOfWeek;
  out->hour = now.wHour;
  out->minute = now.wMinute;
  out->second = now.wSecond;
  out->millisecond = now.wMilliseconds;
}

// Milliseconds since system start; wraps back to 0 after about 49.7 days.
uint32_t kp_tick_count(void) { return GetTickCount(); }

}
