// The elevation of one satellite from one observer at many whole seconds at once, as a
// sine with a bound on its error: the batched propagation (orbit/sgp4_batch.h) and a
// vectorised look-angle step. It never gives the elevation the pass search records:
// it tells the search which seconds it can decide without computing them exactly
// (sat_position and look_angles), and how far apart they are.
//
// The bound covers what separates these samples from the exact computation: the
// batched propagation's millimetre (taken as 10 cm here), and the single-precision
// position that the exact computation derives its angles from (up to 2^-24 of the
// distance from the Earth's centre in each coordinate).
#pragma once

#include <cstdint>

#include <optional>

#include "orbit/records.h"
#include "orbit/sgp4_batch.h"

namespace tarvex {

struct ElevationSample {
  double sin_el = 0;     // sine of the elevation
  double err = 0;        // the exact computation's sine lies within this of sin_el
  double range_km = 0;   // observer to satellite, to within a metre
  double radius_km = 0;  // Earth's centre to satellite, to within a metre
  double cos_psi = 0;    // cosine of the angle at the Earth's centre from observer to satellite
  double up[3] = {0, 0, 0};  // the observer's direction from the Earth's centre (inertial)
  double tsince = 0;     // minutes from the epoch
  bool failed = false;   // the propagation fails here (sat_position fails too)
};

class ElevationSampler {
 public:
  ElevationSampler(const KeplerSet& k, const GeoPos& observer);

  // False for a set without coefficients.
  bool usable() const { return usable_; }
  // The observer's distance from the Earth's centre, km.
  double observer_radius() const { return observer_radius_; }

  // Samples at Unix seconds first, first + stride, ... (n of them).
  void sample(std::int64_t first, std::int64_t stride, int n, ElevationSample* out) const;

  // The most one sample's batch may hold.
  static constexpr int kMaxBlock = 64;

 private:
  const KeplerSet& k_;
  bool usable_ = false;
  std::optional<Sgp4Series> series_;
  double lon_ = 0, sin_phi_ = 0, cos_phi_ = 0, c_ = 0, observer_radius_ = 0;
};

}  // namespace tarvex
