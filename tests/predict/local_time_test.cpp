#include "predict/local_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

// 2018-01-21 23:30:00 UTC
TimeRec utc() { return unix_to_tm(1516577400); }

std::int64_t unix_of(TimeRec t) { return tm_to_unix(t); }

TEST(LocalTime, WholeHoursForListsMinutesTooForTheCalendar) {
  struct Row {
    float offset;
    std::int64_t hours_shift, time_shift;  // seconds
  } rows[] = {
      {1.0f, 3600, 3600},
      {-2.5f, -10800, -9000},  // the lists truncate hour + offset: 23 - 2.5 gives 20
      {5.75f, 18000, 20700},
      {0.0f, 0, 0},
  };
  const std::int64_t base = unix_of(utc());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    EXPECT_EQ(unix_of(local_hours(utc(), r.offset)) - base, r.hours_shift);
    EXPECT_EQ(unix_of(local_time(utc(), r.offset)) - base, r.time_shift);
  }
}

// An offset no preference file may hold any more, but a caller might pass: the
// conversions to whole hours and minutes were undefined for these, and an infinite
// offset stalled the calendar normalisation. Beyond a year either way the offset is
// held there; NaN moves nothing.
TEST(LocalTime, WildOffsetsAreHeldNotUndefined) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::int64_t base = unix_of(utc());
  const std::int64_t year = 366LL * 86400;
  struct Row {
    float offset;
    std::int64_t shift;
  } rows[] = {
      {1e30f, year}, {-1e30f, -year}, {kInf, year}, {-kInf, -year},
      {std::numeric_limits<float>::quiet_NaN(), 0}, {3e9f, year},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    for (const TimeRec& t : {local_hours(utc(), r.offset), local_time(utc(), r.offset)}) {
      EXPECT_EQ(unix_of(t) - base, r.shift);
      EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.min >= 0 && t.min < 60 && t.mday >= 1 && t.mday <= 31);
    }
  }
}

}  // namespace
}  // namespace tarvex
