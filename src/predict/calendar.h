// The PostScript pass calendar: one block per month (local time of day across, day of
// the month down), one bar per pass of one satellite, filled for southbound passes,
// three blocks to a page. The hour range is taken over the whole prediction list, so
// the blocks of every satellite's calendar share one time axis.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"

namespace tarvex {

struct CalendarParams {
  SatId sat = kNoSat;     // whose passes get bars
  std::string sat_name;   // its name, for the file name
  TimeRec start;          // prediction start, UTC
  float utc_offset = 0;   // hours
  GeoPos observer;        // rad
};

// "<name>_<local month of the start>.ps", the name made safe by file_name_part and its
// '-' turned into '_' as well.
std::string calendar_file_name(std::string_view sat_name, const TimeRec& start, float utc_offset);

// Writes the calendar of the passes of `params.sat` in `passes` to `file`.
void write_calendar(std::FILE* file, const PassList& passes, const CalendarParams& params,
                    UiSink& ui);

// Writes the calendar to `path` (or the calendar's own name when empty), replacing an
// old file only with a complete new one; reports success with an "Info" box. Returns 0
// on success.
int save_calendar(const std::string& path, const PassList& passes, const CalendarParams& params,
                  UiSink& ui);

}  // namespace tarvex
