// Times as the user reads them: UTC moved by the "Localtime_UTCOffset" hours. The pass
// lists move only the hour (by the whole hours of the offset); the calendar also moves
// the minutes by the fraction.
#pragma once

#include <string>

#include "orbit/records.h"

namespace tarvex {

// hour + trunc(offset), normalised.
TimeRec local_hours(const TimeRec& utc, float offset_hours);
// hour + trunc(offset), minutes + trunc(60 x fraction of offset), normalised.
TimeRec local_time(const TimeRec& utc, float offset_hours);

// The name of that zone as the time fields and the views title it: "local, UTC+1.00".
std::string time_zone_label(float offset_hours);

}  // namespace tarvex
