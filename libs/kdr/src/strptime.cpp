// kdr_strptime: the time-text parser behind the date and time conversions.
#include <cstring>

#include "korvo/base/ascii.h"
#include "korvo/kdr/text.h"

namespace {

// Positions in these tables are the values stored: Sunday is weekday 0 and January is month 0.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDaysShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The C library's classifications depend on the locale; these do not.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A NUL in text mismatches any character of word, so the compare never reads past the end of the
// text.
bool starts_with_nocase(const char* text, const char* word) {
  for (; *word; ++word, ++text) {
    if (korvo::AsciiLower(*text) != korvo::AsciiLower(*word)) return false;
  }
  return true;
}

// Decimal number with an optional sign after optional whitespace.
const char* read_number(const char* s, int* out) {
  while (is_space(*s)) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  // A sign with no digit after it fails, as does empty input.
  if (!is_digit(*s)) return nullptr;
  long v = 0;
  for (; is_digit(*s); ++s) {
    // Every digit is consumed, but the value stops growing once it reaches 100000000: "1234567890"
    // reads as 123456789. No range is checked, so an hour of 99 is accepted.
    if (v < 100000000) v = v * 10 + (*s - '0');  // saturate rather than overflow
  }
  *out = static_cast<int>(neg ? -v : v);
  return s;
}

// First table name the text starts with; the text moves on by its length.
const char* read_name(const char* s, const char* const* names, int n, int* out) {
  // Names are tried in table order and the first one the text starts with wins, ignoring case: for
  // %a, "Monday" matches "Mon" and leaves "day" for the next format character.
  for (int i = 0; i < n; ++i) {
    if (starts_with_nocase(s, names[i])) {
      *out = i;
      return s + std::strlen(names[i]);
    }
  }
  return nullptr;
}

bool is_leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Weekday of 1 January of a year (years since 1900), counted from the Thursday 1 January 1970.
int jan1_weekday(int tm_year) {
  // Days between 1 January 1970 and 1 January of the year, negative for earlier years; the loop
  // takes one step per year.
  const long y = 1900L + tm_year;
  long days = 0;
  if (y >= 1970) {
    for (long k = 1970; k < y; ++k) days += is_leap(k) ? 366 : 365;
  } else {
    for (long k = y; k < 1970; ++k) days -= is_leap(k) ? 366 : 365;
  }
  // 1970 began on a Thursday, weekday 4; the double modulo keeps negative counts in 0..6. 1969
  // gives -365, and (-361 % 7 + 7) % 7 = 3, a Wednesday.
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

}  // namespace

// Returns the text just past what the format consumed, leaving any rest to the caller, or nullptr
// on a mismatch. Fields are stored as they are read and nothing is reset, so a failed parse can
// leave tm partly written.
const char* kdr_strptime(const char* s, const char* f, kdr_tm* tm) {
  if (!s || !f || !tm) return nullptr;
  int n = 0;
  for (; *f; ++f) {
    // A space in the format matches any run of whitespace in the text, including none.
    if (is_space(*f)) {
      while (is_space(*s)) ++s;
      continue;
    }
    if (*f != '%') {
      if (*s != *f) return nullptr;
      ++s;
      continue;
    }
    ++f;
    // A lone percent sign at the end of the format matches a literal percent sign.
    if (*f == '\0') return *s == '%' ? s + 1 : nullptr;
    // The E and O modifiers are accepted and ignored.
    if (*f == 'E' || *f == 'O') {
      ++f;
      if (*f == '\0') return nullptr;
    }
    switch (*f) {
      case '%':
        if (*s != '%') return nullptr;
        ++s;
        break;
      case 'A':
        if (!(s = read_name(s, kDays, 7, &tm->tm_wday))) return nullptr;
        break;
      case 'a':
        if (!(s = read_name(s, kDaysShort, 7, &tm->tm_wday))) return nullptr;
        break;
      case 'B':
        if (!(s = read_name(s, kMonths, 12, &tm->tm_mon))) return nullptr;
        break;
      case 'b':
      case 'h':
        if (!(s = read_name(s, kMonthsShort, 12, &tm->tm_mon))) return nullptr;
        break;
      case 'C':
        if (!(s = read_number(s, &n))) return nullptr;
        // The century sets the year to its first year: 20 gives tm_year 100, which a later %y
        // replaces whole.
        tm->tm_year = n * 100 - 1900;
        break;
      case 'D':
        // Composite conversions recurse with a fixed format and fill the same tm.
        if (!(s = kdr_strptime(s, "%m/%d/%y", tm))) return nullptr;
        break;
      case 'H':
      case 'k':
        if (!(s = read_number(s, &tm->tm_hour))) return nullptr;
        break;
      case 'I':
      case 'l':
        if (!(s = read_number(s, &tm->tm_hour))) return nullptr;
        // Twelve o'clock becomes 0 so that a later %p of pm yields 12: "12:30 pm" gives hour 12,
        // and "12:30 am" gives hour 0.
        if (tm->tm_hour == 12) tm->tm_hour = 0;
        break;
      case 'M':
        if (!(s = read_number(s, &tm->tm_min))) return nullptr;
        break;
      case 'S':
        if (!(s = read_number(s, &tm->tm_sec))) return nullptr;
        break;
      case 'R':
        if (!(s = kdr_strptime(s, "%H:%M", tm))) return nullptr;
        break;
      case 'T':
      case 'X':
        if (!(s = kdr_strptime(s, "%H:%M:%S", tm))) return nullptr;
        break;
      case 'c':
        if (!(s = kdr_strptime(s, "%a %b %e %H:%M:%S %Y", tm))) return nullptr;
        break;
      case 'r':
        if (!(s = kdr_strptime(s, "%I:%M:%S %p", tm))) return nullptr;
        break;
      case 'x':
        if (!(s = kdr_strptime(s, "%Y:%m:%d", tm))) return nullptr;
        break;
      case 'd':
      case 'e':
        if (!(s = read_number(s, &tm->tm_mday))) return nullptr;
        break;
      case 'j':
        if (!(s = read_number(s, &n))) return nullptr;
        tm->tm_yday = n - 1;
        break;
      case 'm':
        if (!(s = read_number(s, &n))) return nullptr;
        tm->tm_mon = n - 1;
        break;
      case 'Y':
        if (!(s = read_number(s, &n))) return nullptr;
        tm->tm_year = n - 1900;
        break;
      case 'y':
        if (!(s = read_number(s, &n))) return nullptr;
        // Two-digit years below 70 fall in the 2000s: 5 gives 105 (2005), and 99 gives 99 (1999).
        tm->tm_year = n < 70 ? n + 100 : n;
        break;
      case 'u':
        if (!(s = read_number(s, &n))) return nullptr;
        tm->tm_wday = n - 1;
        break;
      case 'w':
        if (!(s = read_number(s, &tm->tm_wday))) return nullptr;
        break;
      case 'p':
        if (starts_with_nocase(s, "am")) {
          s += 2;
        } else if (starts_with_nocase(s, "pm")) {
          // pm adds 12 to the hour already parsed, so %p has to come after the hour in the format.
          tm->tm_hour += 12;
          s += 2;
        } else {
          return nullptr;
        }
        break;
      case 'n':
        if (*s != '\n') return nullptr;
        ++s;
        break;
      case 't':
        if (*s != '\t') return nullptr;
        ++s;
        break;
      // No text is consumed for a zone name.
      case 'Z':
        break;
      case 'U':
      case 'V':
      case 'W': {
        // Day of the year from the week number and the weekday already parsed.
        if (!(s = read_number(s, &n))) return nullptr;
        // tm_year must also be set earlier in the format. For %U the first Sunday is day (7 -
        // jan1) % 7; for %V and %W the first Monday is day (8 - jan1) % 7, with Monday counted as
        // 0. In 2023, which began on a Sunday, %U 1 with weekday 0 gives day 0.
        const int jan1 = jan1_weekday(tm->tm_year);
        if (*f == 'U') {
          tm->tm_yday = (7 - jan1) % 7 + 7 * (n - 1) + tm->tm_wday;
        } else {
          tm->tm_yday = (8 - jan1) % 7 + 7 * (n - 1) + (tm->tm_wday + 6) % 7;
        }
        break;
      }
      default:
        // Unknown conversion x: the text holds "%x", or any character and x.
        if (s[0] == '\0' || s[1] != *f) return nullptr;
        s += 2;
        break;
    }
  }
  return s;
}
