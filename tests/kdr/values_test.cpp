// Value services: type table, dates, times, addresses, kdr_strptime and string helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "korvo/kdr/error.h"
#include "korvo/kdr/text.h"
#include "korvo/kdr/type_class.h"
#include "korvo/kdr/types.h"
#include "korvo/kdr/values.h"

namespace {

// Case is ignored. Unknown, empty and null names give -1, and "integer" shows that a longer name
// containing a known one does not match.
TEST(TypeTable, LookupByNameIgnoresCase) {
  EXPECT_EQ(6, kdr_get_type_by_name("INT"));
  EXPECT_EQ(6, kdr_get_type_by_name("int"));
  EXPECT_EQ(17, kdr_get_type_by_name("Byte"));
  EXPECT_EQ(30, kdr_get_type_by_name("money"));
  EXPECT_EQ(-1, kdr_get_type_by_name("integer"));
  EXPECT_EQ(-1, kdr_get_type_by_name(""));
  EXPECT_EQ(-1, kdr_get_type_by_name(nullptr));
  const kdr_type_row* dt = kdr_get_type_row(15);
  ASSERT_NE(nullptr, dt);
  EXPECT_STREQ("datetime", dt->name);
  EXPECT_EQ(KDR_TYPE_DATETIME, dt->id);
  EXPECT_EQ(8, dt->size);
  // Row numbers and type ids differ for some rows: row 12 carries the float id and row 17 the
  // tinyuint id.
  EXPECT_EQ(KDR_TYPE_FLOAT, kdr_get_type_row(12)->id);     // decimal shares the float id
  EXPECT_EQ(KDR_TYPE_TINYUINT, kdr_get_type_row(17)->id);  // byte shares the tinyuint id
  // KDR_TYPE_ROWS is one past the last row, so it and -1 both give null.
  EXPECT_EQ(nullptr, kdr_get_type_row(KDR_TYPE_ROWS));
  EXPECT_EQ(nullptr, kdr_get_type_row(-1));
}

// The named type classes against the table: each row's id falls in the
// classes its name says, so a wrong constant in type_class.h shows here.
TEST(TypeTable, ClassesAgreeWithTheRows) {
  // bigint, biguint, long, ulong, longlong and ulonglong are expected outside the integer-scalar
  // class, while byte, char, uchar, short and ushort are inside it.
  const struct {
    const char* name;
    bool composite, integer_scalar, string;
  } cases[] = {
      {"union", true, false, false},     {"struct", true, false, false},    {"tinyint", false, true, false},
      {"tinyuint", false, true, false},  {"smallint", false, true, false},  {"smalluint", false, true, false},
      {"int", false, true, false},       {"uint", false, true, false},      {"bigint", false, false, false},
      {"biguint", false, false, false},  {"float", false, false, false},    {"double", false, false, false},
      {"decimal", false, false, false},  {"date", false, false, false},     {"time", false, false, false},
      {"datetime", false, false, false}, {"string", false, false, true},    {"byte", false, true, false},
      {"ip", false, false, false},       {"wchar", false, false, false},    {"wstring", false, false, true},
      {"void", false, false, false},     {"char", false, true, false},      {"uchar", false, true, false},
      {"short", false, true, false},     {"ushort", false, true, false},    {"long", false, false, false},
      {"ulong", false, false, false},    {"longlong", false, false, false}, {"ulonglong", false, false, false},
      {"money", false, false, false},
  };
  // Ties the table to KDR_TYPE_ROWS, so adding a row without a case here stops the build.
  static_assert(sizeof cases / sizeof cases[0] == KDR_TYPE_ROWS, "every row");
  for (const auto& c : cases) {
    const kdr_type_row* row = kdr_get_type_row(kdr_get_type_by_name(c.name));
    ASSERT_NE(nullptr, row) << c.name;
    EXPECT_EQ(c.composite, kdr_type_is_composite(row->id)) << c.name;
    EXPECT_EQ(c.integer_scalar, kdr_type_is_integer_scalar(row->id)) << c.name;
    EXPECT_EQ(c.string, kdr_type_is_string(row->id)) << c.name;
  }
  // KDR_VERSION_NEWEST maps to INT32_MAX, so every version falls within it; other values pass
  // through unchanged.
  EXPECT_EQ(INT32_MAX, kdr_version_limit(KDR_VERSION_NEWEST));
  EXPECT_EQ(11, kdr_version_limit(11));
}

TEST(Date, ValidationFollowsTheCalendar) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Feb 29 is accepted in 2012 and 2000 but rejected in 2010 and 1900, a century year not
  // divisible by 400. The year has at most four digits. A day or month of 0 is accepted, while
  // values above range are not. The separator must be '-'.
  for (Case c : {Case{"2010-02-29", false}, Case{"2012-02-29", true}, Case{"2000-02-29", true},
                 Case{"1900-02-29", false}, Case{"2010-04-31", false}, Case{"2010-12-31", true},
                 Case{"2010-13-01", false}, Case{"2010-01-32", false}, Case{"9999-01-01", true},
                 Case{"10000-01-01", false}, Case{"2010-01-00", true}, Case{"2010-00-10", true},
                 Case{"2010/01/01", false}, Case{"", false}, Case{"2010-x-01", false}}) {
    kdr_date_t d{};
    EXPECT_EQ(c.ok ? KDR_OK : KDR_ERR_BAD_DATE, kdr_str_to_date(&d, c.text)) << c.text;
  }
  kdr_date_t d{};
  ASSERT_EQ(KDR_OK, kdr_str_to_date(&d, "2012-02-29"));
  EXPECT_EQ(2012, d.year);
  EXPECT_EQ(2, d.month);
  EXPECT_EQ(29, d.day);
  EXPECT_STREQ("2012-02-29", kdr_date_to_str(&d));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_str_to_date(nullptr, "2012-02-29"));
  // A null date formats as an empty string rather than null.
  EXPECT_STREQ("", kdr_date_to_str(nullptr));
}

