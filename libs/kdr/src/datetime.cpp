// Date, time and datetime values: parsing, validation, text forms and comparison.
#include <cstdio>
#include <cstring>

#include "fail_if.h"
#include "image.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/text.h"
#include "korvo/kdr/values.h"

// The value types are host data of fixed sizes, converted as 4- and 8-byte units.
static_assert(sizeof(kdr_date_t) == 4 && sizeof(kdr_time_t) == 4 && sizeof(kdr_datetime_t) == 8,
              "value layouts");

namespace {

// Gregorian leap rule: 2024 and 2000 are leap years, 1900 is not. Its one caller narrows the year
// to int only after the ±9999 range check.
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Years run from -9999 to 9999. A month or day of 0 passes without the per-month check, so
// 2023-00-00 and 2023-02-00 are valid while 2023-02-29 is not.
bool valid_date_parts(long year, long month, long day) {
  if (year < -9999 || year > 9999 || month < 0 || month > 12 || day < 0 || day > 31) return false;
  if (month == 0 || day == 0) return true;
  // February is listed at its leap maximum of 29; the next line rejects the 29th in a common year.
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDays[month - 1]) return false;
  return !(month == 2 && day == 29 && !is_leap(static_cast<int>(year)));
}

// Zeroes tm first so that fields the format does not set read as 0; fails when kdr_strptime
// returns null.
bool parse(const char* text, const char* format, kdr_tm* tm) {
  std::memset(tm, 0, sizeof *tm);
  return kdr_strptime(text, format, tm) != nullptr;
}

