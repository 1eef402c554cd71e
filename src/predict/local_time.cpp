#include "predict/local_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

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

LocalZone local_zone(const Settings& s) { return LocalZone{s.localtime_utcoffset, s.localtime_auto}; }

namespace {

// The system's zone at a moment: its offset in seconds and its name.
bool system_zone_at(std::int64_t unix, long& offset_s, std::string& name) {
  tzset();  // TZ read again when it changed; a cheap test when it did not
  const std::time_t t = static_cast<std::time_t>(unix);
  std::tm lt{};
  if (!localtime_r(&t, &lt)) return false;
  offset_s = lt.tm_gmtoff;
  name = lt.tm_zone ? lt.tm_zone : "";
  return true;
}

}  // namespace

float zone_offset_at(const LocalZone& z, std::int64_t unix) {
  if (!z.system) return z.hours;
  long offset_s = 0;
  std::string name;
  if (!system_zone_at(unix, offset_s, name)) return 0;
  return static_cast<float>(offset_s) / 3600.0f;
}

std::string zone_label_at(const LocalZone& z, std::int64_t unix) {
  const float hours = zone_offset_at(z, unix);
  if (!z.system) return time_zone_label(hours);
  long offset_s = 0;
  std::string name;
  system_zone_at(unix, offset_s, name);
  // A zone named by its offset alone ("+03") says nothing twice.
  if (name.empty() || name[0] == '+' || name[0] == '-') return time_zone_label(hours);
  char b[64];
  std::snprintf(b, sizeof b, "local, %s, UTC%+.2f", name.c_str(), static_cast<double>(hours));
  return b;
}

}  // namespace tarvex
