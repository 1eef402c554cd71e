// The one calendar normaliser of the program, Julian dates and sidereal time. The
// calendar has no century rule (2100 counts as a leap year): the controller and every
// stored time were made with the same rule. Unix seconds are 64-bit throughout, so
// times after 2038-01-19 03:14:07 count on instead of wrapping.
//
// unix_to_tm breaks down with the system's (Gregorian) calendar. The two agree from
// 1969-01-01 up to and including 2100-02-28; from 2100-02-29 on (a day the Gregorian
// calendar has not) tm_to_unix counts one day more. Times the user gives are therefore
// held to 1970..2099 (kFirstTimeUnix .. kEndTimeUnix).
#pragma once

#include <cstdint>

#include "orbit/records.h"

namespace tarvex {

// Days in month `mon` (0-11) of `year` (years since 1900; every fourth year is a leap
// year, as above).
int month_length(int mon, int year);

// Normalises `t` in place (carries, month lengths, day of year) and returns Unix
// seconds. The weekday is left alone.
std::int64_t tm_to_unix(TimeRec& t);

// Unix seconds of `t` (normalised as tm_to_unix does), leaving `t` as it is; and the
// same in milliseconds, with `t.msec`.
std::int64_t unix_seconds(const TimeRec& t);
std::int64_t unix_millis(const TimeRec& t);

// 1970-01-01 00:00:00 and 2100-01-01 00:00:00: the times a user may give lie in
// [kFirstTimeUnix, kEndTimeUnix), where both calendars above agree.
inline constexpr std::int64_t kFirstTimeUnix = 0;
inline constexpr std::int64_t kEndTimeUnix = 4102444800;

// Julian date of Unix `seconds` plus `msec` milliseconds.
double unix_to_jd(double seconds, int msec);

// x - y * trunc(x / y), plus y when that is negative.
double modulus(double x, double y);

// Greenwich mean sidereal time, radians 0..2pi, of Julian date `jd` (UT taken as UTC).
double gmst(double jd);

// Breaks Unix seconds down in UTC (day of year and weekday filled, msec 0).
TimeRec unix_to_tm(std::int64_t seconds);

}  // namespace tarvex
