/*
 * Tests the Sun and Moon position functions: the sub-solar point at J2000, the Sun's elevation
 * against its great-circle distance from the observer, the Moon's illumination figure at known
 * full and new moons, and a year of both bodies against a reference file. GeoPos and LookAngles
 * angles are in radians, so every comparison divides by kDeg first. wrap180 folds longitude and
 * azimuth differences across the wrap, and Worst gathers absolute errors for the printed median
 * and maximum.
 */
#include "orbit/sun_moon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Only latitude and longitude are set, in radians as floats; geo(52, 5) gives a latitude of about
// 0.9076 rad.
GeoPos geo(double lat_deg, double lon_deg) {
  GeoPos g;
  g.lat = static_cast<float>(lat_deg * kDeg);
  g.lon = static_cast<float>(lon_deg * kDeg);
  return g;
}

// 946728000 is 2000-01-01 12:00 UTC; the sub-point must also come back with x and height zero.
TEST(Sun, SubSolarPointAtJ2000) {
  const GeoPos s = sun_position(unix_to_tm(946728000));
  EXPECT_NEAR(s.lon / kDeg, 0.8, 0.05);
  EXPECT_NEAR(s.lat / kDeg, -23.03, 0.02);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.height, 0);
}

// The Sun's elevation is 90 degrees less the observer's distance from the sub-solar
// point, up to the small parallax of its fixed distance.
TEST(Sun, ElevationFromGreatCircle) {
  const GeoPos obs = geo(52, 5);
  for (std::int64_t t = 1700000000; t < 1700000000 + 86400; t += 3 * 3600) {
    LookAngles l;
    GeoPos sub;
    sun_look(unix_to_tm(t), &obs, l, sub);
    // Spherical law of cosines for the central angle between sub-point and observer: when they
    // coincide, c is 0 and the expected elevation is 90 degrees.
    const double c = std::acos(std::cos(sub.lon - obs.lon) * std::cos(sub.lat) * std::cos(obs.lat) +
                               std::sin(sub.lat) * std::sin(obs.lat));
    EXPECT_NEAR(l.elev / kDeg, 90 - c / kDeg, 0.01) << t;
  }
}

