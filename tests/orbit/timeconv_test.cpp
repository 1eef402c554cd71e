#include "orbit/timeconv.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orbit/angles.h"
#include "support/utc.h"

namespace tarvex {
namespace {

using testing::utc_fields;

TEST(TmToUnix, ConversionAndNormalisation) {
  struct Row {
    const char* what;
    TimeRec in;
    std::int64_t unix;
    int year, mon, mday, hour, min, sec, yday;  // normalised, calendar year and month 1-12
  };
  const Row rows[] = {
      {"epoch", utc_fields(1970, 1, 1), 0, 1970, 1, 1, 0, 0, 0, 0},
      {"2000-03-01", utc_fields(2000, 3, 1), 951868800, 2000, 3, 1, 0, 0, 0, 60},
      {"75 seconds carry", utc_fields(2000, 3, 1, 0, 0, 75), 951868875, 2000, 3, 1, 0, 1, 15, 60},
      {"day 0 of March, leap", utc_fields(2024, 3, 0), 1709164800, 2024, 2, 29, 0, 0, 0, 59},
      {"day 0 of March", utc_fields(2023, 3, 0), 1677542400, 2023, 2, 28, 0, 0, 0, 58},
      // Past the last 32-bit second the count goes on; a carry across it stays exact.
      {"last 32-bit second", utc_fields(2038, 1, 19, 3, 14, 7), 2147483647, 2038, 1, 19, 3, 14, 7, 18},
      {"first second after it", utc_fields(2038, 1, 19, 3, 14, 8), 2147483648, 2038, 1, 19, 3, 14, 8, 18},
      {"second 60 carries past it", utc_fields(2038, 1, 19, 3, 13, 68), 2147483648, 2038, 1, 19, 3, 14, 8, 18},
      {"day 0 of March 2040", utc_fields(2040, 3, 0), 2214086400, 2040, 2, 29, 0, 0, 0, 59},
      {"2080, last second", utc_fields(2080, 12, 31, 23, 59, 59), 3502915199, 2080, 12, 31, 23, 59, 59, 365},
      {"past the unsigned 32-bit range", utc_fields(2106, 2, 7, 6, 28, 16), 4294967296 + 86400, 2106, 2, 7, 6, 28, 16, 37},
      // No century rule: 2100 has a 29 February, one day more than the Gregorian count.
      {"2100-02-29", utc_fields(2100, 2, 29), 4107542400, 2100, 2, 29, 0, 0, 0, 59},
      {"day 0 of March 2100", utc_fields(2100, 3, 0), 4107542400, 2100, 2, 29, 0, 0, 0, 59},
      {"borrow into last year", utc_fields(2000, 1, 1, 0, 0, -1), 946684799, 1999, 12, 31, 23, 59, 59, 364},
      {"month 12 carries", utc_fields(2019, 13, 1), 1577836800, 2020, 1, 1, 0, 0, 0, 0},
      {"minutes and hours", utc_fields(2020, 1, 1, 25, 61, 0), 1577836800 + 26 * 3600 + 60, 2020, 1, 2, 2, 1, 0, 1},
  };
  for (const Row& r : rows) {
    TimeRec t = r.in;
    EXPECT_EQ(tm_to_unix(t), r.unix) << r.what;
    EXPECT_EQ(t.year + 1900, r.year) << r.what;
    EXPECT_EQ(t.mon + 1, r.mon) << r.what;
    EXPECT_EQ(t.mday, r.mday) << r.what;
    EXPECT_EQ(t.hour, r.hour) << r.what;
    EXPECT_EQ(t.min, r.min) << r.what;
    EXPECT_EQ(t.sec, r.sec) << r.what;
    EXPECT_EQ(t.yday, r.yday) << r.what;
  }
}

TEST(TmToUnix, RoundTripsWithUnixToTmUpTo2100) {
  // Both calendars agree up to 2100-02-28 23:59:59; the user's times stop before 2100.
  const std::int64_t seconds[] = {0,          951868800,  1516486115, 1709164799, 2147483000, 2147483646,
                                  2147483647, 2147483648, 2147483649, 2214086399, 2214086400, 2222121600,
                                  3502915199, 3502915200, kEndTimeUnix - 1, kEndTimeUnix, 4107542399};
  for (std::int64_t s : seconds) {
    TimeRec t = unix_to_tm(s);
    const TimeRec broken = t;
    EXPECT_EQ(tm_to_unix(t), s) << s;
    EXPECT_EQ(t.yday, broken.yday) << s;
    EXPECT_EQ(t.mday, broken.mday) << s;
  }
  TimeRec end = unix_to_tm(kEndTimeUnix);
  EXPECT_EQ(end.year + 1900, 2100);
  EXPECT_EQ(end.yday, 0);
  EXPECT_EQ(end.hour + end.min + end.sec, 0);
  // A second apart on either side of 2038-01-19 03:14:07 is a second apart in Julian date.
  EXPECT_NEAR((unix_to_jd(2147483648.0, 0) - unix_to_jd(2147483647.0, 0)) * 86400.0, 1.0, 1e-4);
}

TEST(JulianDate, UnixToJd) {
  EXPECT_DOUBLE_EQ(unix_to_jd(0, 0), 2440587.5);
  EXPECT_DOUBLE_EQ(unix_to_jd(946728000, 0), 2451545.0);
  EXPECT_NEAR(unix_to_jd(946728000, 500), 2451545.0 + 0.5 / 86400, 1e-9);
}

double gmst_deg(double jd) { return gmst(jd) * 360.0 / kTwoPiExact; }

TEST(Sidereal, GmstAndModulus) {
  EXPECT_NEAR(gmst_deg((2451545.0)), 280.46061837, 1e-6);
  // One solar day later the sidereal time has gained about 0.9856 degrees.
  EXPECT_NEAR(gmst_deg((2451546.0)), 280.46061837 + 0.98564736629, 1e-5);
  // Midnight: the day fraction of the sidereal rate is zero.
  // Midnight before: only the polynomial in T enters.
  EXPECT_NEAR(gmst_deg((2451544.5)), 99.96779, 1e-4);
  EXPECT_DOUBLE_EQ(modulus(725, 360), 5);
  EXPECT_DOUBLE_EQ(modulus(-1, 360), 359);
  EXPECT_DOUBLE_EQ(modulus(-720, 360), 0);
}

}  // namespace
}  // namespace tarvex