TEST(Time, HoursMayExceedADay) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Hours run up to 999 and may be negative; minutes and seconds must stay below 60, and all three
  // parts are required.
  for (Case c : {Case{"100:30:00", true}, Case{"999:59:59", true}, Case{"1000:00:00", false},
                 Case{"-5:00:00", true}, Case{"10:60:00", false}, Case{"10:00:60", false},
                 Case{"10:00", false}}) {
    kdr_time_t t{};
    EXPECT_EQ(c.ok ? KDR_OK : KDR_ERR_BAD_TIME, kdr_str_to_time(&t, c.text)) << c.text;
  }
  const kdr_time_t t{5, 7, 9};
  // The hour is right-aligned in three characters; minutes and seconds are zero-padded to two.
  EXPECT_STREQ("  5:07:09", kdr_time_to_str(&t));
  EXPECT_STREQ("", kdr_time_to_str(nullptr));
}

TEST(Datetime, ParsesValidatesAndFormats) {
  kdr_datetime_t dt{};
  ASSERT_EQ(KDR_OK, kdr_str_to_datetime(&dt, "2010-03-30 23:59:59"));
  EXPECT_STREQ("2010-03-30 23:59:59", kdr_datetime_to_str(&dt));
  // Unlike a plain time, the time part here is held to one day, so hour 24 and negative hours
  // fail. The date part follows the same calendar check, and the time part is required.
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_str_to_datetime(&dt, "2010-03-30 24:00:00"));
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_str_to_datetime(&dt, "2010-02-29 10:00:00"));
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_str_to_datetime(&dt, "2010-03-30 -1:00:00"));
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_str_to_datetime(&dt, "2010-03-30"));
  // After the rejected inputs, dt must still hold a valid datetime.
  EXPECT_TRUE(kdr_is_valid_datetime(&dt));
}