TEST(Moon, IlluminationFigure) {
  struct Row {
    const char* what;
    std::int64_t unix;
  };
  // Full moons of 2024-01-25 17:54 and 2024-06-22 01:08; new moons of 2024-01-11 11:57
  // and 2024-07-05 22:57 (UTC).
  int phase = -1;
  // At full moon the figure reads about 100; at new moon it sits near either end, 0 or 200, so
  // both ends are accepted.
  for (std::int64_t full : {1706205240LL, 1719018480LL}) {
    moon_position(unix_to_tm(full), phase, nullptr);
    EXPECT_NEAR(phase, 100, 2) << full;
  }
  for (std::int64_t fresh : {1704974220LL, 1720220220LL}) {
    moon_position(unix_to_tm(fresh), phase, nullptr);
    EXPECT_TRUE(phase <= 2 || phase >= 198) << fresh << " " << phase;
  }
  // Without an observer the topocentric step runs for latitude 0, longitude 0.
  int with_origin = -1;
  const GeoPos origin = geo(0, 0);
  // A null observer must give exactly what an explicit 0, 0 observer gives, phase and longitude
  // alike.
  const GeoPos a = moon_position(unix_to_tm(1706205240), phase, nullptr);
  const GeoPos b = moon_position(unix_to_tm(1706205240), with_origin, &origin);
  EXPECT_EQ(phase, with_origin);
  EXPECT_EQ(a.lon, b.lon);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Adds or takes away whole turns until the angle lies in [-180, 180]: 350 becomes -10 and -190
// becomes 170.
double wrap180(double deg) {
  while (deg > 180) deg -= 360;
  while (deg < -180) deg += 360;
  return deg;
}

struct Worst {
  double value = 0;
  std::vector<double> all;
  void add(double v) {
    v = std::fabs(v);
    all.push_back(v);
    value = std::max(value, v);
  }
  // Sorts in place and takes the upper middle for an even count; with no values it gives 0.
  double median() {
    std::sort(all.begin(), all.end());
    return all.empty() ? 0 : all[all.size() / 2];
  }
};

// A year of Sun and Moon positions against python3-ephem
// (tests/make_sun_moon_reference.py).
TEST(SunMoon, MatchReferenceOverAYear) {
  std::ifstream ref(TARVEX_TEST_DATA "/sun_moon_reference.txt");
  ASSERT_TRUE(ref.good());
  GeoPos obs;
  obs.lat = static_cast<float>(52.0 * 3.14159262 / 180);
  obs.lon = static_cast<float>(5.0 * 3.14159262 / 180);
  Worst sun, moon_sub, moon_el, moon_az, illum;
  std::string line;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    long long unix = 0;
    double sun_lon, sun_lat, moon_lon, moon_lat, moon_el_ref, moon_az_ref, illum_pct;
    in >> unix >> sun_lon >> sun_lat >> moon_lon >> moon_lat >> moon_el_ref >> moon_az_ref >> illum_pct;
    const TimeRec t = unix_to_tm(unix);

    const GeoPos s = sun_position(t);
    // The longitude error is scaled by the cosine of the latitude, so it counts as a distance on
    // the sphere: at 60 degrees, 0.02 of longitude weighs 0.01.
    const double dlon = wrap180(s.lon / kDeg - sun_lon) * std::cos(sun_lat * kDeg);
    sun.add(std::hypot(dlon, s.lat / kDeg - sun_lat));
    EXPECT_LT(std::fabs(wrap180(s.lon / kDeg - sun_lon)), 0.01) << line;
    EXPECT_LT(std::fabs(s.lat / kDeg - sun_lat), 0.01) << line;

    int phase = -1;
    LookAngles look;
    GeoPos m;
    moon_look(t, phase, &obs, look, m);
    const double mdlon = wrap180(m.lon / kDeg - moon_lon);
    moon_sub.add(std::hypot(mdlon * std::cos(moon_lat * kDeg), m.lat / kDeg - moon_lat));
    EXPECT_LT(std::fabs(mdlon), 0.1) << line;
    EXPECT_LT(std::fabs(m.lat / kDeg - moon_lat), 0.1) << line;
    moon_el.add(look.elev / kDeg - moon_el_ref);
    EXPECT_LT(std::fabs(look.elev / kDeg - moon_el_ref), 0.2) << line;
    // Wrapped so that 359.9 against 0.1 counts as 0.2 degrees, not 359.8.
    const double daz = wrap180(look.azim / kDeg - moon_az_ref);
    moon_az.add(daz);
    EXPECT_LT(std::fabs(daz), 0.2) << line;

    // The figure tells the illuminated percentage (200 minus it in one half).
    ASSERT_GE(phase, 0);
    ASSERT_LE(phase, 200);
    // A figure of 150 means 50 per cent lit, the same as 50.
    const int pct = phase <= 100 ? phase : 200 - phase;
    illum.add(pct - illum_pct);
    EXPECT_NEAR(pct, illum_pct, 3.0) << line;
  }
  // Makes sure the reference gave more than 100 rows before the statistics are printed.
  ASSERT_GT(sun.all.size(), 100u);
  std::printf("sun sub-point vs python3-ephem: median %.4f, max %.4f deg\n", sun.median(), sun.value);
  std::printf("moon sub-point: median %.4f, max %.4f deg; elevation median %.4f, max %.4f; azimuth median %.4f, max "
              "%.4f deg; illumination max %.2f %%\n",
              moon_sub.median(), moon_sub.value, moon_el.median(), moon_el.value, moon_az.median(), moon_az.value,
              illum.value);
}

}  // namespace
}  // namespace tarvex
