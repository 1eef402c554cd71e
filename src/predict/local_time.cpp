#include "predict/local_time.h"

#include <algorithm>
#include <cstdio>

#include "orbit/timeconv.h"
#include "platform/numbers.h"

namespace tarvex {
namespace {

// A year either way: more is no time zone, and the bound keeps the hour sum and the
// calendar normalisation far from overflow whatever the offset holds (the preference
// reader refuses such values, but these are public functions). NaN moves nothing.
constexpr float kOffsetLimitHours = 24.0f * 366.0f;

float held(float offset_hours) {
  return offset_hours != offset_hours ? 0.0f : std::clamp(offset_hours, -kOffsetLimitHours, kOffsetLimitHours);
}

}  // namespace

TimeRec local_hours(const TimeRec& utc, float offset_hours) {
  TimeRec t = utc;
  t.hour = trunc_to_int32(static_cast<float>(t.hour) + held(offset_hours));
  tm_to_unix(t);
  return t;
}

TimeRec local_time(const TimeRec& utc, float offset_hours) {
  TimeRec t = utc;
  const float offset = held(offset_hours);
  const int whole = trunc_to_int32(offset);
  t.hour += whole;
  t.min += trunc_to_int32(60.0f * (offset - static_cast<float>(whole)));
  tm_to_unix(t);
  return t;
}

std::string time_zone_label(float offset_hours) {
  char b[48];
  std::snprintf(b, sizeof b, "local, UTC%+.2f", static_cast<double>(offset_hours));
  return b;
}

}  // namespace tarvex
