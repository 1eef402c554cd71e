// Observer geometry: where an object is (sub-satellite point) and how the observer
// sees it (elevation, azimuth, X-Y mount angles, range, range rate and Doppler), plus
// the over-the-top pointing for passes through the zenith. Everything here is a pure
// function of its arguments and allocates nothing: the pass search calls it for every
// simulated second.
#pragma once

#include "orbit/records.h"

namespace tarvex {

// The settings the geometry reads.
struct LookConfig {
  bool x_at_disc = false;           // X-Y mount orientation
  bool highpass_flip = false;       // follow high passes over the top
  float passflip_if_maxelev = 0;    // rad: passes above this are flipped
};

// SGP4 position (km) and sub-satellite point of `k` at `time`. Returns false, with a
// zero position, when the set has no coefficients or the propagation failed.
bool sat_position(TimeRec time, const KeplerSet& k, GeoPos& out);

// Elevation and azimuth (radians) of `obj` from `observer`; returns the object's height
// above the spherical Earth in metres.
double look_angles(TimeRec time, const GeoPos& obj, const GeoPos& observer, LookAngles& look);

void mount_angles(LookAngles& look, bool x_at_disc);

// The same direction reached over the top: elevation mirrored through the zenith,
// azimuth turned half round. With `limit` the azimuth stays below 1.5 half turns.
LookAngles flip_pointing(LookAngles look, bool limit);

// Angle in degrees between two directions.
float angle_between(const LookAngles& a, const LookAngles& b);

// The pointing for a pass flipped over the top (flip times recorded by the pass search).
LookAngles highpass_point(const LookAngles& look, TimeRec time, const PassInfo& pass);

// A propagation already made for the very time asked (by the batched propagation, within
// its millimetre of sgp4()): the position in km and the status.
struct PropagatedPosition {
  double km[3] = {0, 0, 0};
  int status = 0;
};

// One object at one time. `pos_out` and `look_out` (either may be null) receive the
// position and the true look angles; the result is the pointing (high-pass rule applied
// when `pass` asks for it). A failed propagation gives a result marked failed, with
// elevation -pi/2 and every other angle 0. With `given` the propagation is taken from
// there instead of made.
LookAngles sat_look(TimeRec time, const Satellite& sat, const PassInfo* pass, const GeoPos* observer,
                    GeoPos* pos_out, LookAngles* look_out, const LookConfig& cfg,
                    const PropagatedPosition* given = nullptr);

// Distance in metres from the observer to a point `height_m` above `obj`'s sub-point
// (spherical Earth, the observer's height ignored); 0 without an observer.
double ground_range(const GeoPos& obj, const GeoPos* observer, double height_m);

// Fills look.closing_kms (positive approaching) and look.doppler_ppm from the range
// one second earlier; look.height_m and look.range_m must hold the current values. An
// object that cannot be propagated gets 0.
void range_rate(TimeRec time, const Satellite& sat, const GeoPos& observer, LookAngles& look,
                const LookConfig& cfg);

// Range (km) and closing speed (the range rate in km/s, positive while approaching) from
// `observer` (on the WGS-72 ellipsoid, turning with the Earth) to the satellite of `k`
// at `time`, from the SGP4 state in the inertial frame. False, with both 0, when the set
// cannot be propagated.
bool true_range(TimeRec time, const KeplerSet& k, const GeoPos& observer, double& range_km, double& closing_kms);
// The range alone (one propagation instead of three).
bool true_range(TimeRec time, const KeplerSet& k, const GeoPos& observer, double& range_km);

// Speed of light, km/s; Doppler in ppm is closing/c * 1e6.
inline constexpr double kLightKms = 299792.458;

// Elevation and azimuth of a point `height_m` above `point` (spherical Earth); returns
// the range in metres.
double fixed_look(const GeoPos& point, double height_m, const GeoPos& observer, LookAngles& look);

}  // namespace tarvex
