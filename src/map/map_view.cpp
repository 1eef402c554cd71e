/*
 * Holds the world map's view in a MapView and changes it for the view operations: projection
 * between degrees and canvas pixels, resizing, zoom, panning, centring and the scroll bars' rule.
 * Only apply_scroll_rule holds the origin within the scroll range, so a caller that needs that
 * calls it after a move.
 */
#include "map/map_view.h"

#include <algorithm>

#include "platform/numbers.h"

namespace tarvex {
namespace {

constexpr float kMaxZoom = 32.0f;

int to_int(double v) { return trunc_to<int>(v); }

// Zoom by 2 about the middle of one axis of `extent` degrees.
void axis_zoom_in(float& zoom, int& origin, int extent) {
  // Moving the origin by a quarter of the old visible width keeps the centre: zoom 1 over 360
  // gives zoom 2 and origin + 90, so the 180 degrees shown keep their middle at origin + 180. The
  // max lifts a zoom below 0.5 straight to 1.
  zoom = std::max(zoom * 2.0f, 1.0f);
  origin = to_int(origin + to_int(extent / static_cast<double>(zoom) * (2 - 1) / 2));
  zoom = std::min(zoom, kMaxZoom);
}

void axis_zoom_out(float& zoom, int& origin, int extent) {
  // The reverse step: back by half the width shown at the current zoom, then halve the zoom, so
  // zoom 2 over 360 moves back 90 and returns to zoom 1.
  origin = to_int(origin - to_int((2 - 1) * extent / static_cast<double>(zoom) / 2));
  zoom = std::min(zoom / 2.0f, kMaxZoom);
}

void clamp_origin(int& origin, int extent, float zoom) {
  const int page = scroll_page(extent, zoom);
  origin = std::clamp(origin, 0, std::max(0, extent - page));
}

}  // namespace

int map_x(const MapView& v, double lon_deg) {
  return to_int((lon_deg + 180 - v.origin_x) * v.ppl * v.zoom_x);
}

int map_y(const MapView& v, double lat_deg) {
  return to_int((90 - lat_deg - v.origin_y) * v.ppl * v.zoom_y);
}

double map_lon(const MapView& v, double x) {
  return x / (static_cast<double>(v.ppl) * v.zoom_x) - 180 + v.origin_x;
}

double map_lat(const MapView& v, double y) {
  return 90 - v.origin_y - y / (static_cast<double>(v.ppl) * v.zoom_y);
}

void map_resize(MapView& v, int width, int height) {
  // The smaller ratio keeps the whole world on the canvas: 1080 x 360 gives ppl 2, span_x 540 and
  // span_y 180.
  v.ppl = std::min(height / 180.0f, width / 360.0f);
  if (!(v.ppl > 0)) {
    // An empty canvas: keep the spans of a whole world so the view operations stay sane.
    v.span_x = 360;
    v.span_y = 180;
    return;
  }
  v.span_x = to_int(width / v.ppl);
  v.span_y = to_int(height / v.ppl);
}

int scroll_page(int extent, float zoom) {
  const double z = std::max(static_cast<double>(zoom), 1.0);
  // Extent 360 gives 359 at zoom 1 and int(10.25) = 10 at zoom 32; extent 1 at zoom 1 gives 0,
  // made 1 on the next line so the page is never empty.
  const int page = to_int(extent / z - 1);
  return page == 0 ? 1 : page;
}

void apply_scroll_rule(MapView& v) {
  // Held against the whole world's 360 x 180 degrees, not the visible spans: at zoom 2 the x
  // origin stays within 0..181.
  clamp_origin(v.origin_x, 360, v.zoom_x);
  clamp_origin(v.origin_y, 180, v.zoom_y);
}

void scroll_to_x(MapView& v, double value, double lower) { v.origin_x = to_int(value - lower); }
void scroll_to_y(MapView& v, double value, double lower) { v.origin_y = to_int(value - lower); }

void zoom_in_centre(MapView& v) {
  axis_zoom_in(v.zoom_x, v.origin_x, v.span_x);
  axis_zoom_in(v.zoom_y, v.origin_y, v.span_y);
}

void zoom_out_centre(MapView& v) {
  axis_zoom_out(v.zoom_x, v.origin_x, v.span_x);
  axis_zoom_out(v.zoom_y, v.origin_y, v.span_y);
}

void centre_on(MapView& v, double lon_deg, double lat_deg) {
  v.origin_x = to_int(lon_deg + 180 - (v.span_x - 1) / (static_cast<double>(v.zoom_x) * 2));
  v.origin_y = to_int(90 - lat_deg - (v.span_y - 1) / (static_cast<double>(v.zoom_y) * 2));
}

void zoom_in_at(MapView& v, double lon_deg, double lat_deg, bool limit) {
  v.zoom_x *= 2;
  v.zoom_y *= 2;
  if (limit) {
    v.zoom_x = std::clamp(v.zoom_x, 1.0f, kMaxZoom);
    v.zoom_y = std::clamp(v.zoom_y, 1.0f, kMaxZoom);
  }
  centre_on(v, lon_deg, lat_deg);
}

void zoom_out_at(MapView& v, double lon_deg, double lat_deg, bool limit) {
  v.zoom_x /= 2;
  v.zoom_y /= 2;
  if (limit) {
    v.zoom_x = std::clamp(v.zoom_x, 1.0f, kMaxZoom);
    v.zoom_y = std::clamp(v.zoom_y, 1.0f, kMaxZoom);
  }
  centre_on(v, lon_deg, lat_deg);
}

// A quarter of span / zoom degrees: span_x 360 at zoom 2 moves 45 degrees.
void pan_west(MapView& v) { v.origin_x = to_int(v.origin_x - v.span_x / (static_cast<double>(v.zoom_x) * 4)); }
void pan_east(MapView& v) { v.origin_x = to_int(v.origin_x + v.span_x / (static_cast<double>(v.zoom_x) * 4)); }
void pan_north(MapView& v) { v.origin_y = to_int(v.origin_y - v.span_y / (static_cast<double>(v.zoom_y) * 4)); }
void pan_south(MapView& v) { v.origin_y = to_int(v.origin_y + v.span_y / (static_cast<double>(v.zoom_y) * 4)); }

void reset_view(MapView& v) {
  v.origin_x = 0;
  v.origin_y = 0;
  v.zoom_x = 1;
  v.zoom_y = 1;
}

}  // namespace tarvex
