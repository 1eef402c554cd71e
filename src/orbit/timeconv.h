// The one calendar normaliser of the program, Julian dates and sidereal time. The
// calendar has no century rule (2100 counts as a leap year): the controller and every
// stored time were made with the same rule.
#pragma once

#include <cstdint>

#include "orbit/records.h"

namespace tarvex {

// Days in month `mon` (0-11) of `year` (years since 1900; every fourth year is a leap
// year, as above).
int month_length(int mon, int year);

// Normalises `t` in place (carries, month lengths, day of year) and returns Unix
// seconds. The weekday is left alone.
std::int32_t tm_to_unix(TimeRec& t);

// Julian date of Unix `seconds` plus `msec` milliseconds.
double unix_to_jd(double seconds, int msec);

// x - y * trunc(x / y), plus y when that is negative.
double modulus(double x, double y);

// Greenwich mean sidereal time, radians 0..2pi, of Julian date `jd` (UT taken as UTC).
double gmst(double jd);

// Breaks Unix seconds down in UTC (day of year and weekday filled, msec 0).
TimeRec unix_to_tm(std::int64_t seconds);

}  // namespace tarvex
