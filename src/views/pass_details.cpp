/*
 * Turns one pass into rows of position data and then into text and pictures. pass_detail_rows
 * steps a copy of the satellite through the pass with sat_compute. detail_cells formats one row,
 * and pass_details_text lines those cells up under a heading. draw_pass_polar and
 * draw_pass_elevation plot the same rows into an RGBI picture, skipping rows without a position.
 * Times stay in UTC seconds until written, when they are made local with the offset the caller
 * gives.
 */
#include "views/pass_details.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbit/angles.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "predict/local_time.h"
#include "prefs/settings.h"
#include "raster/font8x8.h"
#include "views/sat_rows.h"
#include "views/sky_chart.h"

namespace tarvex {
namespace {

// Components go into the 16-bit fields unscaled, so the palette below uses 0 to 255.
RgbColor rgb(int r, int g, int b) {
  RgbColor c;
  c.red = static_cast<std::uint16_t>(r);
  c.green = static_cast<std::uint16_t>(g);
  c.blue = static_cast<std::uint16_t>(b);
  return c;
}

// 3661 seconds with offset 0 gives "01:01:01".
std::string hms_local(std::int64_t unix_s, float utc_offset) {
  const TimeRec t = local_time(unix_to_tm(unix_s), utc_offset);
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.min, t.sec);
  return b;
}

// Keeps "HH:MM".
std::string hm_local(std::int64_t unix_s, float utc_offset) { return hms_local(unix_s, utc_offset).substr(0, 5); }

const RgbColor kBack = rgb(24, 24, 28), kGrid = rgb(70, 70, 78), kText = rgb(230, 230, 230),
               kTrack = rgb(250, 220, 60), kRise = rgb(90, 220, 90), kSet = rgb(255, 90, 90);

}  // namespace

// The step is clamped to 1..600 s, and a pass whose LOS precedes its AOS yields no rows. AOS 1000,
// LOS 1070 and step 30 give rows at 1000, 1030, 1060 and 1070. sat_compute updates only the copy,
// so the caller's satellite keeps its look.
std::vector<DetailRow> pass_detail_rows(const Satellite& sat, const PassInfo& pass, int step_s, const Settings& s,
                                        const GeoPos& fixed_point, const FrequencyTable* freqs) {
  std::vector<DetailRow> rows;
  step_s = std::clamp(step_s, kDetailStepMin, kDetailStepMax);
  if (pass.los_time < pass.aos_time) return rows;
  Satellite copy = sat;
  // Looked up once for the whole pass. Without a known downlink, the rows carry no Hz.
  const std::optional<double> mhz = downlink_mhz(sat, freqs);
  auto at = [&](std::int64_t t) {
    DetailRow r;
    r.unix = t;
    sat_compute(unix_to_tm(t), copy, nullptr, &s.observer, true, look_config(s), fixed_point);
    const LookAngles& l = copy.look;
    r.failed = l.failed;
    if (!l.failed) {
      r.azim = l.azim;
      r.elev = l.elev;
      r.range_km = l.range_m / 1000.0;
      r.closing_kms = l.closing_kms;
      r.doppler_ppm = l.doppler_ppm;
      // ppm of MHz is Hz, so 2 ppm on 145.8 MHz gives 291.6 Hz.
      if (mhz) r.doppler_hz = l.doppler_ppm * *mhz;
    }
    rows.push_back(r);
  };
  for (std::int64_t t = pass.aos_time; t < pass.los_time; t += step_s) at(t);
  at(pass.los_time);
  return rows;
}

std::vector<std::string> detail_cells(const DetailRow& row, float utc_offset) {
  // Six cells, all "-" at first. A failed row gets only its time.
  std::vector<std::string> c(6, "-");
  c[0] = hms_local(row.unix, utc_offset);
  if (row.failed) return c;
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", rad_to_deg(row.azim));
  c[1] = b;
  std::snprintf(b, sizeof b, "%.2f", rad_to_deg(row.elev));
  c[2] = b;
  std::snprintf(b, sizeof b, "%.1f", row.range_km);
  c[3] = b;
  std::snprintf(b, sizeof b, "%.3f", row.closing_kms);
  c[4] = b;
  if (row.doppler_hz) {
    std::snprintf(b, sizeof b, "%.0f", *row.doppler_hz);
    c[5] = b;
  }
  return c;
}

std::string pass_details_text(const std::string& sat_name, const PassInfo& pass, const std::vector<DetailRow>& rows,
                              float utc_offset) {
  std::string out;
  char b[256];
  const TimeRec day = local_time(unix_to_tm(pass.aos_time), utc_offset);
  // TimeRec keeps the year less 1900 and the month from 0, as in struct tm.
  std::snprintf(b, sizeof b, "# %s  pass of %04d-%02d-%02d  %s to %s  max elev %.2f  times %s\n", sat_name.c_str(),
                day.year + 1900, day.mon + 1, day.mday, hms_local(pass.aos_time, utc_offset).c_str(),
                hms_local(pass.los_time, utc_offset).c_str(), rad_to_deg(pass.max_elev),
                time_zone_label(utc_offset).c_str());
  out += b;
  std::snprintf(b, sizeof b, "%-8s %8s %8s %10s %10s %10s\n", "Time", "Azim", "Elev", "Range km", "Rate km/s",
                "Doppler Hz");
  out += b;
  for (const DetailRow& r : rows) {
    const std::vector<std::string> c = detail_cells(r, utc_offset);
    std::snprintf(b, sizeof b, "%-8s %8s %8s %10s %10s %10s\n", c[0].c_str(), c[1].c_str(), c[2].c_str(),
                  c[3].c_str(), c[4].c_str(), c[5].c_str());
    out += b;
  }
  return out;
}

