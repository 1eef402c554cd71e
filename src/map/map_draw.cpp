// The map's symbols, raster, overlays and the frame.
#include "map/map_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "platform/numbers.h"

namespace tarvex {
namespace {

// Used only for the visibility circles; the rest of the map works in degrees.
constexpr double kEarthR = 6378135.0;  // metres, the map's spherical Earth
constexpr int kMarkHalf = 4;
constexpr int kTrackMaxStep = 90;      // pixels: a longer segment crosses the map's edge
constexpr int kArrowLength = 10;
constexpr int kSymbolRadius = 10;

int to_int(double v) { return trunc_to<int>(v); }

// A valid sub-point: both angles within 10 rad (an unset or failed point is not).
bool valid_point(const GeoPos& p) { return std::fabs(p.lon) <= 10.0f && std::fabs(p.lat) <= 10.0f; }

// Keeps asin arguments that rounding pushes just past ±1 from turning into NaN.
double clamp_unit(double v) { return std::clamp(v, -1.0, 1.0); }

// Raster lines are clipped to the canvas before they are drawn: the line primitive
// drops a line with any coordinate off the buffer, which would take the whole raster
// away as soon as the view is scrolled.
void raster_vline(RGBI& c, const RgbColor& clr, int x, int y0, int y1) {
  // Example: on a 480-row canvas, y0 = -50 and y1 = 700 become 0 and 479.
  if (x < 0 || x >= c.width) return;
  if (y0 > y1) std::swap(y0, y1);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, c.height - 1);
  if (y0 > y1) return;
  draw_rgbline(&c, clr, x, y1, x, y0);
}

void raster_hline(RGBI& c, const RgbColor& clr, int x0, int x1, int y) {
  if (y < 0 || y >= c.height) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max(x0, 0);
  x1 = std::min(x1, c.width - 1);
  if (x0 > x1) return;
  draw_rgbline(&c, clr, x0, y, x1, y);
}

// Uses the low byte of each channel divided by 1.6 and truncated, so 200 becomes 125.
RgbColor minor_colour(const RgbColor& c) {
  RgbColor m = c;
  m.red = static_cast<std::uint16_t>((c.red & 0xFF) / 1.6);
  m.green = static_cast<std::uint16_t>((c.green & 0xFF) / 1.6);
  m.blue = static_cast<std::uint16_t>((c.blue & 0xFF) / 1.6);
  return m;
}

void arrow_head(RGBI& c, const RgbColor& clr, int x1, int y1, int x2, int y2) {
  // The direction from the tip (x2, y2) back along the segment; two 10-pixel strokes at ±30
  // degrees from it form the head. For a segment from (0,0) to (10,0), the strokes end at (1,5)
  // and (1,-5).
  const double back = std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x1 - x2));
  for (double turn : {deg_to_rad(30), -deg_to_rad(30)}) {
    const int ex = to_int(x2 + kArrowLength * std::cos(back + turn));
    const int ey = to_int(y2 + kArrowLength * std::sin(back + turn));
    draw_rgbline(&c, clr, x2, y2, ex, ey);
  }
}

}  // namespace

// Width and height are stored with the pixels so shade_map can tell where the background stops
// covering the canvas.
void keep_background(const RGBI& canvas, MapBackground& bg) {
  bg.rgb.assign(canvas.rgbbuf.begin(), canvas.rgbbuf.end());
  bg.width = canvas.width;
  bg.height = canvas.height;
}

void draw_raster(RGBI& canvas, const MapView& view, const Settings& s) {
  const RgbColor major = s.clr_raster;
  const RgbColor minor = minor_colour(major);
  const RgbColor number = s.clr_number;
  const int top = map_y(view, 90), bottom = map_y(view, -90);
  const int left = map_x(view, -180), right = map_x(view, 180);
  char label[16];
  for (int lon = -180; lon <= 180; lon += 15) {
    const int x = map_x(view, lon);
    raster_vline(canvas, minor, x, bottom, top);
    // Only multiples of 30 within -179..179 get labels, so the edge meridians -180 and 180 stay
    // unlabelled; a label starts 16 pixels left of its line.
    if (lon >= -179 && lon <= 179 && lon % 30 == 0) {
      std::snprintf(label, sizeof label, "%4d", lon);
      draw_rgbstring(&canvas, number, x - 16, 4, label);
    }
  }
  // The prime meridian and the equator are drawn after the minor lines, so the major colour lies
  // on top.
  raster_vline(canvas, major, map_x(view, 0), bottom, top);
  for (int lat = -90; lat <= 90; lat += 15) {
    const int y = map_y(view, lat);
    raster_hline(canvas, minor, left, right, y);
    if (lat >= -89 && lat <= 89 && lat % 30 == 0) {
      std::snprintf(label, sizeof label, "%3d", lat);
      draw_rgbstring(&canvas, number, 4, y - 8, label);
    }
  }
  raster_hline(canvas, major, left, right, map_y(view, 0));
}

