// The night side, rebuilt on every tick from the background copy. Each pixel gets the
// factor of the per-point rule (sun_below_horizon) exactly, but the rule is not
// evaluated per pixel: the great-circle cosine c between pixel and sub-solar point
// splits into a per-column and a per-row part, and the rule is a monotone function of
// c alone, so one threshold on c, found once per frame, decides every pixel. Pixels
// whose c lies within a hair of the threshold, where rounding could make the chain
// of functions disagree with the threshold, get the full rule.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "map/map_draw.h"
#include "orbit/angles.h"
#include "platform/numbers.h"

namespace tarvex {
namespace {

constexpr double kEarthR = 6378135.0;  // metres
constexpr double kSunH = 1.5e11;       // metres: the sun's distance in the elevation formula
constexpr double kBand = 1e-9;         // around the threshold: decided by the full rule

// The sun's elevation is negative where the great-circle cosine to the sub-solar
// point is c. Rounding may put c a hair outside -1..1, and near the antisolar point
// the elevation formula's acos argument exceeds 1; both are held in range, so that
// every point gets a number (a NaN would light a spot in the middle of the night).
bool night_at_cos(double c) {
  const double theta = 2.0 * std::asin(std::sqrt(std::clamp((1.0 - c) / 2.0, 0.0, 1.0)));
  const double v = std::clamp((kEarthR - std::cos(theta) * (kEarthR + kSunH)) / (kEarthR + kSunH), -1.0, 1.0);
  return std::acos(v) - kHalfPiD < 0;
}

// The smallest c that is not night (night_at_cos is true below it, false from it on).
double night_threshold() {
  double lo = -1.0, hi = 1.0;  // night at lo, day at hi
  for (int i = 0; i < 400; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    (night_at_cos(mid) ? lo : hi) = mid;
  }
  return hi;
}

double cos_between(double cos_dlon, double cos_lat1, double cos_lat2, double sin_lat1, double sin_lat2) {
  return cos_dlon * cos_lat1 * cos_lat2 + sin_lat1 * sin_lat2;
}

}  // namespace

bool sun_below_horizon(double lon_deg, double lat_deg, const GeoPos& sun) {
  const double lat1 = deg_to_rad(lat_deg);
  const double lat2 = sun.lat;
  const double c = cos_between(std::cos(deg_to_rad(lon_deg) - sun.lon), std::cos(lat1), std::cos(lat2),
                               std::sin(lat1), std::sin(lat2));
  return night_at_cos(c);
}

void shade_map(RGBI& canvas, MapBackground& bg, const MapView& view, const GeoPos* sun, const Settings& s) {
  const int w = canvas.width, h = canvas.height;
  if (w <= 0 || h <= 0 || canvas.rgbbuf.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)
    return;
  std::uint8_t* out = canvas.rgbbuf.data();
  const std::size_t stride = 3 * static_cast<std::size_t>(w);
  const bool have_bg = bg.width > 0 && bg.height > 0 &&
                       bg.rgb.size() >= 3 * static_cast<std::size_t>(bg.width) * static_cast<std::size_t>(bg.height);
  const int bw = have_bg ? std::min(w, bg.width) : 0;
  const int bh = have_bg ? std::min(h, bg.height) : 0;
  const std::size_t bstride = have_bg ? 3 * static_cast<std::size_t>(bg.width) : 0;
  const bool shading = sun && s.sunshadow && s.shadow_fact != 0;

  // Columns that lie on the map, and their cosine of the longitude difference.
  int xa = 0, xb = bw;
  if (sun) {
    if (bg.column_cos.size() != static_cast<std::size_t>(w)) bg.column_cos.resize(static_cast<std::size_t>(w));
    xa = bw;
    xb = 0;
    for (int x = 0; x < bw; ++x) {
      const double lon = map_lon(view, x);
      if (lon < -180 || lon > 180) continue;
      xa = std::min(xa, x);
      xb = x + 1;
      bg.column_cos[static_cast<std::size_t>(x)] = std::cos(deg_to_rad(lon) - sun->lon);
    }
    if (xa >= xb) xa = xb = 0;
  }

  std::array<std::uint8_t, 256> dark{};
  for (int v = 0; v < 256; ++v) {
    const float d = static_cast<float>(v) * s.shadow_fact;
    dark[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(trunc_to<int>(d, 0, 255));
  }
  const double threshold = night_threshold();
  const double cos_lat2 = sun ? std::cos(static_cast<double>(sun->lat)) : 0;
  const double sin_lat2 = sun ? std::sin(static_cast<double>(sun->lat)) : 0;

  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out + static_cast<std::size_t>(y) * stride;
    bool row_on = y < bh;
    double lat = 0;
    if (row_on && sun) {
      lat = map_lat(view, y);
      row_on = lat >= -90 && lat <= 90;
    }
    if (!row_on || xa >= xb) {
      std::memset(row, 0, stride);
      continue;
    }
    std::memset(row, 0, 3 * static_cast<std::size_t>(xa));
    std::memset(row + 3 * static_cast<std::size_t>(xb), 0, 3 * static_cast<std::size_t>(w - xb));
    const std::uint8_t* src = bg.rgb.data() + static_cast<std::size_t>(y) * bstride;
    if (!shading) {
      std::memcpy(row + 3 * xa, src + 3 * xa, 3 * static_cast<std::size_t>(xb - xa));
      continue;
    }
    const double lat1 = deg_to_rad(lat);
    const double cos_lat1 = std::cos(lat1), sin_lat1 = std::sin(lat1);
    const double* cd = bg.column_cos.data();
    auto night = [&](int x) {
      const double c = cos_between(cd[x], cos_lat1, cos_lat2, sin_lat1, sin_lat2);
      if (c < threshold - kBand) return true;
      if (c >= threshold + kBand) return false;
      return night_at_cos(c);
    };
    int x = xa;
    while (x < xb) {
      const bool n = night(x);
      int e = x + 1;
      while (e < xb && night(e) == n) ++e;
      const std::size_t a = 3 * static_cast<std::size_t>(x), len = 3 * static_cast<std::size_t>(e - x);
      if (n) {
        for (std::size_t i = 0; i < len; ++i) row[a + i] = dark[src[a + i]];
      } else {
        std::memcpy(row + a, src + a, len);
      }
      x = e;
    }
  }
}

}  // namespace tarvex
