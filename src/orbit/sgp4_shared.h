// What the near-earth and the deep-space parts of the model share: the atmosphere's
// parameters for a perigee, and the end of every propagation (the position from the
// radius and the orientation angles the short-period terms give, and the warnings of an
// orbit that dips into the Earth).
#pragma once

#include <cmath>

#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"

namespace tarvex::sgp4_detail {

// The atmosphere's s4 (earth radii) and qoms24 for a perigee height in km: moved down
// for perigees below 156 km.
struct Atmosphere {
  double s4 = sgp4_const::kS;
  double qoms24 = sgp4_const::kQoms2t;
};
inline Atmosphere atmosphere_for(double perigee_km) {
  Atmosphere a;
  if (perigee_km < 156.0) {
    const double s4_km = perigee_km > 98.0 ? perigee_km - 78.0 : 20.0;
    a.qoms24 = std::pow((120.0 - s4_km) / sgp4_const::kXkmper, 4);
    a.s4 = s4_km / sgp4_const::kXkmper + 1.0;
  }
  return a;
}

// `rk` in earth radii; the sines and cosines of the argument of latitude, the node and
// the inclination; `a` and `e` the orbit's semi-major axis and eccentricity. Writes pos
// (km) and returns the status; pos stays as it is when the numbers have no value.
inline int place(double rk, double sin_u, double cos_u, double sin_node, double cos_node, double sin_i,
                 double cos_i, double a, double e, double pos[3]) {
  const double xmx = -sin_node * cos_i;
  const double xmy = cos_node * cos_i;
  const double scale = rk * sgp4_const::kXkmper;
  const double x = scale * (xmx * sin_u + cos_node * cos_u);
  const double y = scale * (xmy * sin_u + sin_node * cos_u);
  const double z = scale * (sin_i * sin_u);
  // A set that was initialised from nonsense (mean motion 0, say) yields no number.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kSgp4NoConvergence;
  pos[0] = x;
  pos[1] = y;
  pos[2] = z;
  if (a * (1.0 + e) < 1.0) return kSgp4OrbitInside;
  if (a * (1.0 - e) < 1.0) return kSgp4PerigeeInside;
  return kSgp4Ok;
}

}  // namespace tarvex::sgp4_detail