namespace {

void draw_labelled_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, std::string_view name,
                        const RgbColor& clr, int label_down) {
  if (!valid_point(sub)) return;
  const int x = map_x(view, rad_to_deg(sub.lon));
  const int y = map_y(view, rad_to_deg(sub.lat));
  draw_rgbrect(&canvas, clr, x - kMarkHalf, y - kMarkHalf, 2 * kMarkHalf + 1, 2 * kMarkHalf + 1, false);
  // Eight pixels per character. Example: canvas 800 wide, x = 780, name "NOAA 19" (7 chars):
  // 780-4+56+16 = 848 > 800, so the label starts at 800-56 = 744.
  const long long n = static_cast<long long>(name.size());
  const int ty = y - kMarkHalf + 8 + label_down;
  if (static_cast<long long>(x) - kMarkHalf + 8 * n + 16 > canvas.width)
    draw_rgbstring(&canvas, clr, to_int(canvas.width - 8.0 * static_cast<double>(n)), ty, name);
  else
    draw_rgbstring(&canvas, clr, x - kMarkHalf + 16, ty, name);
}

}  // namespace

void draw_sat_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, std::string_view name,
                   const RgbColor& clr) {
  draw_labelled_mark(canvas, view, sub, name, clr, 0);
}

void draw_pass_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, std::string_view label,
                    const RgbColor& clr) {
  draw_labelled_mark(canvas, view, sub, label, clr, kPassLabelDown);
}

void draw_controller_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, const RgbColor& clr) {
  if (!valid_point(sub)) return;
  const int x = map_x(view, rad_to_deg(sub.lon));
  const int y = map_y(view, rad_to_deg(sub.lat));
  draw_rgbrect(&canvas, clr, x - 6, y - 6, 13, 13, false);
  draw_rgbrect(&canvas, clr, x - 5, y - 5, 11, 11, false);
}

void draw_visibility_circle(RGBI& canvas, const MapView& view, double height_m, double lon0, double lat0,
                            double elev, const RgbColor& clr) {
  // The angular radius of the circle. With h = 850 km and elev 0: acos(6378135/7228135) ≈
  // acos(0.8824) ≈ 28.1 degrees. A negative height makes the ratio exceed 1, which gives NaN and
  // ends the call below.
  const double lambda = std::acos(std::cos(elev) * kEarthR / (kEarthR + height_m)) - elev;
  if (!std::isfinite(lambda) || !std::isfinite(lon0) || !std::isfinite(lat0) || std::fabs(lon0) > 10 ||
      std::fabs(lat0) > 10)
    return;
  const double sl = std::sin(lambda), cl = std::cos(lambda);
  const double lon0_deg = rad_to_deg(lon0);
  int px = 0, py = 0;
  double plon = 0;
  for (int a = 0; a < 360; ++a) {
    const double ar = deg_to_rad(a);
    // The destination point at angular distance lambda and bearing a from (lon0, lat0); q is the
    // sine of the longitude offset.
    const double lat = std::asin(clamp_unit(std::cos(ar) * sl * std::cos(lat0) + cl * std::sin(lat0)));
    double q = sl * std::sin(ar) / std::cos(lat);
    if (std::isnan(q)) q = 0;  // a point right on a pole: any longitude will do
    const double b = std::asin(clamp_unit(q));
    const double f = rad_to_deg(b);
    const double reach = lat0 + lambda * std::cos(ar);
    double off = f;
    // asin returns offsets only within ±90 degrees. When lat0 + lambda·cos(a) passes a pole, the
    // point lies on the far meridian. Example: lat0 = 80 degrees, lambda = 28 degrees, a = 0 gives
    // reach 108 degrees, b = 0, so the offset is -180.
    if (!(reach > -kHalfPiD && reach < kHalfPiD)) off = b > 0 ? 180 - f : -180 - f;
    double lon = lon0_deg + off;
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    const int x = map_x(view, lon), y = map_y(view, rad_to_deg(lat));
    // The first point and any jump of 60 degrees or more of longitude are plotted as single points
    // rather than joined.
    if (a > 0 && std::fabs(lon - plon) < 60)
      draw_rgbline(&canvas, clr, px, py, x, y);
    else
      draw_rgbpoint(&canvas, clr, x, y);
    px = x;
    py = y;
    plon = lon;
  }
}

