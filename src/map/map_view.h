// The map view: scale, zoom and scroll origin of the world map, the projection between
// geographic degrees and canvas pixels, and the view operations of the keys, menus and
// scroll bars. A plain value: the window owns one, tarvex-cli makes its own.
#pragma once

namespace tarvex {

struct MapView {
  float ppl = 2.0f;     // canvas pixels per degree at zoom 1
  float zoom_x = 1.0f;  // 1 = the whole world
  float zoom_y = 1.0f;
  int origin_x = 0;     // degrees of longitude from -180 at the canvas's left edge
  int origin_y = 0;     // degrees of latitude from +90 at the canvas's top edge
  // Degrees the canvas shows at zoom 1 (its size / ppl, truncated): 360 x 180 until
  // the first resize.
  int span_x = 360;
  int span_y = 180;
};

// Canvas pixel of a longitude or latitude in degrees (truncated toward zero, held
// within the int range).
int map_x(const MapView& v, double lon_deg);
int map_y(const MapView& v, double lat_deg);
// Longitude and latitude in degrees of a canvas pixel.
double map_lon(const MapView& v, double x);
double map_lat(const MapView& v, double y);

// A new canvas size: ppl = min(height / 180, width / 360); the spans follow.
void map_resize(MapView& v, int width, int height);

// The scroll bars' rule: with z the zoom but at least 1, the page is int(extent / z - 1)
// (1 when that is 0) and the origin is held within 0 .. extent - page. Returns the page.
int scroll_page(int extent, float zoom);
void apply_scroll_rule(MapView& v);

// Scroll bar values taken as origins ("hbar" gives x, "vbar" y): int(value - lower).
void scroll_to_x(MapView& v, double value, double lower);
void scroll_to_y(MapView& v, double value, double lower);

// Zoom by 2 about the centre of the view: in (zoom at least 1, at most 32) or out
// (at most 32, no lower limit).
void zoom_in_centre(MapView& v);
void zoom_out_centre(MapView& v);
// Doubles or halves both zoom factors, then centres on (lon, lat) in degrees. With
// `limit`, the zoom is held within 1..32 (the keys); without, it is not (the menu).
void zoom_in_at(MapView& v, double lon_deg, double lat_deg, bool limit);
void zoom_out_at(MapView& v, double lon_deg, double lat_deg, bool limit);
// Sets the origin so that (lon, lat) in degrees is in the middle of the view.
void centre_on(MapView& v, double lon_deg, double lat_deg);
// By a quarter of the visible width or height.
void pan_west(MapView& v);
void pan_east(MapView& v);
void pan_north(MapView& v);
void pan_south(MapView& v);
// Origin 0, 0 and zoom 1, 1.
void reset_view(MapView& v);

}  // namespace tarvex