TEST(Datetime, FromUtcSeconds) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // 951782400 is 11016 × 86400: 10957 days reach 2000-01-01, and 59 more reach Feb 29. Negative
  // seconds count back from the epoch.
  for (Case c : {Case{0, "1970-01-01 00:00:00"}, Case{951782400, "2000-02-29 00:00:00"},
                 Case{1269993599, "2010-03-30 23:59:59"}, Case{-1, "1969-12-31 23:59:59"},
                 Case{4102444800, "2100-01-01 00:00:00"}}) {
    kdr_datetime_t dt{};
    ASSERT_EQ(KDR_OK, kdr_utctime_to_datetime(&dt, c.seconds)) << c.seconds;
    EXPECT_STREQ(c.text, kdr_datetime_to_str(&dt)) << c.seconds;
  }
  kdr_datetime_t dt{};
  // 2^50 seconds is about 35 million years, far past year 9999, so the conversion fails.
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_utctime_to_datetime(&dt, int64_t{1} << 50));
}

TEST(Compare, OrdersFieldByField) {
  const kdr_date_t a{2010, 3, 30}, b{2010, 4, 1}, c{2010, 3, 30};
  // Results are exactly -1, 0 or 1, with year, then month, then day deciding.
  EXPECT_EQ(-1, kdr_compare_date(&a, &b));
  EXPECT_EQ(1, kdr_compare_date(&b, &a));
  EXPECT_EQ(0, kdr_compare_date(&a, &c));
  // Negative hours sort below positive ones.
  const kdr_time_t t1{-2, 0, 0}, t2{1, 0, 0}, t3{1, 0, 1};
  EXPECT_EQ(-1, kdr_compare_time(&t1, &t2));
  EXPECT_EQ(1, kdr_compare_time(&t3, &t2));
  const kdr_datetime_t d1{{2010, 3, 30}, {23, 0, 0}}, d2{{2010, 3, 31}, {1, 0, 0}};
  // The date decides before the time: 23:00 on the 30th sorts before 01:00 on the 31st.
  EXPECT_EQ(-1, kdr_compare_datetime(&d1, &d2));
  EXPECT_EQ(0, kdr_compare_datetime(&d2, &d2));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_compare_date(&a, nullptr));
}

TEST(Address, DottedTextRoundTrips) {
  kdr_ip_t ip = 0;
  ASSERT_EQ(KDR_OK, kdr_str_to_ip(&ip, "192.168.1.20"));
  const uint8_t expect[4] = {192, 168, 1, 20};
  // Compared byte by byte in memory, so the check does not depend on host byte order.
  EXPECT_EQ(0, std::memcmp(&ip, expect, 4));  // network order in memory
  EXPECT_STREQ("192.168.1.20", kdr_ip_to_str(ip));
  for (const char* bad : {"255.255.255.255", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "", "1..2.3",
                          "1.2.3.4 "}) {
    EXPECT_EQ(KDR_ERR_BAD_IP, kdr_str_to_ip(&ip, bad)) << bad;
  }
  ASSERT_EQ(KDR_OK, kdr_str_to_ip(&ip, "0.0.0.0"));
  EXPECT_EQ(0u, ip);
  // kdr_set_ip stores the value as given, with no byte-order change.
  EXPECT_EQ(KDR_OK, kdr_set_ip(&ip, 0x0100007Fu));
  EXPECT_EQ(0x0100007Fu, ip);
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_set_ip(nullptr, 1));
}

TEST(Strptime, TwelveHourClock) {
  struct Case {
    const char* text;
    int hour;
  };
  // 12 am becomes hour 0 and 12 pm stays 12; other pm hours add 12. am and pm match in any case,
  // and any other word fails.
  for (Case c : {Case{"12:30 am", 0}, Case{"12:30 pm", 12}, Case{"03:15 pm", 15}, Case{"03:15 am", 3},
                 Case{"03:15 PM", 15}}) {
    kdr_tm tm{};
    const char* end = kdr_strptime(c.text, "%I:%M %p", &tm);
    ASSERT_NE(nullptr, end) << c.text;
    EXPECT_EQ('\0', *end);
    EXPECT_EQ(c.hour, tm.tm_hour) << c.text;
  }
  kdr_tm tm{};
  EXPECT_EQ(nullptr, kdr_strptime("03:15 xm", "%I:%M %p", &tm));
}

