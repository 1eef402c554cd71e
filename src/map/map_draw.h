// Everything drawn on the world map: the coordinate raster, the night side, the
// satellite marks with their names, footprints and radio horizons, the ground track,
// the sun and moon symbols, the observer and controller marks; and the frame that the
// window's canvas and `tarvex-cli map` both show. All of it draws into an RGBI buffer
// with the primitives of qwid/rgbdraw.h, so it runs without a display.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "map/map_view.h"
#include "orbit/records.h"
#include "orbit/shown_positions.h"
#include "platform/rgb_color.h"
#include "prefs/settings.h"
#include "raster/rgbdraw.h"

namespace tarvex {

// The canvas as it stood after the last background rendering (map image and raster),
// from which every tick rebuilds the picture with the night side.
struct MapBackground {
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
  int width = 0;
  int height = 0;
  // Work space of the shading, kept between ticks so that a tick allocates nothing.
  std::vector<double> column_cos;
  std::vector<int> column_runs;
};

// Takes the canvas as the new background.
void keep_background(const RGBI& canvas, MapBackground& bg);

// True when the sun, at sub-solar point `sun` (radians), is below the horizon at
// (lon_deg, lat_deg): the per-point rule of the night side.
bool sun_below_horizon(double lon_deg, double lat_deg, const GeoPos& sun);

// Rebuilds every canvas pixel from the background: with a sun, pixels off the map
// (longitude outside -180..180 or latitude outside -90..90) are black and pixels where
// the sun is down are darkened by "Shadow_fact" (when "Sunshadow" is on and the factor
// is not 0); pixels outside the background are black.
void shade_map(RGBI& canvas, MapBackground& bg, const MapView& view, const GeoPos* sun, const Settings& s);

// The raster of meridians and parallels every 15 degrees with labels every 30, in
// "Clr.raster" (the others in that colour / 1.6) and "Clr.number".
void draw_raster(RGBI& canvas, const MapView& view, const Settings& s);

// A square of 9 x 9 pixels around the point with `name` beside it (moved left when it
// would run past the canvas's right edge). Nothing for an invalid point (beyond 10 rad).
void draw_sat_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, std::string_view name,
                   const RgbColor& clr);

// A picked pass's rise, highest and set points ("Up", "Max", "Down"): the same mark, its
// label this many pixels lower than a satellite's name, so that the satellite passing
// the point (as it does at the rise) leaves both readable.
inline constexpr int kPassLabelDown = 10;
void draw_pass_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, std::string_view label,
                    const RgbColor& clr);

// The controller's reported sub-satellite point: two nested squares of 13 and 11 pixels.
void draw_controller_mark(RGBI& canvas, const MapView& view, const GeoPos& sub, const RgbColor& clr);

// The circle on the ground from which an object `height_m` above (lon0, lat0) (radians)
// is seen at `elev` (radians) or higher: a footprint for elevation 0. Points 60 degrees
// or more of longitude apart are not joined, so an outline round a pole draws no line
// across the map.
void draw_visibility_circle(RGBI& canvas, const MapView& view, double height_m, double lon0, double lat0,
                            double elev, const RgbColor& clr);

// The sub-satellite track from 5 minutes before `now` to 40 minutes after it, a point a
// minute, with arrow heads on the second and the last segment. Segments longer than
// 90 pixels across (the ones that cross the map's edge) are left out.
void draw_ground_track(RGBI& canvas, const MapView& view, const Satellite& sat, const TimeRec& now,
                       const RgbColor& clr);

// A sun or moon symbol of radius 10 at the sub-point: lit in the right part as far as
// the phase code says (100 full; codes above 100 count as code - 200).
void draw_body_symbol(RGBI& canvas, const MapView& view, const GeoPos& sub, int phase, const RgbColor& lit,
                      const RgbColor& dark);

// One object by its kind, as the per-satellite update draws it: sun and moon symbols,
// or mark, footprint ("Sat_visual_area") and, for the followed one (sel flag), the
// ground track. Nothing for a failed propagation.
void draw_satellite(RGBI& canvas, const MapView& view, const Satellite& sat, const TimeRec& now, const Settings& s);

// The observer's mark and, for a followed satellite or geostationary object, the radio
// horizons ("Radio_horizon", "Radio_horizon_obs").
void draw_overlays(RGBI& canvas, const MapView& view, const Settings& s, const Satellite* followed);

// The shown or followed satellite whose projected sub-point is nearest to canvas point
// (x, y) and at most `within_px` pixels from it (a click on its mark, not anywhere on
// the map), the earlier one on ties; kNoSat when there is none.
inline constexpr int kMapPickPixels = 8;
SatId nearest_satellite(const SatList& sats, const MapView& view, int x, int y, int within_px = kMapPickPixels);

// What a frame shows besides the background.
struct MapScene {
  const SatList* sats = nullptr;      // sub-points computed for the frame's time
  SatId followed = kNoSat;
  const Settings* settings = nullptr;
  const GeoPos* controller = nullptr;  // the controller's reported sub-point, when shown
};

// The positions a frame needs, as the tracking update computes them: every object that
// is shown (vis), followed (sel) or the sun, the sun first; the shown near-earth sets
// (not the followed one) propagated together in `shown` when given, kept from frame to
// frame.
void compute_map_positions(SatList& sats, const TimeRec& now, const Settings& s, const GeoPos& fixed_point,
                           ShownPositions* shown = nullptr);

// The whole frame of the canvas at `now`: night side from the background, every shown
// object in list order, the controller's point, the overlays.
void render_map_frame(const MapScene& scene, const TimeRec& now, const MapView& view, MapBackground& bg,
                      RGBI& canvas);

}  // namespace tarvex
