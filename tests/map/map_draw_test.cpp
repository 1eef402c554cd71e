// The map view and everything drawn on the map, on small buffers.
#include "map/map_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "map/map_view.h"
#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/timeconv.h"
#include "prefs/pref_table.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

// A colour that inked() reports as drawn, since inked() takes any non-zero red, green or blue as
// ink.
const RgbColor kInk{0, 255, 0, 0};

// A fresh w x h canvas. The checks for pixels that are not inked rely on it starting black.
RGBI canvas(int w, int h) {
  RGBI c;
  c.renew(w, h);
  return c;
}

// If get_rgbpoint reports failure, the && short-circuits and the pixel counts as not inked.
bool inked(const RGBI& c, int x, int y) {
  RgbColor p;
  return get_rgbpoint(&c, &p, x, y) && (p.red | p.green | p.blue) != 0;
}

// The longest run of inked pixels in any row.
int longest_row_run(const RGBI& c) {
  // The run resets at every blank pixel, so a single long horizontal stroke shows up as a large
  // result, while scattered dots stay small.
  int best = 0;
  for (int y = 0; y < c.height; ++y) {
    int run = 0;
    for (int x = 0; x < c.width; ++x) {
      run = inked(c, x, y) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// GeoPos holds radians as floats, so each degree value is converted and narrowed here.
GeoPos point_deg(double lon, double lat) {
  GeoPos p;
  p.lon = static_cast<float>(deg_to_rad(lon));
  p.lat = static_cast<float>(deg_to_rad(lat));
  return p;
}

Settings default_settings() {
  Settings s;
  build_pref_defaults(s);
  return s;
}

// At 400 rows, ppl is 400 / 180 = 2.2222223f. The spans truncate the float quotients, so 400 / ppl
// lands just under 180 and gives 179.
TEST(MapView, ResizeScrollAndTheScrollRule) {
  MapView v;
  map_resize(v, 1000, 400);
  EXPECT_FLOAT_EQ(v.ppl, 400.0f / 180.0f);
  EXPECT_EQ(v.span_x, 449);  // int(1000 / 2.2222223f)
  EXPECT_EQ(v.span_y, 179);

  // At zoom 2, origin 90 puts longitude -90 at the left edge, and map_x maps it back to column 0.
  MapView z;
  z.zoom_x = z.zoom_y = 2;
  scroll_to_x(z, 90, 0);
  apply_scroll_rule(z);
  EXPECT_EQ(z.origin_x, 90);
  EXPECT_DOUBLE_EQ(map_lon(z, 0), -90.0) << "the left edge shows longitude -90";
  EXPECT_EQ(map_x(z, -90), 0);

  // At zoom 1 the page is 359 of 360: origins 0 and 1 only.
  EXPECT_EQ(scroll_page(360, 1), 359);
  EXPECT_EQ(scroll_page(360, 0.25f), 359) << "a zoom below 1 pages as zoom 1";
  EXPECT_EQ(scroll_page(1, 1), 1) << "page 0 becomes 1";
  // At zoom 1 the page is 359 of 360, so the origin is clamped into 0..1: -5 becomes 0, and 2 or
  // 300 become 1.
  for (auto [given, kept] : {std::pair{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {300, 1}}) {
    MapView w;
    w.origin_x = given;
    apply_scroll_rule(w);
    EXPECT_EQ(w.origin_x, kept) << given;
  }
  // At zoom 2 the page is int(359 / 2) = 179, so the largest origin is 360 - 179 = 181.
  MapView w2;
  w2.zoom_x = 2;
  w2.origin_x = 300;
  apply_scroll_rule(w2);
  EXPECT_EQ(w2.origin_x, 181);
}

// Zooming in about the centre of the 360 x 180 view shows 180 x 90, so the origin moves to 90, 45.
TEST(MapView, ZoomPanAndReset) {
  MapView v;  // 360 x 180 degrees shown
  zoom_in_centre(v);
  EXPECT_EQ(v.zoom_x, 2);
  EXPECT_EQ(v.origin_x, 90);
  EXPECT_EQ(v.origin_y, 45);
  // Each pan moves by a quarter of what is shown: 180 / 4 = 45 east, and 90 / 4 = 22.5 north,
  // truncated.
  pan_east(v);
  EXPECT_EQ(v.origin_x, 135);
  pan_north(v);
  EXPECT_EQ(v.origin_y, 22);  // int(45 - 22.5)
  // The centre at 135 + 90 = 225 is kept, so the full 360 width starts at 225 - 180 = 45.
  zoom_out_centre(v);
  EXPECT_EQ(v.zoom_x, 1);
  EXPECT_EQ(v.origin_x, 45);
  zoom_out_centre(v);
  EXPECT_EQ(v.zoom_x, 0.5f) << "zooming out about the centre has no lower limit";
  // Ten doublings from 0.5 would reach 512, but zoom_in_centre stops at 32.
  for (int i = 0; i < 10; ++i) zoom_in_centre(v);
  EXPECT_EQ(v.zoom_x, 32);

  // The menu path reaches 64 in six doublings, while the key path stops at 32. With lon 5, the
  // expected origin_x is int(185 - 5.61) = 179 and origin_y is int(38 - 2.80) = 35.
  MapView menu, key;
  for (int i = 0; i < 6; ++i) {
    zoom_in_at(menu, 5, 52, false);
    zoom_in_at(key, 5, 52, true);
  }
  EXPECT_EQ(menu.zoom_x, 64);
  EXPECT_EQ(key.zoom_x, 32);
  EXPECT_EQ(key.origin_x, static_cast<int>(5 + 180 - 359 / 64.0));
  EXPECT_EQ(key.origin_y, static_cast<int>(90 - 52 - 179 / 64.0));
  // Five halvings bring 32 down to 1, and the last three leave it there.
  for (int i = 0; i < 8; ++i) zoom_out_at(key, 5, 52, true);
  EXPECT_EQ(key.zoom_x, 1) << "the key o stops at 1";
  reset_view(key);
  EXPECT_EQ(key.origin_x, 0);
  EXPECT_EQ(key.zoom_y, 1);
}

// The footprint's half-angle is acos(R / (R + h)), about 27.3 degrees for 800 km. From 80 north it
// therefore passes the pole, and the outline has to wrap through every longitude.
TEST(MapDraw, FootprintRoundThePoleDrawsNoLineAcrossTheMap) {
  MapView v;
  RGBI c = canvas(720, 360);
  // 800 km up at 80 degrees north: the footprint reaches over the pole.
  draw_visibility_circle(c, v, 800e3, deg_to_rad(20), deg_to_rad(80), 0, kInk);
  // At 2 pixels a degree, 60 degrees is 120 pixels. A longer run would mean two far-apart outline
  // points were joined across the map.
  EXPECT_LT(longest_row_run(c), 60 * 2) << "points 60 degrees apart are never joined";
  for (int x = 0; x < 720; x += 10) {
    bool any = false;
    for (int y = 0; y < 90 && !any; ++y) any = inked(c, x, y);
    EXPECT_TRUE(any) << "the outline runs round the pole, column " << x;
  }
  // A footprint away from the poles is one closed ring about its centre.
  RGBI d = canvas(720, 360);
  // Centred on 0, 0, the ring leaves its centre blank. Its northern edge lies near latitude
  // lambda, and one extra row is allowed for rounding.
  draw_visibility_circle(d, v, 800e3, 0, 0, 0, kInk);
  EXPECT_FALSE(inked(d, map_x(v, 0), map_y(v, 0)));
  const double lambda = rad_to_deg(std::acos(6378135.0 / (6378135.0 + 800e3)));
  EXPECT_TRUE(inked(d, map_x(v, 0), map_y(v, lambda)) || inked(d, map_x(v, 0), map_y(v, lambda) + 1));
}

TEST(MapDraw, GroundTrackAcrossTheDateLineHasNoLineAcrossTheMap) {
  // The fixture is searched by name, and the test stops at once if that satellite is absent.
  const auto sats = testing::load_tle_fixture(std::string(TARVEX_SOURCE_DIR) + "/data/weather.txt");
  const Satellite* noaa = nullptr;
  for (const auto& f : sats)
    if (f.sat.name == "NOAA 19") noaa = &f.sat;
  ASSERT_NE(noaa, nullptr);
  // Find a moment whose track window crosses the date line.
  TimeRec now = unix_to_tm(1516579200);  // 2018-01-22 00:00
  double cross_lat = 0;
  // Minute by minute for up to 200 minutes, the two positions one minute apart in the track window
  // are compared. A longitude jump of more than 3 radians means that minute crosses the date line.
  for (int step = 0; step < 200; ++step, now.min += 1) {
    tm_to_unix(now);
    GeoPos a, b;
    TimeRec t0 = now, t1 = now;
    t0.min += 10;
    t1.min += 11;
    ASSERT_TRUE(sat_position(t0, noaa->kepler, a));
    ASSERT_TRUE(sat_position(t1, noaa->kepler, b));
    cross_lat = rad_to_deg((a.lat + b.lat) / 2);
    if (std::fabs(a.lon - b.lon) > 3) break;
  }
  MapView v;
  RGBI c = canvas(720, 360);
  draw_ground_track(c, v, *noaa, now, kInk);
  // A segment joining the two edges would ink some 600 columns about the crossing.
  const int yc = map_y(v, cross_lat);
  int across = 0;
  for (int y = std::max(0, yc - 12); y < std::min(360, yc + 12); ++y)
    for (int x = 60; x < 660; ++x) across += inked(c, x, y);
  EXPECT_LT(across, 100) << "a segment crossing the map's edge is left out";
  // Both 20-column strips at the edges must hold ink, which shows that the track was drawn on both
  // sides of the cut.
  int left = 0, right = 0;  // the track reaches both edges
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 20; ++x) {
      left += inked(c, x, y);
      right += inked(c, 719 - x, y);
    }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

// Phase codes 50 and 150 must produce identical buffers. In them, the pixel 6 right of the centre
// gets the lit colour (red 255) and the pixel 6 left the dark one (153). Code 100 lights both
// sides.
TEST(MapDraw, MoonPhasesLightTheirSide) {
  MapView v;
  const RgbColor white{0, 255, 255, 255}, grey{0, 153, 153, 153};
  const GeoPos at = point_deg(0, 0);
  RGBI p50 = canvas(720, 360), p150 = canvas(720, 360), full = canvas(720, 360);
  draw_body_symbol(p50, v, at, 50, white, grey);
  draw_body_symbol(p150, v, at, 150, white, grey);
  draw_body_symbol(full, v, at, 100, white, grey);
  EXPECT_EQ(p50.rgbbuf, p150.rgbbuf) << "codes 50 and 150 light the same half";
  const int x = map_x(v, 0), y = map_y(v, 0);
  RgbColor px;
  ASSERT_TRUE(get_rgbpoint(&p50, &px, x + 6, y));
  EXPECT_EQ(px.red, 255) << "right half lit";
  ASSERT_TRUE(get_rgbpoint(&p50, &px, x - 6, y));
  EXPECT_EQ(px.red, 153) << "left half dark";
  ASSERT_TRUE(get_rgbpoint(&full, &px, x - 6, y));
  EXPECT_EQ(px.red, 255);
  // The pixel 11 right of the centre stays blank, which bounds the disc at radius 10.
  EXPECT_FALSE(inked(full, x + 11, y)) << "radius 10";
}

TEST(MapDraw, MarkNameMovesInsideAtTheRightEdge) {
  MapView v;  // ppl 2
  RGBI c = canvas(720, 360);
  // The mark is a hollow square whose corners are 4 pixels out, with the name starting 12 pixels
  // to the right.
  draw_sat_mark(c, v, point_deg(0, 0), "AB", kInk);
  const int x = map_x(v, 0), y = map_y(v, 0);
  EXPECT_TRUE(inked(c, x - 4, y - 4));
  EXPECT_TRUE(inked(c, x + 4, y + 4));
  EXPECT_FALSE(inked(c, x, y));
  EXPECT_TRUE(inked(c, x + 12 + 2, y + 4)) << "'A' at (x + 12, y + 4): its apex";
  RGBI e = canvas(720, 360);
  // At longitude 175 the mark sits near column 710, where six 8-pixel characters would run past
  // 720. The name therefore starts at 720 - 48 = 672.
  draw_sat_mark(e, v, point_deg(175, 0), "ABCDEF", kInk);
  EXPECT_TRUE(inked(e, 720 - 48 + 2, y + 4)) << "moved to the canvas width - 8 x length";
  RGBI none = canvas(720, 360);
  GeoPos bad;
  // A longitude of 11 radians lies outside ±π, so the point must not be drawn at all.
  bad.lon = 11;
  draw_sat_mark(none, v, bad, "X", kInk);
  EXPECT_EQ(longest_row_run(none), 0) << "an invalid point draws nothing";
}

// Two seconds before the rise the satellite is a pixel or so from the "Up" mark: its
// name and the mark's label must not share a pixel, at any zoom and at the right edge.
TEST(MapDraw, PassLabelsLieClearOfTheSatelliteName) {
  // The satellite sits at latitude -dy / ppl degrees, which at ppl pixels per degree is dy pixels
  // from the mark. The ppl 6 case uses a 2160 x 1080 canvas.
  struct Case {
    int ppl;
    double lon;
    int dy;  // the satellite's offset in pixels from the mark
  };
  for (const Case& c : {Case{2, 0, 0}, Case{2, 0, -2}, Case{2, 0, 2}, Case{6, 10, 1}, Case{2, 175, 0}}) {
    MapView v;
    v.ppl = c.ppl;
    const int w = 360 * c.ppl, h = 180 * c.ppl;
    RGBI name = canvas(w, h), up = canvas(w, h);
    const int x = map_x(v, c.lon), y = map_y(v, 0);
    draw_sat_mark(name, v, point_deg(c.lon, -static_cast<double>(c.dy) / c.ppl), "NOAA 19", kInk);
    draw_pass_mark(up, v, point_deg(c.lon, 0), "Up", kInk);
    int shared = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        // The two squares (a pixel either way for rounding) may share pixels; the labels not.
        const bool in_marks = std::abs(px - x) <= 5 && std::abs(py - y) <= 5 + std::abs(c.dy);
        if (!in_marks && inked(name, px, py) && inked(up, px, py)) ++shared;
      }
    EXPECT_EQ(shared, 0) << "ppl " << c.ppl << " lon " << c.lon << " dy " << c.dy;
    EXPECT_TRUE(inked(up, x - 4, y - 4)) << "the mark itself is where it was";
  }
}

// With ppl 1 and zoom 2, the canvas shows 2 pixels per degree from longitude -90 and latitude 45.
// Column 200 is therefore longitude 10, and row 100 is latitude -5.
TEST(MapDraw, RasterStaysWhenTheViewIsScrolled) {
  Settings s = default_settings();
  MapView v;
  v.ppl = 1;
  v.zoom_x = v.zoom_y = 2;
  v.origin_x = 90;
  v.origin_y = 45;
  RGBI c = canvas(360, 180);
  draw_raster(c, v, s);
  RgbColor p;
  ASSERT_TRUE(get_rgbpoint(&c, &p, map_x(v, 0), 100));
  EXPECT_EQ(p.red, 0xf0) << "the meridian in the raster colour";
  ASSERT_TRUE(get_rgbpoint(&c, &p, map_x(v, 15), 100));
  // 0xf0 / 1.6 truncates to 150.
  EXPECT_EQ(p.red, static_cast<int>(0xf0 / 1.6)) << "other meridians in the minor colour";
  ASSERT_TRUE(get_rgbpoint(&c, &p, 200, map_y(v, 0)));
  EXPECT_EQ(p.red, 0xf0) << "the equator";
  ASSERT_TRUE(get_rgbpoint(&c, &p, 200, map_y(v, 30)));
  EXPECT_EQ(p.red, static_cast<int>(0xf0 / 1.6));
}

// The reference for the night side: the per-point rule applied pixel by pixel.
RGBI shade_reference(const RGBI& bg, const MapView& v, const GeoPos* sun, const Settings& s) {
  RGBI out = canvas(bg.width, bg.height);
  for (int y = 0; y < bg.height; ++y)
    for (int x = 0; x < bg.width; ++x) {
      float f = 1;
      if (sun) {
        const double lon = map_lon(v, x), lat = map_lat(v, y);
        if (lon < -180 || lon > 180 || lat < -90 || lat > 90) continue;
        if (s.sunshadow && s.shadow_fact != 0 && sun_below_horizon(lon, lat, *sun)) f = s.shadow_fact;
      }
      for (int k = 0; k < 3; ++k) {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * bg.width + x) + k;
        out.rgbbuf[i] = static_cast<std::uint8_t>(static_cast<float>(bg.rgbbuf[i]) * f);
      }
    }
  return out;
}

// A fixed-seed linear congruential sequence, taking the byte above bit 16, gives a reproducible,
// varied background.
RGBI noise(int w, int h) {
  RGBI c = canvas(w, h);
  unsigned v = 12345;
  for (auto& b : c.rgbbuf) {
    v = v * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(v >> 16);
  }
  return c;
}

TEST(MapShade, EveryPixelGetsThePerPointFactor) {
  Settings s = default_settings();
  const RGBI bgpic = noise(360, 180);
  // The cases cover a sun beside the date line and at both poles, a map smaller than the canvas
  // (zoom 0.5), and a deep zoom near the origin. The buffers must match byte for byte.
  const struct {
    double sun_lon, sun_lat;
    float zoom;
    int ox, oy;
  } cases[] = {{0, 0, 1, 0, 0},        {123.4, -23.4, 1, 0, 0}, {-179.9, 20.1, 1, 1, 0},
               {45, 23.44, 2, 90, 45}, {-60, -10, 0.5f, 0, 0},   {170, 5, 4, 300, 100},
               {10, 89.9, 1, 0, 0},    {-100, -90, 1, 0, 0},     {0.05, 0.05, 32, 175, 85}};
  for (const auto& c : cases) {
    MapView v;
    v.ppl = 1;
    v.zoom_x = v.zoom_y = c.zoom;
    v.origin_x = c.ox;
    v.origin_y = c.oy;
    const GeoPos sun = point_deg(c.sun_lon, c.sun_lat);
    MapBackground bg;
    keep_background(bgpic, bg);
    RGBI out = canvas(360, 180);
    shade_map(out, bg, v, &sun, s);
    const RGBI want = shade_reference(bgpic, v, &sun, s);
    EXPECT_TRUE(out.rgbbuf == want.rgbbuf) << c.sun_lon << " " << c.sun_lat << " zoom " << c.zoom;
  }
}

// A uniform 200 grey makes each factor readable from one channel. With the sun at 0, 0, the
// day-night boundary falls at longitude ±90, so 80 stays lit and 100 is darkened.
TEST(MapShade, NightSideWhereTheSunIsDownAndNowhereWhenSwitchedOff) {
  Settings s = default_settings();
  RGBI grey = canvas(720, 360);
  std::fill(grey.rgbbuf.begin(), grey.rgbbuf.end(), std::uint8_t{200});
  MapView v;
  const GeoPos sun = point_deg(0, 0);
  MapBackground bg;
  keep_background(grey, bg);
  RGBI out = canvas(720, 360);
  shade_map(out, bg, v, &sun, s);
  RgbColor p;
  auto red_at = [&](double lon, double lat) {
    get_rgbpoint(&out, &p, map_x(v, lon), map_y(v, lat));
    return static_cast<int>(p.red);
  };
  EXPECT_EQ(red_at(0, 0), 200) << "day under the sun";
  EXPECT_EQ(red_at(170, 0), 160) << "night opposite, 200 x 0.8";
  EXPECT_EQ(red_at(179.9, 0), 160) << "and at the antisolar point itself";
  EXPECT_EQ(red_at(80, 0), 200);
  EXPECT_EQ(red_at(100, 0), 160);

  // Turning shading off, or setting a factor of 0, both produce an unchanged copy.
  for (auto [shadow, fact] : {std::pair{false, 0.8f}, {true, 0.0f}}) {
    s.sunshadow = shadow;
    s.shadow_fact = fact;
    shade_map(out, bg, v, &sun, s);
    EXPECT_TRUE(out.rgbbuf == grey.rgbbuf) << "no night side";
  }

  // Without a background of the canvas's size the rest stays black; with a sun, so do
  // pixels off the map.
  s = default_settings();
  // At zoom 0.5 the 360 degrees fill only half the 720 columns, so column 400 lies past longitude
  // 180.
  MapView small;
  small.zoom_x = small.zoom_y = 0.5f;
  shade_map(out, bg, small, &sun, s);
  EXPECT_FALSE(inked(out, 400, 100)) << "beyond longitude 180 at zoom 0.5";
  EXPECT_TRUE(inked(out, 100, 100));
  shade_map(out, bg, small, nullptr, s);
  EXPECT_TRUE(inked(out, 400, 100)) << "without a sun every pixel is copied";
}

// The SAT_FIXED entry has neither vis nor sel set, so it is not drawn and is skipped. b is drawn
// through sel, and a and c share a point, so a wins as the earlier one.
TEST(MapDraw, NearestSatelliteKeepsTheEarlierOnTiesAndSkipsWhatIsNotDrawn) {
  SatList sats;
  Satellite& hidden = sat_append(sats);  // "FIXED" as the bundled station has it
  hidden.kind = SAT_FIXED;
  hidden.subsat = point_deg(0, 0);
  Satellite& a = sat_append(sats);
  a.subsat = point_deg(10, 0);
  a.vis = 1;
  Satellite& b = sat_append(sats);
  b.subsat = point_deg(-10, 0);
  b.sel = 1;
  Satellite& c = sat_append(sats);
  c.subsat = point_deg(10, 0);
  c.vis = 1;
  MapView v;
  // The marks where the map draws them, from the stored sub-points.
  const int ax = map_x(v, rad_to_deg(a.subsat.lon)), ay = map_y(v, rad_to_deg(a.subsat.lat));
  const int bx = map_x(v, rad_to_deg(b.subsat.lon)), hx = map_x(v, rad_to_deg(hidden.subsat.lon));
  EXPECT_EQ(nearest_satellite(sats, v, ax - 3, ay + 2), a.id);
  EXPECT_EQ(nearest_satellite(sats, v, bx - 4, ay), b.id);
  // a and b are 10 degrees, or 20 pixels, from the click, so nothing lies in reach until the
  // hidden satellite is made visible.
  EXPECT_EQ(nearest_satellite(sats, v, hx + 2, ay), kNoSat) << "the hidden one is nearer, the others far";
  hidden.vis = 1;
  EXPECT_EQ(nearest_satellite(sats, v, hx + 2, ay), hidden.id);
  EXPECT_EQ(nearest_satellite(SatList{}, v, 0, 0), kNoSat);
  // A click a few pixels beyond every mark picks none: it only focuses the map.
  EXPECT_EQ(nearest_satellite(sats, v, ax + kMapPickPixels + 1, ay), kNoSat);
  EXPECT_EQ(nearest_satellite(sats, v, ax, ay + kMapPickPixels + 1), kNoSat);
  // A click exactly kMapPickPixels away still picks, while one pixel further picks nothing.
  EXPECT_EQ(nearest_satellite(sats, v, ax + kMapPickPixels, ay), a.id);
}

// The observer at 5 east, 52 north gets a mark with red and blue at 255. The followed satellite's
// radio horizon is counted as pixels whose first byte is 0 and third 255.
TEST(MapDraw, OverlaysMarkTheObserverAndTheFollowedSatellitesHorizon) {
  Settings s = default_settings();
  s.observer = point_deg(5, 52);
  MapView v;
  RGBI c = canvas(720, 360);
  Satellite sat;
  sat.orbit.height = 850e3;
  draw_overlays(c, v, s, &sat);
  const int x = map_x(v, 5), y = map_y(v, 52);
  RgbColor p;
  ASSERT_TRUE(get_rgbpoint(&c, &p, x - 4, y - 4));
  EXPECT_EQ(p.red, 255);
  EXPECT_EQ(p.blue, 255) << "Clr.ref_mark";
  int blue = 0;
  for (int i = 0; i < 720 * 360; ++i)
    blue += c.rgbbuf[3 * i] == 0 && c.rgbbuf[3 * i + 2] == 255;
  EXPECT_GT(blue, 100) << "radio horizon in Clr.radio_hor";
  RGBI d = canvas(720, 360);
  // The same call with a SAT_SUN satellite must leave no pixel in the horizon colour.
  sat.kind = SAT_SUN;
  draw_overlays(d, v, s, &sat);
  blue = 0;
  for (int i = 0; i < 720 * 360; ++i) blue += d.rgbbuf[3 * i] == 0 && d.rgbbuf[3 * i + 2] == 255;
  EXPECT_EQ(blue, 0) << "no horizon for the sun";
}

}  // namespace
}  // namespace tarvex
