// The current time for the display: the system clock in UTC, moved by the user's clock
// offsets. Only this file reads the clock; everything else takes the time as a value.
#pragma once

#include <cstdint>

#include "orbit/records.h"

namespace tarvex {

// The clock offsets handed to now_utc / now_utc_ms: "Hour_Offset", "Sec_Offset" and
// the repetition time of the tick that reads the clock.
struct ClockOffsets {
  float hour_offset = 0;  // hours
  float sec_offset = 0;   // seconds
  float rep_time = 0;     // seconds
};

// The broken-down UTC time of Unix `clock_seconds` moved by `extra_hours` and the
// offsets; without offsets the clock time is returned unchanged. msec is 0.
TimeRec offset_time(std::int64_t clock_seconds, float extra_hours, const ClockOffsets* offsets);

// offset_time of the system clock.
TimeRec now_utc(float extra_hours, const ClockOffsets* offsets);

// The tracking tick's clock. Sub-second steps are not read from the system clock: they
// count repetition-time steps within one second, which keeps successive ticks evenly
// spaced on screen and at the rotor. That count is the state kept between calls.
class UtcClock {
 public:
  TimeRec now_utc_ms(float extra_hours, const ClockOffsets* offsets);
  // The same for a given clock reading (tests, replays).
  TimeRec at_ms(std::int64_t clock_seconds, float extra_hours, const ClockOffsets* offsets);

 private:
  int last_sec_ = -1;
  int last_msec_ = 0;
};

}  // namespace tarvex
