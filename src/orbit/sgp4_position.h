// The end every propagation shares, near-earth and deep-space: the position from the
// radius and the orientation angles the short-period terms give, and the warnings of
// an orbit that dips into the Earth.
#pragma once

#include <cmath>

#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"

namespace tarvex::sgp4_detail {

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
