#include "predict/local_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "orbit/timeconv.h"
#include "prefs/pref_table.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"
#include "support/utc.h"

namespace tarvex {
namespace {

// 2018-01-21 23:30:00 UTC
const TimeRec kLate = testing::utc(2018, 1, 21, 23, 30);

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
  const std::int64_t base = unix_seconds(kLate);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    EXPECT_EQ(unix_seconds(local_hours(kLate, r.offset)) - base, r.hours_shift);
    EXPECT_EQ(unix_seconds(local_time(kLate, r.offset)) - base, r.time_shift);
  }
}

// An offset no preference file may hold any more, but a caller might pass: the
// conversions to whole hours and minutes were undefined for these, and an infinite
// offset stalled the calendar normalisation. Beyond a year either way the offset is
// held there; NaN moves nothing.
TEST(LocalTime, WildOffsetsAreHeldNotUndefined) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::int64_t base = unix_seconds(kLate);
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
    for (const TimeRec& t : {local_hours(kLate, r.offset), local_time(kLate, r.offset)}) {
      EXPECT_EQ(unix_seconds(t) - base, r.shift);
      EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.min >= 0 && t.min < 60 && t.mday >= 1 && t.mday <= 31);
    }
  }
}

// "Localtime_UTCOffset : auto" follows the system's zone through its daylight saving:
// the Netherlands are UTC+1 in January and UTC+2 in July, and the zone is named; the
// preference file reads the word and writes it back.
TEST(LocalTime, AutoFollowsTheSystemZone) {
  test::EnvGuard tz("TZ", "Europe/Amsterdam");
  Settings s;
  build_pref_defaults(s);
  read_pref_text("Localtime_UTCOffset : auto\n", s, null_sink());
  ASSERT_TRUE(s.localtime_auto);
  const std::int64_t january = unix_seconds(testing::utc(2024, 1, 15, 12));
  const std::int64_t july = unix_seconds(testing::utc(2024, 7, 15, 12));
  EXPECT_EQ(utc_offset_at(s, january), 1.0f);
  EXPECT_EQ(utc_offset_at(s, july), 2.0f);
  EXPECT_EQ(zone_label_at(s, january), "local, CET, UTC+1.00");
  EXPECT_EQ(zone_label_at(s, july), "local, CEST, UTC+2.00");
  EXPECT_NE(format_pref_file(s).find("Localtime_UTCOffset : auto\n"), std::string::npos);
  // A number is a fixed offset again, whatever the season.
  read_pref_text("Localtime_UTCOffset : 1.00\n", s, null_sink());
  EXPECT_FALSE(s.localtime_auto);
  EXPECT_EQ(utc_offset_at(s, july), 1.0f);
  EXPECT_EQ(zone_label_at(s, july), "local, UTC+1.00");
}

}  // namespace
}  // namespace tarvex
