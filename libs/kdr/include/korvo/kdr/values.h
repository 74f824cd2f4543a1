// values.h -- value types: dates, times, datetimes and IPv4 addresses, with their text forms.
#ifndef KORVO_KDR_VALUES_H
#define KORVO_KDR_VALUES_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Host layouts: 4, 4 and 8 bytes (checked where they are converted).
typedef struct kdr_date_t {
  int16_t year;
  uint8_t month;  // 1..12
  uint8_t day;
} kdr_date_t;
typedef struct kdr_time_t {
  int16_t hour;   // may exceed 23: a duration
  uint8_t minute;
  uint8_t second;
} kdr_time_t;
typedef struct kdr_datetime_t {
  kdr_date_t date;
  kdr_time_t time;
} kdr_datetime_t;
typedef uint32_t kdr_ip_t;  // network byte order
typedef uint16_t kdr_wchar_t;
typedef int64_t kdr_longlong;
typedef uint64_t kdr_ulonglong;

// Text "%Y-%m-%d" to a date: KDR_OK, KDR_ERR_BAD_DATE for a bad text or
// invalid date, KDR_ERR_BAD_ARG.
int kdr_str_to_date(kdr_date_t* out, const char* text);
// Text "%H:%M:%S" to a time (hours -999..999): KDR_OK, KDR_ERR_BAD_TIME,
// KDR_ERR_BAD_ARG.
int kdr_str_to_time(kdr_time_t* out, const char* text);
// Text "%Y-%m-%d %H:%M:%S" to a datetime (hour 0..23): KDR_OK,
// KDR_ERR_BAD_DATETIME, KDR_ERR_BAD_ARG.
int kdr_str_to_datetime(kdr_datetime_t* out, const char* text);
// Seconds since 1970 to a UTC datetime: KDR_OK, KDR_ERR_BAD_DATETIME,
// KDR_ERR_BAD_ARG.
int kdr_utctime_to_datetime(kdr_datetime_t* out, int64_t seconds);

// Texts "%4d-%02d-%02d", "%3d:%02d:%02d", "%4d-%02d-%02d %02d:%02d:%02d" in a
// static buffer of each function (the next call overwrites it); "" for null.
const char* kdr_date_to_str(const kdr_date_t* date);
const char* kdr_time_to_str(const kdr_time_t* time);
const char* kdr_datetime_to_str(const kdr_datetime_t* datetime);

// 1 if a is later, -1 if earlier, 0 if equal; KDR_ERR_BAD_ARG for a null argument.
int kdr_compare_date(const kdr_date_t* a, const kdr_date_t* b);
int kdr_compare_time(const kdr_time_t* a, const kdr_time_t* b);
int kdr_compare_datetime(const kdr_datetime_t* a, const kdr_datetime_t* b);

// Validity by the calendar rules (month 0 and day 0 pass).
bool kdr_is_valid_date(const kdr_date_t* date);
bool kdr_is_valid_time(const kdr_time_t* time);
bool kdr_is_valid_datetime(const kdr_datetime_t* datetime);

// Dotted text to a network-order address: KDR_OK, KDR_ERR_BAD_IP (also for
// 255.255.255.255), KDR_ERR_BAD_ARG.
int kdr_str_to_ip(kdr_ip_t* out, const char* text);
// Dotted text of an address, in a static buffer.
const char* kdr_ip_to_str(kdr_ip_t address);
// Stores the value: KDR_OK or KDR_ERR_BAD_ARG.
int kdr_set_ip(kdr_ip_t* out, kdr_ip_t value);

#ifdef __cplusplus
}
#endif

#endif
