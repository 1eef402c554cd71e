// Where the rotor points, as a map mark: the sub-point of the spot it looks at.
#include "rotor/rotor_drive.h"

#include <gtest/gtest.h>

#include "orbit/angles.h"

namespace tarvex {
namespace {

TEST(PointedSubpoint, Cases) {
  struct Case {
    const char* what;
    double lat, lon;     // observer, degrees
    AzEl dir;
    double range_km;
    double want_lat, want_lon, tol;
  };
  const Case cases[] = {
      {"straight up: the observer's own point", 52, 5, {123, 90}, 850, 52, 5, 1e-4},
      // P = R up + R east on the equator at 0: 45 degrees east.
      {"due east on the horizon, one Earth radius out", 0, 0, {90, 0}, 6378.137, 0, 45, 1e-4},
      {"due north on the horizon, one Earth radius out", 0, 0, {0, 0}, 6378.137, 45, 0, 1e-4},
      // NOAA 19 at 2018-01-22 03:32:04 from 52 N 5 E (tarvex-cli look): its
      // sub-satellite point within the geodetic/geocentric difference.
      {"NOAA 19 at its range", 52, 5, {38.13, 26.76}, 1583.2, 60.093, 19.182, 0.25},
  };
  for (const Case& c : cases) {
    GeoPos obs;
    obs.lat = static_cast<float>(deg_to_rad(c.lat));
    obs.lon = static_cast<float>(deg_to_rad(c.lon));
    const GeoPos p = pointed_subpoint(obs, c.dir, c.range_km * 1000.0);
    EXPECT_NEAR(rad_to_deg(p.lat), c.want_lat, c.tol) << c.what;
    EXPECT_NEAR(rad_to_deg(p.lon), c.want_lon, c.tol) << c.what;
  }
}

}  // namespace
}  // namespace tarvex
