// One pass in detail: a table of where the satellite is every N seconds from rise to
// set (azimuth, elevation, range, range rate, Doppler on its downlink), the pass in a
// polar plot with its start and end times, and its elevation against time. The "Pass
// details" window shows these and saves the table; the numbers are those of the track
// file and of tarvex-cli look for the same moments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbit/records.h"
#include "raster/rgbdraw.h"

namespace tarvex {

struct FrequencyTable;

struct Settings;

inline constexpr int kDetailStepDefault = 30;  // seconds
inline constexpr int kDetailStepMin = 1;
inline constexpr int kDetailStepMax = 600;

struct DetailRow {
  std::int64_t unix = 0;             // UTC seconds
  bool failed = false;               // no position at this moment
  float azim = 0;                    // rad
  float elev = 0;                    // rad
  double range_km = 0;
  double closing_kms = 0;            // range rate, km/s, positive approaching
  double doppler_ppm = 0;
  std::optional<double> doppler_hz;  // on the downlink, where one is known
};

// Rows at the rise, every `step_s` seconds after it, and at the set. `sat` is used
// through a copy; the downlink from `freqs` (see downlink_mhz).
std::vector<DetailRow> pass_detail_rows(const Satellite& sat, const PassInfo& pass, int step_s, const Settings& s,
                                        const GeoPos& fixed_point, const FrequencyTable* freqs = nullptr);

// The table as "Save" writes it: a heading naming the satellite, the pass and the
// zone, the column titles, one line per row (local time).
std::string pass_details_text(const std::string& sat_name, const PassInfo& pass, const std::vector<DetailRow>& rows,
                              float utc_offset);

// One row's texts as the window's table shows them: time (local, "HH:MM:SS"), azimuth,
// elevation, range km, range rate km/s, Doppler Hz ("-" where none).
std::vector<std::string> detail_cells(const DetailRow& row, float utc_offset);

// The pass on a polar plot (north up, east right, the horizon the outer circle) in a
// square of `size` pixels, its rise and set marked with their local times.
void draw_pass_polar(RGBI& out, int size, const std::vector<DetailRow>& rows, float utc_offset);

// Elevation (0 to 90 degrees up the side) against time (rise to set along the bottom)
// in `width` x `height` pixels, the axis ends labelled with local times.
void draw_pass_elevation(RGBI& out, int width, int height, const std::vector<DetailRow>& rows, float utc_offset);

}  // namespace tarvex
