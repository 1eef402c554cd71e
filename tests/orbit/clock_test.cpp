#include "orbit/clock.h"

#include <gtest/gtest.h>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr std::int64_t kNoon = 946728000;  // 2000-01-01 12:00:00

TEST(Clock, OffsetsMoveTheTime) {
  struct Row {
    const char* what;
    float hour_offset, sec_offset, extra_hours;
    std::int64_t expect;
  };
  const Row rows[] = {
      {"none", 0, 0, 0, kNoon},
      {"hour and a half", 1.5f, 0, 0, kNoon + 5400},
      {"back across midnight", -12.25f, 0, 0, kNoon - 12 * 3600 - 900},
      {"seconds, fraction dropped", 0, 30.75f, 0, kNoon + 30},
      {"extra hours", 0, 0, 2.0f, kNoon + 7200},
  };
  for (const Row& r : rows) {
    ClockOffsets off;
    off.hour_offset = r.hour_offset;
    off.sec_offset = r.sec_offset;
    TimeRec t = offset_time(kNoon, r.extra_hours, &off);
    EXPECT_EQ(tm_to_unix(t), r.expect) << r.what;
  }
  // Without offsets the clock is taken as it is; the extra hours are not applied.
  TimeRec plain = offset_time(kNoon, 5.0f, nullptr);
  EXPECT_EQ(tm_to_unix(plain), kNoon);
}

TEST(Clock, MillisecondsCountRepetitionSteps) {
  ClockOffsets off;
  off.rep_time = 0.25f;   // steps of 200 ms (tenths truncated)
  off.sec_offset = 1.5f;  // a new second starts at 500 ms
  UtcClock clock;
  EXPECT_EQ(clock.at_ms(kNoon, 0, &off).msec, 500);
  EXPECT_EQ(clock.at_ms(kNoon, 0, &off).msec, 700);
  EXPECT_EQ(clock.at_ms(kNoon, 0, &off).msec, 900);
  const TimeRec next = clock.at_ms(kNoon + 1, 0, &off);
  EXPECT_EQ(next.msec, 500);
  EXPECT_EQ(next.sec, 2);  // 12:00:01 plus the whole second of the offset
  // Without offsets there are no milliseconds.
  EXPECT_EQ(clock.at_ms(kNoon, 0, nullptr).msec, 0);
  EXPECT_EQ(clock.at_ms(kNoon, 0, nullptr).msec, 0);
}

}  // namespace
}  // namespace tarvex
