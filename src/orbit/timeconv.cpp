/*
 * Converts between the program's broken-down time records, Unix seconds and Julian dates, and
 * computes Greenwich mean sidereal time. tm_to_unix is the normaliser: it carries seconds into
 * minutes, minutes into hours, hours into days and months into years, then walks the day of month
 * across month lengths before counting seconds. unix_seconds and unix_millis run it on a copy,
 * while unix_to_tm goes the other way through the system's gmtime_r.
 */
#include "orbit/timeconv.h"

#include <cmath>
#include <ctime>

#include "orbit/angles.h"

namespace tarvex {
namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Moves whole multiples of `limit` from `low` into `high`, either way: sec 75 becomes 15 with one
// more minute, sec -5 becomes 55 with one minute less.
void carry(int& low, int& high, int limit) {
  while (low > limit - 1) { low -= limit; ++high; }
  while (low < 0) { low += limit; --high; }
}

}  // namespace

int month_length(int mon, int year) {
  if (mon == 1 && year % 4 == 0) return 29;
  return kMonthDays[mon];
}

std::int64_t tm_to_unix(TimeRec& t) {
  carry(t.sec, t.min, 60);
  carry(t.min, t.hour, 60);
  carry(t.hour, t.mday, 24);
  // The month is carried into range before the day loops, since month_length indexes its table
  // with it.
  carry(t.mon, t.year, 12);
  while (t.mday > month_length(t.mon, t.year)) {
    t.mday -= month_length(t.mon, t.year);
    if (++t.mon > 11) { t.mon = 0; ++t.year; }
  }
  while (t.mday < 1) {
    if (--t.mon < 0) { t.mon = 11; --t.year; }
    t.mday += month_length(t.mon, t.year);
  }
  int before = 0;
  for (int m = 0; m < t.mon; ++m) before += month_length(m, t.year);
  t.yday = before + t.mday - 1;
  std::int64_t secs = ((static_cast<std::int64_t>(t.mday - 1) * 24 + t.hour) * 60 + t.min) * 60 + t.sec;
  secs += 86400LL * before;
  secs += static_cast<std::int64_t>(t.year - 70) * 31536000LL;
  // Leap days of the years before `year` from 1972 on: for year 100, (100 - 69) / 4 = 7 counts 72
  // through 96; the current year's own leap day is already in `before`.
  secs += static_cast<std::int64_t>((t.year - 69) / 4) * 86400LL;
  return secs;
}

std::int64_t unix_seconds(const TimeRec& t) {
  TimeRec copy = t;
  return tm_to_unix(copy);
}

std::int64_t unix_millis(const TimeRec& t) { return unix_seconds(t) * 1000 + t.msec; }

double unix_to_jd(double seconds, int msec) {
  // The two constants add to 2440587.5, the Julian date at Unix second 0.
  return (seconds + msec / 1000.0) / 86400.0 + 2415019.5 + 25568.0;
}

double modulus(double x, double y) {
  double r = x - y * std::trunc(x / y);
  // trunc leaves the sign of x, so a negative remainder is lifted once: x = -10, y = 360 gives
  // 350.
  if (r < 0) r += y;
  return r;
}

double gmst(double jd) {
  // IAU 1982 mean sidereal time: the polynomial in T at 0h UT plus the sidereal
  // rate over the part of the day that has passed.
  const double ut = (jd + 0.5) - std::trunc(jd + 0.5);
  const double t = ((jd - ut) - 2451545.0) / 36525.0;
  const double seconds = 24110.54841 + t * (8640184.812866 + t * (0.093104 - t * 6.2e-6)) + 86636.555366976 * ut;
  return modulus(seconds, 86400.0) * kTwoPiExact / 86400.0;
}

TimeRec unix_to_tm(std::int64_t seconds) {
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tmv{};
  gmtime_r(&tt, &tmv);
  TimeRec t;
  t.sec = tmv.tm_sec;
  t.min = tmv.tm_min;
  t.hour = tmv.tm_hour;
  t.mday = tmv.tm_mday;
  t.mon = tmv.tm_mon;
  t.year = tmv.tm_year;
  t.wday = tmv.tm_wday;
  t.yday = tmv.tm_yday;
  t.isdst = 0;
  return t;
}

}  // namespace tarvex
