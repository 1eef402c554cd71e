#include "views/sky_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "raster/font8x8.h"
#include "predict/local_time.h"
#include "predict/pass_search.h"

namespace tarvex {
namespace {

constexpr int kPlotWidth = 720;      // pixels of the axis, whatever the span
constexpr int kRowHeight = 14;
constexpr int kBoxInset = 2;         // pixels between a box and its row's edges
constexpr int kTopHeight = 30;       // zone line, hour labels, tick marks
constexpr int kNameChars = 16;       // longest name shown whole
constexpr int kMargin = 8;
// A pass that rises before the axis ends still sets after it: the search runs this far
// past the end so that its set is known (no low orbit is up for an hour).
constexpr std::int64_t kSearchPastEnd = 3600;

RgbColor rgb(int r, int g, int b) {
  RgbColor c;
  c.red = static_cast<std::uint16_t>(r);
  c.green = static_cast<std::uint16_t>(g);
  c.blue = static_cast<std::uint16_t>(b);
  return c;
}

// Hours between labelled ticks: about one label per 60 pixels.
int tick_hours(int hours) {
  if (hours <= 12) return 1;
  if (hours <= 24) return 2;
  return 4;
}

std::int64_t offset_seconds(float utc_offset) { return std::llround(static_cast<double>(utc_offset) * 3600.0); }

}  // namespace

SkyLayout sky_layout(const std::vector<SkyRowName>& rows, const TimeRec& now, int hours, float utc_offset) {
  SkyLayout l;
  hours = std::clamp(hours, kSkyHoursMin, kSkyHoursMax);
  l.now_unix = unix_seconds(now);
  l.start_unix = l.now_unix - ((l.now_unix % 3600) + 3600) % 3600;
  l.end_unix = l.start_unix + hours * 3600LL;
  l.utc_offset = utc_offset;
  std::size_t longest = 4;
  for (const SkyRowName& r : rows) longest = std::max(longest, std::min<std::size_t>(r.name.size(), kNameChars));
  l.label_w = static_cast<int>(longest) * kFontCellWidth + kMargin;
  l.plot_w = kPlotWidth;
  l.top_h = kTopHeight;
  l.row_h = kRowHeight;
  l.rows = static_cast<int>(rows.size());
  l.width = l.label_w + l.plot_w + kMargin;
  l.height = l.top_h + l.rows * l.row_h + kMargin;
  return l;
}

int sky_x(const SkyLayout& l, std::int64_t unix_seconds) {
  const double span = static_cast<double>(l.end_unix - l.start_unix);
  const double at = static_cast<double>(unix_seconds - l.start_unix) * l.plot_w / span;
  return l.label_w + static_cast<int>(std::floor(std::clamp(at, -1e6, 1e6)));
}

std::vector<SkyBox> sky_boxes(const SkyLayout& l, const std::vector<SkyRowName>& rows, const PassList& passes) {
  std::vector<SkyBox> out;
  for (const PassInfo& p : passes) {
    if (p.los_time < l.start_unix || p.aos_time >= l.end_unix) continue;
    const auto row = std::find_if(rows.begin(), rows.end(), [&p](const SkyRowName& r) { return r.sat == p.sat; });
    if (row == rows.end()) continue;
    SkyBox b;
    b.row = static_cast<int>(row - rows.begin());
    b.x0 = std::max(sky_x(l, p.aos_time), l.label_w);
    b.x1 = std::min(std::max(sky_x(l, p.los_time), b.x0), l.label_w + l.plot_w - 1);
    b.y0 = l.top_h + b.row * l.row_h + kBoxInset;
    b.y1 = l.top_h + (b.row + 1) * l.row_h - kBoxInset - 1;
    b.pass = p;
    out.push_back(b);
  }
  return out;
}

const SkyBox* sky_box_at(const std::vector<SkyBox>& boxes, int x, int y) {
  for (const SkyBox& b : boxes)
    if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return &b;
  return nullptr;
}

RgbColor sky_shade(float max_elev) {
  // Dark blue for a grazing pass through green to warm yellow overhead: the eye finds
  // the high passes first.
  struct Stop {
    double deg;
    int r, g, b;
  };
  static constexpr Stop kStops[] = {{0, 40, 70, 160}, {30, 50, 170, 90}, {90, 250, 220, 60}};
  const double d = std::clamp(static_cast<double>(rad_to_deg(max_elev)), 0.0, 90.0);
  std::size_t i = 0;
  while (i + 2 < std::size(kStops) && d > kStops[i + 1].deg) ++i;
  const Stop& a = kStops[i];
  const Stop& b = kStops[i + 1];
  const double f = (d - a.deg) / (b.deg - a.deg);
  auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
  return rgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

void draw_sky(RGBI& out, const SkyLayout& l, const std::vector<SkyRowName>& rows, const std::vector<SkyBox>& boxes) {
  out.renew(l.width, l.height);
  const RgbColor back = rgb(24, 24, 28), grid = rgb(70, 70, 78), row_line = rgb(44, 44, 50), text = rgb(230, 230, 230),
                 now_line = rgb(255, 70, 70), dark_text = rgb(0, 0, 0);
  draw_rgbrect(&out, back, 0, 0, l.width, l.height, true);

  // Zone name and the date at the left end of the axis, in that zone.
  const std::int64_t off = offset_seconds(l.utc_offset);
  const TimeRec day = unix_to_tm(l.start_unix + off);
  char head[96];
  std::snprintf(head, sizeof head, "%04d-%02d-%02d  %s", day.year + 1900, day.mon + 1, day.mday,
                time_zone_label(l.utc_offset).c_str());
  draw_rgbstring(&out, text, l.label_w, 2, head);

  // Ticks at the full local hours, labelled with the hour.
  const int step = tick_hours(static_cast<int>((l.end_unix - l.start_unix) / 3600)) * 3600;
  const std::int64_t first_local = l.start_unix + off;
  std::int64_t t = l.start_unix + (((-first_local) % 3600) + 3600) % 3600;
  for (; t <= l.end_unix; t += 3600) {
    const TimeRec local = unix_to_tm(t + off);
    const bool labelled = (local.hour * 3600) % step == 0;
    const int x = sky_x(l, t);
    if (x > l.label_w + l.plot_w) break;
    draw_rgbline(&out, grid, x, l.top_h - (labelled ? 6 : 3), x, l.height - kMargin);
    if (labelled) {
      char hh[8];
      std::snprintf(hh, sizeof hh, "%02d", local.hour);
      const int tx = std::min(x - kFontCellWidth, l.label_w + l.plot_w - 2 * kFontCellWidth);
      draw_rgbstring(&out, text, std::max(tx, l.label_w), 13, hh);
    }
  }

  for (int r = 0; r < l.rows; ++r) {
    const int y = l.top_h + r * l.row_h;
    draw_rgbline(&out, row_line, 0, y, l.label_w + l.plot_w - 1, y);
    std::string name = rows[static_cast<std::size_t>(r)].name;
    if (name.size() > static_cast<std::size_t>(kNameChars)) name.resize(kNameChars);
    draw_rgbstring(&out, text, 2, y + (l.row_h - 8) / 2, name);
  }

  for (const SkyBox& b : boxes) {
    const RgbColor c = sky_shade(b.pass.max_elev);
    draw_rgbrect(&out, c, b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1, true);
    // The maximum in whole degrees where the box has room for it.
    char deg[8];
    std::snprintf(deg, sizeof deg, "%d", static_cast<int>(std::lround(rad_to_deg(b.pass.max_elev))));
    const int w = static_cast<int>(std::char_traits<char>::length(deg)) * kFontCellWidth;
    if (b.x1 - b.x0 + 1 >= w + 2) draw_rgbstring(&out, dark_text, (b.x0 + b.x1 + 1 - w) / 2 + 1, b.y0 + 1, deg);
  }

  if (l.now_unix >= l.start_unix && l.now_unix <= l.end_unix) {
    const int x = sky_x(l, l.now_unix);
    draw_rgbline(&out, now_line, x, l.top_h - 6, x, l.height - kMargin);
  }
}

PassList sky_passes(SatList& work, const SkyLayout& l, const PredictParams& p, UiSink& ui, bool* cancelled) {
  std::vector<Satellite*> sats;
  for (Satellite& s : work)
    if (s.kind == SAT_NORMAL) sats.push_back(&s);
  const TimeRec start = unix_to_tm(l.start_unix);
  const TimeRec end = unix_to_tm(std::min(l.end_unix + kSearchPastEnd, kEndTimeUnix));
  PassList all;
  bool cancel = false;
  ui.progress_open("Searching passes...", true);
  for (std::size_t i = 0; i < sats.size() && !cancel; ++i) {
    Satellite& sat = *sats[i];
    // The pass up at the start, from its real rise: the search below passes over it.
    if (const std::optional<PassInfo> up = pass_in_progress(sat, start, p)) pass_append(all) = *up;
    // Two or more satellites: predict_sat shows no progress of its own.
    PassList found = predict_sat(sat, start, end, 2, p, null_sink());
    for (const PassInfo& ps : found)
      if (ps.aos_time < l.end_unix) pass_append(all) = ps;
    cancel = ui.progress_update(static_cast<double>(i + 1) / static_cast<double>(sats.size()));
  }
  ui.progress_close();
  // list::sort is stable: passes rising in the same second keep the satellite order.
  all.sort([](const PassInfo& a, const PassInfo& b) { return a.aos_time < b.aos_time; });
  if (cancelled) *cancelled = cancel;
  return all;
}

}  // namespace tarvex
