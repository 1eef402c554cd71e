// Times as the user reads them: UTC moved by the "Localtime_UTCOffset" hours. The pass
// lists move only the hour (by the whole hours of the offset); the calendar also moves
// the minutes by the fraction.
#pragma once

#include <cstdint>
#include <string>

#include "orbit/records.h"
#include "prefs/settings.h"

namespace tarvex {

// hour + trunc(offset), normalised.
TimeRec local_hours(const TimeRec& utc, float offset_hours);
// hour + trunc(offset), minutes + trunc(60 x fraction of offset), normalised.
TimeRec local_time(const TimeRec& utc, float offset_hours);

// The name of that zone as the time fields and the views title it: "local, UTC+1.00".
std::string time_zone_label(float offset_hours);

// The zone shown times are in: "Localtime_UTCOffset" hours ahead of UTC, or, with
// "Localtime_UTCOffset : auto", the system's zone (TZ, else /etc/localtime), whose
// offset follows its daylight saving from one moment to the next.
struct LocalZone {
  float hours = 0;      // the fixed offset
  bool system = false;  // the system's zone instead
};
LocalZone local_zone(const Settings& s);
// Hours ahead of UTC at Unix second `unix`.
float zone_offset_at(const LocalZone& z, std::int64_t unix);
// The zone's name at that moment: "local, UTC+1.00"; the system's zone by its own name
// too: "local, CEST, UTC+2.00".
std::string zone_label_at(const LocalZone& z, std::int64_t unix);
// The offset and the label at the moment the settings' zone is read for.
inline float utc_offset_at(const Settings& s, std::int64_t unix) { return zone_offset_at(local_zone(s), unix); }
inline std::string zone_label_at(const Settings& s, std::int64_t unix) { return zone_label_at(local_zone(s), unix); }

}  // namespace tarvex
