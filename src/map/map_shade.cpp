// The night side, rebuilt on every tick from the background copy. Each pixel gets the
// factor of the per-point rule (sun_below_horizon) exactly, but the rule is not
// evaluated per pixel:
// - the great-circle cosine c between a pixel and the sub-solar point is
//   cos(dlon) x cos(lat) x cos(sun lat) + sin(lat) x sin(sun lat): a per-column cosine
//   times per-row factors, plus a per-row term;
// - the rule is a monotone function of c alone, so one threshold on c, found once per
//   frame, decides every pixel; pixels whose c lies within a hair of it, where rounding
//   in the chain of functions could disagree with the threshold, get the full rule;
// - the per-column cosine is monotone over a few stretches of columns, and so is c
//   along each stretch of a row: a binary search finds where night turns into day.
// A row is then a handful of runs: day runs are copied, night runs are darkened with an
// integer multiply that gives exactly the truncated product with "Shadow_fact".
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

// The darkened value of every byte value: the truncated product with the factor.
struct Darkener {
  std::array<std::uint8_t, 256> table{};
  std::uint32_t mul = 0;  // (v * mul) >> 16 gives table[v] for every v, when not 0

  explicit Darkener(float factor) {
    for (int v = 0; v < 256; ++v)
      table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(trunc_to<int>(static_cast<float>(v) * factor, 0, 255));
    const double guess = std::clamp(static_cast<double>(factor), 0.0, 1.0) * 65536.0;
    for (double m = std::floor(guess) - 2; m <= std::ceil(guess) + 2 && !mul; ++m) {
      if (m < 1 || m > 65535) continue;
      bool ok = true;
      for (std::uint32_t v = 0; v < 256 && ok; ++v)
        ok = ((v * static_cast<std::uint32_t>(m)) >> 16) == table[v];
      if (ok) mul = static_cast<std::uint32_t>(m);
    }
  }

  void apply(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) const {
    if (mul) {
      const std::uint16_t m = static_cast<std::uint16_t>(mul);
      for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(src[i]) * m) >> 16);
    } else {
      for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
    }
  }
};

// Splits columns [xa, xb) into stretches over which `cd` never turns: each is stored
// as its first column, ending where the next begins; xb closes the list.
void monotone_stretches(const double* cd, int xa, int xb, std::vector<int>& starts) {
  starts.clear();
  starts.push_back(xa);
  int dir = 0;  // 0 not yet known, 1 rising, -1 falling
  for (int x = xa + 1; x < xb; ++x) {
    const int step = cd[x] > cd[x - 1] ? 1 : cd[x] < cd[x - 1] ? -1 : 0;
    if (step == 0) continue;
    if (dir == 0) {
      dir = step;
    } else if (step != dir) {
      starts.push_back(x);
      dir = 0;
    }
  }
  starts.push_back(xb);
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

  // Columns that lie on the map (longitude rises with x, so they are one stretch), and
  // their cosine of the longitude difference.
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
  const double* cd = bg.column_cos.data();
  if (shading && xa < xb) {
    if (bg.column_runs.capacity() < static_cast<std::size_t>(w) + 2) bg.column_runs.reserve(static_cast<std::size_t>(w) + 2);
    monotone_stretches(cd, xa, xb, bg.column_runs);
  }

  const Darkener dark(shading ? s.shadow_fact : 1.0f);
  const double threshold = shading ? night_threshold() : 0;
  const double lo = threshold - kBand, hi = threshold + kBand;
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
    auto emit = [&](int x0, int x1, bool night) {
      if (x0 >= x1) return;
      const std::size_t a = 3 * static_cast<std::size_t>(x0), n = 3 * static_cast<std::size_t>(x1 - x0);
      if (night)
        dark.apply(row + a, src + a, n);
      else
        std::memcpy(row + a, src + a, n);
    };
    if (!shading) {
      emit(xa, xb, false);
      continue;
    }
    const double lat1 = deg_to_rad(lat);
    const double cos_lat1 = std::cos(lat1), sin_lat1 = std::sin(lat1);
    auto c_at = [&](int x) { return cos_between(cd[x], cos_lat1, cos_lat2, sin_lat1, sin_lat2); };
    const std::vector<int>& st = bg.column_runs;
    for (std::size_t k = 0; k + 1 < st.size(); ++k) {
      const int s0 = st[k], s1 = st[k + 1];
      const bool rising = c_at(s1 - 1) >= c_at(s0);
      // First column of the stretch, in its direction, at which pred(c) turns true.
      auto first = [&](auto pred) {
        int a = s0, b = s1;
        while (a < b) {
          const int m = a + (b - a) / 2;
          if (pred(c_at(m))) b = m;
          else a = m + 1;
        }
        return a;
      };
      int band0, band1;
      bool before;  // night before the band
      if (rising) {
        band0 = first([&](double c) { return c >= lo; });
        band1 = first([&](double c) { return c >= hi; });
        before = true;
      } else {
        band0 = first([&](double c) { return c < hi; });
        band1 = first([&](double c) { return c < lo; });
        before = false;
      }
      emit(s0, band0, before);
      for (int x = band0; x < band1; ++x) emit(x, x + 1, night_at_cos(c_at(x)));
      emit(band1, s1, !before);
    }
  }
}

}  // namespace tarvex