TEST(Strptime, Conversions) {
  struct Case {
    const char* text;
    const char* format;
    kdr_tm expected;
    size_t consumed;
  };
  // Fields: sec, min, hour, mday, mon, year, wday, yday.
  const Case cases[] = {
      {"2010-03-30", "%Y-%m-%d", {0, 0, 0, 30, 2, 110, 0, 0}, 10},
      {"Tuesday March 5", "%A %B %d", {0, 0, 0, 5, 2, 0, 2, 0}, 15},
      {"tue mar 5", "%a %b %e", {0, 0, 0, 5, 2, 0, 2, 0}, 9},
      {"Sat Jan  2 10:11:12 1999", "%c", {12, 11, 10, 2, 0, 99, 6, 0}, 24},
      {"12/31/05", "%D", {0, 0, 0, 31, 11, 105, 0, 0}, 8},
      {"12/31/85", "%D", {0, 0, 0, 31, 11, 85, 0, 0}, 8},
      {"20", "%C", {0, 0, 0, 0, 0, 100, 0, 0}, 2},
      {"07:08", "%R", {0, 8, 7, 0, 0, 0, 0, 0}, 5},
      {"07:08:09", "%T", {9, 8, 7, 0, 0, 0, 0, 0}, 8},
      {"11:08:09 pm", "%r", {9, 8, 23, 0, 0, 0, 0, 0}, 11},
      {"2001:02:03", "%x", {0, 0, 0, 3, 1, 101, 0, 0}, 10},
      {"366", "%j", {0, 0, 0, 0, 0, 0, 0, 365}, 3},
      {"7", "%u", {0, 0, 0, 0, 0, 0, 6, 0}, 1},
      {"100%", "%j%%", {0, 0, 0, 0, 0, 0, 0, 99}, 4},
      {"a\tb\nc", "a%tb%nc", {0, 0, 0, 0, 0, 0, 0, 0}, 5},
      {"  +5", "%H", {0, 0, 5, 0, 0, 0, 0, 0}, 4},
      {"x   y", "x y", {0, 0, 0, 0, 0, 0, 0, 0}, 5},
      {"xy", "x y", {0, 0, 0, 0, 0, 0, 0, 0}, 2},
      {"%Q", "%Q", {0, 0, 0, 0, 0, 0, 0, 0}, 2},
      {"zQ", "%Q", {0, 0, 0, 0, 0, 0, 0, 0}, 2},
      {"UTC", "%ZUTC", {0, 0, 0, 0, 0, 0, 0, 0}, 3},
      {"5", "%Ey", {0, 0, 0, 0, 0, 105, 0, 0}, 1},
      {"abc%", "abc%", {0, 0, 0, 0, 0, 0, 0, 0}, 4},
  };
  // tm_year counts from 1900 and tm_mon from 0, so "2010-03-30" gives 110 and 2. A %D year of 05
  // becomes 105 while 85 stays 85, and %j 366 gives yday 365. A space in the format matches any
  // run of whitespace, including none. %Q consumes two input characters, and a trailing lone '%'
  // matches a literal '%'.
  for (const Case& c : cases) {
    kdr_tm tm{};
    const char* end = kdr_strptime(c.text, c.format, &tm);
    ASSERT_NE(nullptr, end) << c.text << " / " << c.format;
    EXPECT_EQ(c.consumed, static_cast<size_t>(end - c.text)) << c.format;
    const kdr_tm& e = c.expected;
    EXPECT_EQ(std::vector<int>({e.tm_sec, e.tm_min, e.tm_hour, e.tm_mday, e.tm_mon, e.tm_year, e.tm_wday, e.tm_yday}),
              std::vector<int>({tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday,
                                tm.tm_yday}))
        << c.text << " / " << c.format;
  }
  // Each of these inputs must fail, returning null.
  for (auto [text, format] : {std::pair<const char*, const char*>{"x", "%H"}, {"abc", "abd"}, {"Funday", "%A"},
                              {"Q", "%Q"}, {"abc", "abc%"}, {"7", "%n"}}) {
    kdr_tm tm{};
    EXPECT_EQ(nullptr, kdr_strptime(text, format, &tm)) << text << " / " << format;
  }
}