void draw_ground_track(RGBI& canvas, const MapView& view, const Satellite& sat, const TimeRec& now,
                       const RgbColor& clr) {
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) return;
  constexpr int kFirst = -5, kLast = 40;  // minutes from now
  bool have_prev = false;
  int px = 0, py = 0;
  for (int m = kFirst; m <= kLast; ++m) {
    TimeRec t = now;
    // The minute field may leave its range here; tm_to_unix is called on t before sat_position
    // reads it.
    t.min += m;
    tm_to_unix(t);
    GeoPos p;
    // A failed or invalid point breaks the track, so the next valid point starts a new run instead
    // of joining across the gap.
    if (!sat_position(t, sat.kepler, p) || !valid_point(p)) {
      have_prev = false;
      continue;
    }
    const int x = map_x(view, rad_to_deg(p.lon));
    const int y = map_y(view, rad_to_deg(p.lat));
    // Example: a track crossing 180 degrees jumps nearly a full map width and is not joined.
    if (have_prev && std::abs(static_cast<long long>(x) - px) <= kTrackMaxStep) {
      draw_rgbline(&canvas, clr, px, py, x, y);
      if (m == kFirst + 1 || m == kLast) arrow_head(canvas, clr, px, py, x, y);
    }
    have_prev = true;
    px = x;
    py = y;
  }
}

void draw_body_symbol(RGBI& canvas, const MapView& view, const GeoPos& sub, int phase, const RgbColor& lit,
                      const RgbColor& dark) {
  if (!valid_point(sub)) return;
  const int x = map_x(view, rad_to_deg(sub.lon));
  const int y = map_y(view, rad_to_deg(sub.lat));
  // Codes above 100 are folded back: 150 becomes -50, so lit_to is 90 and half the disc is lit;
  // 100 gives 180, fully lit.
  const int p = phase > 100 ? phase - 200 : phase;
  const double lit_to = 1.8 * std::abs(p);
  const int step = kSymbolRadius <= 4 ? 5 : 1;
  // The x offset scales with cos(s), so s = 0 is the right edge and 180 the left; lit columns run
  // from the right.
  for (int s = 0; s <= 180; s += step) {
    const double cs = std::cos(deg_to_rad(s));
    const RgbColor& clr = s <= lit_to ? lit : dark;
    for (int f = -90; f <= 90; f += step) {
      const double fr = deg_to_rad(f);
      draw_rgbpoint(&canvas, clr, to_int(x + kSymbolRadius * std::cos(fr) * cs),
                    to_int(y + kSymbolRadius * std::sin(fr)));
    }
  }
}

void draw_satellite(RGBI& canvas, const MapView& view, const Satellite& sat, const TimeRec& now, const Settings& s) {
  static const RgbColor kYellow{0, 255, 255, 0};
  static const RgbColor kWhite{0, 255, 255, 255};
  static const RgbColor kGrey{0, 153, 153, 153};
  switch (sat.kind) {
    case SAT_SUN:
      // Both colours are the same, so the sun is always drawn as a full disc.
      draw_body_symbol(canvas, view, sat.subsat, 100, kYellow, kYellow);
      return;
    case SAT_MOON:
      draw_body_symbol(canvas, view, sat.subsat, sat.moon_phase, kWhite, kGrey);
      return;
    default:
      break;
  }
  // A failed look computation hides the mark, the footprint and the track together.
  if (sat.look.failed) return;
  draw_sat_mark(canvas, view, sat.subsat, sat.name, sat.sel ? s.clr_sat_mark_sel : s.clr_sat_mark_nsel);
  if (s.sat_visual_area && valid_point(sat.subsat))
    draw_visibility_circle(canvas, view, sat.orbit.height, sat.subsat.lon, sat.subsat.lat, 0,
                           sat.sel ? s.clr_sat_area_sel : s.clr_sat_area_nsel);
  if (sat.sel) draw_ground_track(canvas, view, sat, now, s.clr_sat_track_sel);
}

