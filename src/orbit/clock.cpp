/*
 * Reads the system clock and shifts its broken-down UTC time by the user's hour and second
 * offsets; UtcClock adds milliseconds by counting repetition-time steps within one clock second,
 * remembering the last second and millisecond it returned.
 */
#include "orbit/clock.h"

#include <cmath>
#include <ctime>

#include "orbit/timeconv.h"
#include "platform/numbers.h"

namespace tarvex {
namespace {

// Truncation toward zero that stays defined for offsets far outside any sensible range,
// with room left for the calendar fields they are added to.
int trunc_int(float v) { return trunc_to<int>(v, -2000000000, 2000000000); }

}  // namespace

TimeRec offset_time(std::int64_t clock_seconds, float extra_hours, const ClockOffsets* offsets) {
  TimeRec t = unix_to_tm(clock_seconds);
  if (!offsets) return t;
  // The hour offset's fraction goes into minutes, 1.5 adding one hour and 30 minutes; t goes
  // through tm_to_unix before the seconds are added.
  const float whole_hours = std::trunc(offsets->hour_offset);
  t.hour += trunc_int(whole_hours);
  t.min = trunc_int((offsets->hour_offset - whole_hours) * 60.0f + static_cast<float>(t.min));
  tm_to_unix(t);
  t.sec = trunc_int(extra_hours * 3600.0f + std::trunc(offsets->sec_offset) + static_cast<float>(t.sec));
  tm_to_unix(t);
  return t;
}

TimeRec now_utc(float extra_hours, const ClockOffsets* offsets) {
  return offset_time(static_cast<std::int64_t>(std::time(nullptr)), extra_hours, offsets);
}

TimeRec UtcClock::at_ms(std::int64_t clock_seconds, float extra_hours, const ClockOffsets* offsets) {
  TimeRec t = offset_time(clock_seconds, extra_hours, offsets);
  t.msec = 0;
  if (offsets) {
    if (t.sec == last_sec_) {
      const float rep_frac = offsets->rep_time - std::trunc(offsets->rep_time);
      // Within the same second each call adds the tenths of rep_time's fraction (rep_time 1.5
      // steps 500 ms); a new second, and the first call since last_sec_ starts at -1, restarts at
      // sec_offset's fraction, so 2.25 gives 250.
      t.msec = last_msec_ + 100 * trunc_to<int>(10.0f * rep_frac, -10, 10);
    } else {
      const float sec_frac = offsets->sec_offset - std::trunc(offsets->sec_offset);
      t.msec = trunc_int(1000.0f * sec_frac);
    }
  }
  last_sec_ = t.sec;
  last_msec_ = t.msec;
  return t;
}

TimeRec UtcClock::now_utc_ms(float extra_hours, const ClockOffsets* offsets) {
  return at_ms(static_cast<std::int64_t>(std::time(nullptr)), extra_hours, offsets);
}

}  // namespace tarvex