void draw_pass_polar(RGBI& out, int size, const std::vector<DetailRow>& rows, float utc_offset) {
  // At the minimum of 64 pixels the radius is 64/2-14 = 18, still positive.
  size = std::max(size, 64);
  out.renew(size, size);
  draw_rgbrect(&out, kBack, 0, 0, size, size, true);
  const int c = size / 2;
  const int radius = size / 2 - 14;  // room for the compass letters
  // The rings lie at one third, two thirds and the full radius, which are elevations 60, 30 and 0
  // degrees.
  for (int ring = 1; ring <= 3; ++ring) draw_rgbcircle(&out, kGrid, c, c, radius * ring / 3 + 1, false);
  draw_rgbline(&out, kGrid, c - radius, c, c + radius, c);
  draw_rgbline(&out, kGrid, c, c - radius, c, c + radius);
  draw_rgbstring(&out, kText, c - 3, 2, "N");
  draw_rgbstring(&out, kText, c + radius + 4, c - 4, "E");
  draw_rgbstring(&out, kText, c - 3, size - 10, "S");
  draw_rgbstring(&out, kText, c - radius - 12, c - 4, "W");
  // Zenith in the middle, horizon on the outer circle.
  auto point = [&](const DetailRow& r) {
    // Below-horizon points are clamped onto the outer circle. At azimuth 90 degrees and elevation
    // 0, the point is (c+radius, c), due east, because y grows downward.
    const double el = std::clamp(static_cast<double>(r.elev), 0.0, kPiD / 2);
    const double d = radius * (1.0 - el / (kPiD / 2));
    return std::pair<int, int>{c + static_cast<int>(std::lround(d * std::sin(r.azim))),
                               c - static_cast<int>(std::lround(d * std::cos(r.azim)))};
  };
  const DetailRow* prev = nullptr;
  const DetailRow* first = nullptr;
  const DetailRow* last = nullptr;
  // Failed rows are skipped, so the track joins the last good row to the next good one across any
  // gap.
  for (const DetailRow& r : rows) {
    if (r.failed) continue;
    if (prev) {
      const auto [x0, y0] = point(*prev);
      const auto [x1, y1] = point(r);
      draw_rgbline(&out, kTrack, x0, y0, x1, y1);
    }
    prev = &r;
    if (!first) first = &r;
    last = &r;
  }
  if (!first) return;
  const auto [ax, ay] = point(*first);
  const auto [lx, ly] = point(*last);
  draw_rgbcircle(&out, kRise, ax, ay, 4, true);
  draw_rgbcircle(&out, kSet, lx, ly, 4, true);
  // The times beside their ends, kept inside the picture.
  auto label = [&](int x, int y, const RgbColor& clr, const std::string& text) {
    const int w = static_cast<int>(text.size()) * kFontCellWidth;
    const int tx = std::clamp(x + 6, 0, size - w);
    const int ty = std::clamp(y - 4, 0, size - 8);
    draw_rgbstring(&out, clr, tx, ty, text);
  };
  label(ax, ay, kRise, hm_local(first->unix, utc_offset));
  label(lx, ly, kSet, hm_local(last->unix, utc_offset));
}

void draw_pass_elevation(RGBI& out, int width, int height, const std::vector<DetailRow>& rows, float utc_offset) {
  // At the minimum of 96x48 the plot spans x 28 to 88 and y 6 to 34.
  width = std::max(width, 96);
  height = std::max(height, 48);
  out.renew(width, height);
  draw_rgbrect(&out, kBack, 0, 0, width, height, true);
  const int left = 28, right = width - 8, top = 6, bottom = height - 14;
  for (int deg : {0, 30, 60, 90}) {
    // 0 degrees lies at the bottom. With bottom 34 and top 6, 30 degrees lands at 34-28*30/90 = 25
    // in integer arithmetic.
    const int y = bottom - (bottom - top) * deg / 90;
    draw_rgbline(&out, kGrid, left, y, right, y);
    char b[8];
    std::snprintf(b, sizeof b, "%d", deg);
    draw_rgbstring(&out, kText, 2, std::clamp(y - 4, 0, height - 8), b);
  }
  // A time span needs two rows. With fewer, only the grid is drawn.
  if (rows.size() < 2) return;
  const double t0 = static_cast<double>(rows.front().unix), t1 = static_cast<double>(rows.back().unix);
  // At least one second, so equal first and last times do not divide by zero.
  const double span = std::max(1.0, t1 - t0);
  auto point = [&](const DetailRow& r) {
    const double el = std::clamp(rad_to_deg(r.elev), 0.0, 90.0);
    return std::pair<int, int>{left + static_cast<int>(std::lround((static_cast<double>(r.unix) - t0) / span * (right - left))),
                               bottom - static_cast<int>(std::lround(el / 90.0 * (bottom - top)))};
  };
  const DetailRow* prev = nullptr;
  for (const DetailRow& r : rows) {
    if (r.failed) continue;
    if (prev) {
      const auto [x0, y0] = point(*prev);
      const auto [x1, y1] = point(r);
      draw_rgbline(&out, kTrack, x0, y0, x1, y1);
    }
    prev = &r;
  }
  draw_rgbstring(&out, kRise, left, height - 9, hm_local(rows.front().unix, utc_offset));
  const std::string end = hm_local(rows.back().unix, utc_offset);
  // The end time is right-aligned to the plot's edge.
  draw_rgbstring(&out, kSet, right - static_cast<int>(end.size()) * kFontCellWidth, height - 9, end);
}

}  // namespace tarvex