// Yields -1, 0 or 1 by comparing rather than subtracting, so a large long difference cannot
// overflow the int result.
int compare(long a, long b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

bool kdr_is_valid_date(const kdr_date_t* d) { return d && valid_date_parts(d->year, d->month, d->day); }

// A time may carry an hour from -999 to 999, unlike the 0 to 23 of a datetime; minute and second
// must not exceed 59.
bool kdr_is_valid_time(const kdr_time_t* t) {
  return t && t->hour >= -999 && t->hour <= 999 && t->minute <= 59 && t->second <= 59;
}

bool kdr_is_valid_datetime(const kdr_datetime_t* dt) {
  // A negative hour is no time of day.
  return dt && kdr_is_valid_date(&dt->date) && dt->time.hour >= 0 && dt->time.hour <= 23 &&
         dt->time.minute <= 59 && dt->time.second <= 59;
}

// The parsed fields are offsets: tm_year 123, tm_mon 0 and tm_mday 5 give 2023-01-05. Parse and
// calendar failures both return KDR_ERR_BAD_DATE, and out is written only after both checks pass.
int kdr_str_to_date(kdr_date_t* out, const char* text) {
  KDR_FAIL_IF(!out || !text, KDR_ERR_BAD_ARG);
  kdr_tm tm;
  KDR_FAIL_IF(!parse(text, "%Y-%m-%d", &tm), KDR_ERR_BAD_DATE);
  const long year = 1900L + tm.tm_year, month = tm.tm_mon + 1L, day = tm.tm_mday;
  KDR_FAIL_IF(!valid_date_parts(year, month, day), KDR_ERR_BAD_DATE);
  // Narrowing happens only after validation, so the year fits int16_t and the month and day fit
  // uint8_t.
  out->year = static_cast<int16_t>(year);
  out->month = static_cast<uint8_t>(month);
  out->day = static_cast<uint8_t>(day);
  return KDR_OK;
}

// The hour bound matches kdr_is_valid_time, so "120:30:00" is accepted here but rejected by
// kdr_str_to_datetime.
int kdr_str_to_time(kdr_time_t* out, const char* text) {
  KDR_FAIL_IF(!out || !text, KDR_ERR_BAD_ARG);
  kdr_tm tm;
  KDR_FAIL_IF(!parse(text, "%H:%M:%S", &tm), KDR_ERR_BAD_TIME);
  KDR_FAIL_IF(tm.tm_hour < -999 || tm.tm_hour > 999 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 ||
                  tm.tm_sec > 59,
              KDR_ERR_BAD_TIME);
  out->hour = static_cast<int16_t>(tm.tm_hour);
  out->minute = static_cast<uint8_t>(tm.tm_min);
  out->second = static_cast<uint8_t>(tm.tm_sec);
  return KDR_OK;
}

// Applies the same date check as kdr_str_to_date but limits the hour to 0..23. Every failure maps
// to KDR_ERR_BAD_DATETIME.
int kdr_str_to_datetime(kdr_datetime_t* out, const char* text) {
  KDR_FAIL_IF(!out || !text, KDR_ERR_BAD_ARG);
  kdr_tm tm;
  KDR_FAIL_IF(!parse(text, "%Y-%m-%d %H:%M:%S", &tm), KDR_ERR_BAD_DATETIME);
  const long year = 1900L + tm.tm_year, month = tm.tm_mon + 1L, day = tm.tm_mday;
  KDR_FAIL_IF(!valid_date_parts(year, month, day), KDR_ERR_BAD_DATETIME);
  KDR_FAIL_IF(tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 ||
                  tm.tm_sec > 59,
              KDR_ERR_BAD_DATETIME);
  out->date = {static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
  out->time = {static_cast<int16_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min), static_cast<uint8_t>(tm.tm_sec)};
  return KDR_OK;
}

int kdr_utctime_to_datetime(kdr_datetime_t* out, int64_t seconds) {
  KDR_FAIL_IF(!out, KDR_ERR_BAD_ARG);
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  int64_t days = seconds / 86400;
  // Integer division truncates toward zero, so a negative input leaves a negative remainder.
  // Stepping one day back keeps rem within 0..86399. For example, -1 becomes day -1 with rem
  // 86399, which is 1969-12-31 23:59:59.
  int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // This coarse bound keeps the year small enough for the casts to long below; valid_date_parts
  // then applies the exact ±9999 limit.
  KDR_FAIL_IF(days > 4000000 || days < -4500000, KDR_ERR_BAD_DATETIME);
  const int64_t z = days + 719468;
  // 146097 is the number of days in 400 Gregorian years. Subtracting 146096 for negative z makes
  // the division round down instead of toward zero.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // yoe is the year within the era (0..399); the three corrections remove the leap days counted
  // before doe.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0 to February as 11, so the leap day falls at the end of each
  // counted year.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year. For days
  // 0 the steps give z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month 1 and year
  // 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  KDR_FAIL_IF(!valid_date_parts(static_cast<long>(year), static_cast<long>(month), static_cast<long>(day)),
              KDR_ERR_BAD_DATETIME);
  out->date = {static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
  // rem lies in 0..86399, so the hour is always 0..23.
  out->time = {static_cast<int16_t>(rem / 3600), static_cast<uint8_t>(rem % 3600 / 60), static_cast<uint8_t>(rem % 60)};
  return KDR_OK;
}

// Returns a static buffer that the next call overwrites; a null pointer gives an empty literal
// instead. %4d pads with spaces, so year 5 prints as "   5-03-07".
const char* kdr_date_to_str(const kdr_date_t* d) {
  static char buf[32];
  if (!d) return "";
  std::snprintf(buf, sizeof buf, "%4d-%02d-%02d", d->year, d->month, d->day);
  return buf;
}

// %3d pads the hour with spaces: -5 prints as " -5:00:00" and 120 as "120:00:00".
const char* kdr_time_to_str(const kdr_time_t* t) {
  static char buf[32];
  if (!t) return "";
  std::snprintf(buf, sizeof buf, "%3d:%02d:%02d", t->hour, t->minute, t->second);
  return buf;
}

// Uses its own buffer, separate from the date and time ones; the longest output, "-9999-12-31
// 23:59:59", fits in 32 bytes.
const char* kdr_datetime_to_str(const kdr_datetime_t* dt) {
  static char buf[32];
  if (!dt) return "";
  std::snprintf(buf, sizeof buf, "%4d-%02d-%02d %02d:%02d:%02d", dt->date.year, dt->date.month, dt->date.day,
                dt->time.hour, dt->time.minute, dt->time.second);
  return buf;
}

// Returns the first nonzero result of year, then month, then day. A zero month sorts before
// January, so 2023-00-00 < 2023-01-01.
int kdr_compare_date(const kdr_date_t* a, const kdr_date_t* b) {
  KDR_FAIL_IF(!a || !b, KDR_ERR_BAD_ARG);
  if (int c = compare(a->year, b->year)) return c;
  if (int c = compare(a->month, b->month)) return c;
  return compare(a->day, b->day);
}

int kdr_compare_time(const kdr_time_t* a, const kdr_time_t* b) {
  KDR_FAIL_IF(!a || !b, KDR_ERR_BAD_ARG);
  if (int c = compare(a->hour, b->hour)) return c;
  if (int c = compare(a->minute, b->minute)) return c;
  return compare(a->second, b->second);
}

// The date decides the order, and the time only breaks ties.
int kdr_compare_datetime(const kdr_datetime_t* a, const kdr_datetime_t* b) {
  KDR_FAIL_IF(!a || !b, KDR_ERR_BAD_ARG);
  if (int c = kdr_compare_date(&a->date, &b->date)) return c;
  return kdr_compare_time(&a->time, &b->time);
}
