// A UTC moment for a test from its calendar fields as people write them (month 1-12).
#pragma once

#include "orbit/records.h"
#include "orbit/timeconv.h"

namespace tarvex::testing {

// The fields as given, not normalised: what a user or a file hands the normaliser.
inline TimeRec utc_fields(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0) {
  TimeRec t;
  t.year = year - 1900;
  t.mon = mon - 1;
  t.mday = mday;
  t.hour = hour;
  t.min = min;
  t.sec = sec;
  return t;
}

// The same, normalised (day of year filled, carries made).
inline TimeRec utc(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0) {
  TimeRec t = utc_fields(year, mon, mday, hour, min, sec);
  tm_to_unix(t);
  return t;
}

}  // namespace tarvex::testing
