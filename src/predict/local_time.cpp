#include "predict/local_time.h"

#include "orbit/timeconv.h"

namespace tarvex {

TimeRec local_hours(const TimeRec& utc, float offset_hours) {
  TimeRec t = utc;
  t.hour = static_cast<int>(static_cast<float>(t.hour) + offset_hours);
  tm_to_unix(t);
  return t;
}

TimeRec local_time(const TimeRec& utc, float offset_hours) {
  TimeRec t = utc;
  const int whole = static_cast<int>(offset_hours);
  t.hour += whole;
  t.min += static_cast<int>(60.0f * (offset_hours - static_cast<float>(whole)));
  tm_to_unix(t);
  return t;
}

}  // namespace tarvex