void draw_overlays(RGBI& canvas, const MapView& view, const Settings& s, const Satellite* followed) {
  const GeoPos& obs = s.observer;
  const int x = map_x(view, rad_to_deg(obs.lon));
  const int y = map_y(view, rad_to_deg(obs.lat));
  draw_rgbrect(&canvas, s.clr_ref_mark, x - kMarkHalf, y - kMarkHalf, 2 * kMarkHalf + 1, 2 * kMarkHalf + 1, false);
  // The observer mark is drawn even with no followed object; the horizons need a followed normal
  // or geostationary object's height.
  if (!followed || (followed->kind != SAT_NORMAL && followed->kind != SAT_GEO)) return;
  if (s.radio_horizon)
    draw_visibility_circle(canvas, view, followed->orbit.height, obs.lon, obs.lat, 0, s.clr_radio_hor);
  if (s.radio_horizon_obs)
    draw_visibility_circle(canvas, view, followed->orbit.height, obs.lon, obs.lat, s.elev_horizon,
                           s.clr_radio_hor_obs);
}

SatId nearest_satellite(const SatList& sats, const MapView& view, int x, int y, int within_px) {
  SatId best = kNoSat;
  double best_d = 0;
  // Distances are compared squared: 8 pixels gives a reach of 64.
  const double reach = static_cast<double>(within_px) * within_px;
  for (const Satellite& sat : sats) {
    // Only what the map draws can be picked from it: a hidden object ("FIXED", a row
    // with "Vis" off) has no current sub-point.
    if (!sat.vis && !sat.sel) continue;
    const double dx = static_cast<double>(map_x(view, rad_to_deg(sat.subsat.lon))) - x;
    const double dy = static_cast<double>(map_y(view, rad_to_deg(sat.subsat.lat))) - y;
    const double d = dx * dx + dy * dy;
    // A sub-point that yields NaN is never picked; the strict comparison on the next line keeps
    // the earlier satellite on ties.
    if (std::isnan(d) || d > reach) continue;
    if (best == kNoSat || d < best_d) {
      best = sat.id;
      best_d = d;
    }
  }
  return best;
}

void compute_map_positions(SatList& sats, const TimeRec& now, const Settings& s, const GeoPos& fixed_point,
                           ShownPositions* shown) {
  const LookConfig cfg = look_config(s);
  Satellite* sun = sat_find(sats, "SUN");
  // The sun is computed before all others and skipped by address in the loop, so it is computed
  // only once.
  if (sun) sat_compute(now, *sun, nullptr, &s.observer, false, cfg, fixed_point);
  if (shown) {
    TimeRec t = now;
    const std::int64_t secs = tm_to_unix(t);
    // All shown sets are propagated together for the frame's instant, milliseconds included,
    // before the loop reads them back.
    shown->propagate(sats, unix_to_jd(static_cast<double>(secs), t.msec));
  }
  for (Satellite& sat : sats) {
    if (&sat == sun || !(sat.vis || sat.sel || sat.kind == SAT_SUN)) continue;
    const PropagatedPosition* given = shown ? shown->find(sat) : nullptr;
    // The followed satellite always gets a null position, so it is computed on its own rather than
    // taken from the shared propagation.
    sat_compute(now, sat, nullptr, &s.observer, false, cfg, fixed_point, sat.sel ? nullptr : given);
  }
}

void render_map_frame(const MapScene& scene, const TimeRec& now, const MapView& view, MapBackground& bg,
                      RGBI& canvas) {
  if (!scene.sats || !scene.settings) return;
  const Settings& s = *scene.settings;
  const Satellite* sun = sat_find(*scene.sats, "SUN");
  // Shading rebuilds every canvas pixel from the background, so it must come first and everything
  // else draws over it; without a SUN entry it gets a null sun.
  shade_map(canvas, bg, view, sun ? &sun->subsat : nullptr, s);
  for (const Satellite& sat : *scene.sats)
    if (sat.vis || sat.sel) draw_satellite(canvas, view, sat, now, s);
  if (scene.controller) draw_controller_mark(canvas, view, *scene.controller, s.clr_sat_mark_ext);
  draw_overlays(canvas, view, s, sat_by_id(*scene.sats, scene.followed));
}

}  // namespace tarvex