TEST(Strptime, WeekNumbersSetTheDayOfTheYear) {
  kdr_tm tm{};
  // 2010-01-01 was a Friday; the first Sunday is 3 January (day 2).
  ASSERT_NE(nullptr, kdr_strptime("2010 0 1", "%Y %w %U", &tm));
  EXPECT_EQ(2, tm.tm_yday);
  // %W counts weeks from the first Monday, so Monday of week 1 in 2010 is 4 January, yday 3.
  ASSERT_NE(nullptr, kdr_strptime("2010 1 1", "%Y %w %W", &tm));
  EXPECT_EQ(3, tm.tm_yday);  // first Monday: 4 January
}

TEST(Strings, TrimAndCopies) {
  char buf[16];
  // The return counts copied bytes including the terminator: 5 + 1 = 6, or 3 + 1 = 4 when only 4
  // bytes fit. An all-whitespace source returns 0 but still writes an empty string.
  EXPECT_EQ(6u, kdr_trim_copy(buf, sizeof buf, " \t hello\r\n"));
  EXPECT_STREQ("hello", buf);
  EXPECT_EQ(4u, kdr_trim_copy(buf, 4, "  abcdef  "));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(0u, kdr_trim_copy(buf, sizeof buf, " \t\r\n"));
  EXPECT_STREQ("", buf);
  char text[] = "  in place\t";
  EXPECT_STREQ("in place", kdr_trim(text));

  char dst[8] = "zzzzzzz";
  // Returns a pointer just past the last copied character. With 4 bytes of room, "abcdefgh" fills
  // all 4 with no terminator, so only those bytes are compared.
  EXPECT_EQ(dst + 3, kdr_copy_end(dst, "abc", 8));
  EXPECT_STREQ("abc", dst);
  EXPECT_EQ(dst + 4, kdr_copy_end(dst, "abcdefgh", 4));
  EXPECT_EQ(0, std::memcmp(dst, "abcd", 4));

  char name[32];
  // The directory part up to the last backslash is dropped, letters are upper-cased and '.'
  // becomes '_'. With 4 bytes of room the name is cut to "TVX" plus its terminator.
  EXPECT_STREQ("TVXAPI_XML", kdr_file_macro_name(name, sizeof name, "c:\\proto\\tvxapi.xml"));
  EXPECT_STREQ("TVX", kdr_file_macro_name(name, 4, "tvxapi.xml"));
}

TEST(Strings, Hash33) {
  // Starts at 0, then for each byte multiplies by 33 and adds the byte: "ab" gives 97 × 33 + 98 =
  // 3299.
  EXPECT_EQ(0u, kdr_hash33("", 0));
  EXPECT_EQ(97u, kdr_hash33("a", 1));
  EXPECT_EQ(97u * 33 + 98, kdr_hash33("ab", 2));
}

int compare_int(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  // Computing (x > y) - (x < y) yields -1, 0 or 1 without the overflow that x - y could cause.
  return (x > y) - (x < y);
}

TEST(Strings, QsortSortsEveryShape) {
  std::mt19937 rng(7);
  // Sizes include 0, 1 and the neighbours of 8 and 16. Each size is tried with random, ascending,
  // descending and all-equal data, and the fixed seed makes the random case repeatable. std::sort
  // supplies the expected order.
  for (size_t n : {0u, 1u, 2u, 7u, 8u, 9u, 16u, 100u, 1000u, 5000u}) {
    for (int shape = 0; shape < 4; ++shape) {
      std::vector<int> v(n);
      for (size_t i = 0; i < n; ++i) {
        v[i] = shape == 0 ? static_cast<int>(rng() % 1000)
               : shape == 1 ? static_cast<int>(i)
               : shape == 2 ? static_cast<int>(n - i)
                            : 5;
      }
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      kdr_qsort(v.data(), v.size(), sizeof(int), compare_int);
      EXPECT_EQ(expected, v) << n << " shape " << shape;
    }
  }
}

}  // namespace
