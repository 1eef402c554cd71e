// Elevation samples for the pass search. The observer's place and the topocentric
// vector follow look_angles_at_jd; its sine and cosine of the local sidereal angle
// come from the batch routine, which moves the observer by a few 1e-11 km at most.
// Julian day numbers of any date met here (2.4e6 around now) fit a 32-bit integer.
#include "orbit/look_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orbit/angles.h"
#include "orbit/batch_trig.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_batch.h"
#include "orbit/sgp4_constants.h"
#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr double kWgs72EccSq = 0.006694317778266722;
constexpr double kWgs72OneMinusEccSq = 0.9933056822217334;
// How far a batched position may lie from sgp4()'s, km: a hundred times what the
// tests allow it.
constexpr double kBatchSlackKm = 1e-4;
// Single-precision rounding of each coordinate: at most 2^-24 of the coordinate, so of
// the distance as a whole; a hair more for the product's own rounding.
constexpr double kFloatPart = 5.97e-8;

}  // namespace

ElevationSampler::ElevationSampler(const KeplerSet& k, const GeoPos& observer) : k_(k) {
  usable_ = static_cast<bool>(k.sgp4_coef);
  if (usable_) series_.emplace(k.sgp4_in, *k.sgp4_coef);
  lon_ = observer.lon;
  const double phi = observer.lat;
  sin_phi_ = std::sin(phi);
  cos_phi_ = std::cos(phi);
  c_ = (observer.height + kEarthRadiusKm) / std::sqrt(1.0 - kWgs72EccSq * sin_phi_ * sin_phi_);
  observer_radius_ = std::hypot(c_ * cos_phi_, c_ * kWgs72OneMinusEccSq * sin_phi_);
}

void ElevationSampler::sample(std::int64_t first, std::int64_t stride, int n, ElevationSample* out) const {
  n = std::clamp(n, 0, kMaxBlock);
  double ts[kMaxBlock], theta[kMaxBlock], x[kMaxBlock], y[kMaxBlock], z[kMaxBlock];
  int status[kMaxBlock];
  const double epoch = k_.sgp4_in.epoch_jd;
  for (int i = 0; i < n; ++i) {
    const double jd = unix_to_jd(static_cast<double>(first + stride * i), 0);
    ts[i] = (jd - epoch) * 24.0 * 60.0;
    // gmst() without its reduction to one turn, which the sine and cosine below do not
    // need; the day is cut off through a 32-bit integer, which vector units convert.
    // The day number through a 32-bit integer; a date beyond it (millions of years
    // away) gives a sample that says nothing (below).
    const double jp = std::clamp(jd + 0.5, -2.0e9, 2.0e9);
    const double ut = jp - static_cast<double>(static_cast<std::int32_t>(jp));
    const double t = ((jd - ut) - 2451545.0) / 36525.0;
    const double seconds = 24110.54841 + t * (8640184.812866 + t * (0.093104 - t * 6.2e-6)) + 86636.555366976 * ut;
    theta[i] = seconds * (kTwoPiExact / 86400.0) + lon_;
  }
  series_->propagate(ts, static_cast<std::size_t>(n), {x, y, z, status});
  double sin_el[kMaxBlock], err[kMaxBlock], range[kMaxBlock], radius[kMaxBlock], cos_psi[kMaxBlock];
  double ux[kMaxBlock], uy[kMaxBlock], uz[kMaxBlock];
  for (int i = 0; i < n; ++i) {
    const batch::SinCosPair th = batch::sin_cos(theta[i]);
    const double ox = c_ * cos_phi_ * th.c;
    const double oy = c_ * cos_phi_ * th.s;
    const double oz = c_ * kWgs72OneMinusEccSq * sin_phi_;
    const double rx = x[i] - ox, ry = y[i] - oy, rz = z[i] - oz;
    const double up = cos_phi_ * th.c * rx + cos_phi_ * th.s * ry + sin_phi_ * rz;
    const double rho = std::sqrt(rx * rx + ry * ry + rz * rz);
    const double r = std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
    sin_el[i] = up / rho;
    // Two vectors d apart differ in direction by at most 2 d / |v|; and the sine of the
    // elevation is the direction's component along the local vertical.
    err[i] = 2.0 * (r * kFloatPart + kBatchSlackKm) / rho + 1e-12;
    range[i] = rho;
    radius[i] = r;
    cos_psi[i] = (x[i] * ox + y[i] * oy + z[i] * oz) / (r * observer_radius_);
    ux[i] = ox / observer_radius_;
    uy[i] = oy / observer_radius_;
    uz[i] = oz / observer_radius_;
  }
  for (int i = 0; i < n; ++i) {
    ElevationSample& s = out[i];
    s.tsince = ts[i];
    s.failed = sgp4_failed(status[i]);
    s.sin_el = sin_el[i];
    s.range_km = range[i];
    s.radius_km = radius[i];
    s.cos_psi = cos_psi[i];
    s.up[0] = ux[i];
    s.up[1] = uy[i];
    s.up[2] = uz[i];
    // Closer than 1 km nothing can be said; and a sample without a number says nothing.
    const bool dated = std::fabs(ts[i]) < 1e12;  // minutes: a day number well inside 32 bits
    s.err = range[i] > 1.0 && std::isfinite(sin_el[i]) && dated ? err[i] : 1e300;
  }
}

}  // namespace tarvex
