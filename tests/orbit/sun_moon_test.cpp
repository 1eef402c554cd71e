#include "orbit/sun_moon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

GeoPos geo(double lat_deg, double lon_deg) {
  GeoPos g;
  g.lat = static_cast<float>(lat_deg * kDeg);
  g.lon = static_cast<float>(lon_deg * kDeg);
  return g;
}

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
  const GeoPos a = moon_position(unix_to_tm(1706205240), phase, nullptr);
  const GeoPos b = moon_position(unix_to_tm(1706205240), with_origin, &origin);
  EXPECT_EQ(phase, with_origin);
  EXPECT_EQ(a.lon, b.lon);
}

}  // namespace
}  // namespace tarvex
