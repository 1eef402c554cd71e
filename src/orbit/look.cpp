/*
 * Turns SGP4 positions into sub-satellite longitude and latitude, azimuth and elevation from an
 * observer, range, closing speed and Doppler shift, X-Y mount angles and the over-the-top flip for
 * high passes. sat_look is the main path: it propagates or takes a given position, adds look
 * angles when an observer is given, then mount angles, then the high-pass flip when the pass and
 * config call for it. Angles are radians unless in_degrees is set.
 */
#include "orbit/look.h"

#include <algorithm>
#include <cmath>

#include "orbit/angles.h"
#include "orbit/look_internal.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"
#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr double kEarthRadiusM = 6378135.0;
constexpr double kWgs72EccSq = 0.006694317778266722;  // flattening 1/298.26
constexpr double kWgs72OneMinusEccSq = 0.9933056822217334;
// The rate of gmst(): the sidereal factor of its day fraction, in rad/s.
constexpr double kEarthTurnRadS = 86636.555366976 / 86400.0 * kTwoPiExact / 86400.0;
// Half the step of the symmetric difference that gives the velocity. The error goes
// with its square and the jerk of a low orbit (~0.01 m/s^3): a micrometre per second.
constexpr double kHalfStepDays = 0.5 / 86400.0;

// Observer in the inertial frame at sidereal angle `theta` (its own longitude added).
void observer_inertial(const GeoPos& observer, double theta, double o[3]) {
  // Geodetic to inertial on the WGS72 ellipsoid: k is the prime-vertical factor and z is shortened
  // by 1 - e^2; observer.height is in kilometres, being added to kEarthRadiusKm.
  const double sin_phi = std::sin(static_cast<double>(observer.lat));
  const double cos_phi = std::cos(static_cast<double>(observer.lat));
  const double k = 1.0 / std::sqrt(1.0 - kWgs72EccSq * sin_phi * sin_phi);
  const double c = (observer.height + kEarthRadiusKm) * k;
  o[0] = c * cos_phi * std::cos(theta);
  o[1] = c * cos_phi * std::sin(theta);
  o[2] = c * kWgs72OneMinusEccSq * sin_phi;
}

}  // namespace

// The record goes on by reference, so what tm_to_unix does to it reaches the caller; the wrappers
// below that take TimeRec by value hand it their own copy.
double time_jd(TimeRec& time) {
  const std::int64_t secs = tm_to_unix(time);
  return unix_to_jd(static_cast<double>(secs), time.msec);
}

bool position_at_jd(double jd, const KeplerSet& k, GeoPos& out) {
  out = GeoPos{};
  // With no coefficient block or a failed propagation, out is left all zero; tsince is minutes
  // from the epoch.
  if (!k.sgp4_coef) return false;
  const double tsince = (jd - k.sgp4_in.epoch_jd) * 24.0 * 60.0;
  double p[3];
  if (sgp4_failed(sgp4(tsince, k.sgp4_in, *k.sgp4_coef, p))) return false;
  return position_from_km(jd, p, out);
}

bool position_from_km(double jd, const double p[3], GeoPos& out) {
  out = GeoPos{};
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // Since pi/2 - atan2(x, y) is the right ascension, lon is right ascension minus the sidereal
  // angle: a point on the x axis at gmst 0 gives lon 0. The sum spans -5pi/2..3pi/2, so one wrap
  // each way lands in -pi..pi.
  double lon = -(std::atan2(p[0] / r, p[1] / r) + modulus(gmst(jd), kTwoPiExact) - kHalfPiD);
  if (lon < -kPiD) lon += kTwoPiD;
  if (lon > kPiD) lon -= kTwoPiD;
  out.x = static_cast<float>(p[0]);
  out.y = static_cast<float>(p[1]);
  out.z = static_cast<float>(p[2]);
  out.lon = static_cast<float>(lon);
  out.lat = static_cast<float>(std::asin(p[2] / r));
  return true;
}

double look_angles_at_jd(double jd, const GeoPos& obj, const GeoPos& observer, LookAngles& look) {
  const double theta = modulus(gmst(jd) + observer.lon, kTwoPiExact);
  const double phi = observer.lat;
  const double sin_phi = std::sin(phi), cos_phi = std::cos(phi);
  const double sin_theta = std::sin(theta), cos_theta = std::cos(theta);
  const double k = 1.0 / std::sqrt(1.0 - kWgs72EccSq * sin_phi * sin_phi);
  const double c = (observer.height + kEarthRadiusKm) * k;
  const double ox = c * cos_phi * cos_theta;
  const double oy = c * cos_phi * sin_theta;
  const double oz = c * kWgs72OneMinusEccSq * sin_phi;

  const double rx = obj.x - ox, ry = obj.y - oy, rz = obj.z - oz;
  const double south = sin_phi * cos_theta * rx + sin_phi * sin_theta * ry - cos_phi * rz;
  const double east = -sin_theta * rx + cos_theta * ry;
  const double up = cos_phi * cos_theta * rx + cos_phi * sin_theta * ry + sin_phi * rz;
  const double range = std::sqrt(rx * rx + ry * ry + rz * rz);

  // Adding pi to atan2(-east, south) counts azimuth from north through east into 0..2pi: due east
  // (south 0, east > 0) gives -pi/2 + pi = pi/2.
  look.azim = static_cast<float>(std::atan2(-east, south) + kPiD);
  look.elev = static_cast<float>(std::asin(up / range));
  look.in_degrees = false;
  const double dist = std::sqrt(static_cast<double>(obj.x) * obj.x + static_cast<double>(obj.y) * obj.y +
                                static_cast<double>(obj.z) * obj.z);
  // The height is the distance from the Earth's centre in metres less the equatorial radius, not a
  // height above the ellipsoid.
  return 1000.0 * dist - kEarthRadiusM;
}

bool true_range_at_jd(double jd, const KeplerSet& k, const GeoPos& observer, double& range_km, double* closing_kms) {
  range_km = 0;
  if (closing_kms) *closing_kms = 0;
  if (!k.sgp4_coef) return false;
  const double tsince = (jd - k.sgp4_in.epoch_jd) * 1440.0;
  // Half a second in minutes (1/120), so before and after lie one second apart and their
  // difference in km is km/s.
  const double half_min = kHalfStepDays * 1440.0;
  double p[3], before[3], after[3];
  if (sgp4_failed(sgp4(tsince, k.sgp4_in, *k.sgp4_coef, p))) return false;
  // The velocity costs two more propagations: only when it is asked for.
  if (closing_kms && (sgp4_failed(sgp4(tsince - half_min, k.sgp4_in, *k.sgp4_coef, before)) ||
                   sgp4_failed(sgp4(tsince + half_min, k.sgp4_in, *k.sgp4_coef, after)))) {
    return false;
  }
  double o[3];
  observer_inertial(observer, modulus(gmst(jd) + observer.lon, kTwoPiExact), o);
  double rho[3];
  for (int i = 0; i < 3; ++i) rho[i] = p[i] - o[i];
  range_km = std::sqrt(rho[0] * rho[0] + rho[1] * rho[1] + rho[2] * rho[2]);
  if (!closing_kms) return true;
  // The observer's velocity is the Earth's turn: omega x o, omega along z.
  const double ov[3] = {-kEarthTurnRadS * o[1], kEarthTurnRadS * o[0], 0.0};
  double rate = 0;
  // The range rate is rho dotted with the satellite's velocity less the observer's, divided below
  // by the range.
  for (int i = 0; i < 3; ++i) rate += rho[i] * ((after[i] - before[i]) / (2.0 * kHalfStepDays * 86400.0) - ov[i]);
  // d(range)/dt grows while receding: the closing speed is its negative.
  *closing_kms = -(rate / range_km);
  return true;
}

bool true_range(TimeRec time, const KeplerSet& k, const GeoPos& observer, double& range_km, double& closing_kms) {
  return true_range_at_jd(time_jd(time), k, observer, range_km, &closing_kms);
}

bool true_range(TimeRec time, const KeplerSet& k, const GeoPos& observer, double& range_km) {
  return true_range_at_jd(time_jd(time), k, observer, range_km, nullptr);
}

void mark_failed(LookAngles& look) {
  look = LookAngles{};
  look.failed = true;
  look.elev = static_cast<float>(-kHalfPiD);
}

bool sat_position(TimeRec time, const KeplerSet& k, GeoPos& out) {
  return position_at_jd(time_jd(time), k, out);
}

double look_angles(TimeRec time, const GeoPos& obj, const GeoPos& observer, LookAngles& look) {
  return look_angles_at_jd(time_jd(time), obj, observer, look);
}

// X-Y mount angles in single precision: x follows the east component and y the north, and
// x_at_disc moves the atan2 form from x to y. Overhead gives both near 0; east on the horizon (az
// pi/2, el 0) gives x = pi/2, y = 0 either way.
void mount_angles(LookAngles& look, bool x_at_disc) {
  const float el = look.elev, az = look.azim;
  if (!x_at_disc) {
    look.x_angle = std::atan2(std::sin(az), std::tan(el));
    look.y_angle = std::asin(std::cos(el) * std::cos(az));
  } else {
    look.y_angle = std::atan2(std::cos(az), std::tan(el));
    look.x_angle = std::asin(std::cos(el) * std::sin(az));
  }
}

LookAngles flip_pointing(LookAngles look, bool limit) {
  const float half = look.in_degrees ? 180.0f : kPiFlip;
  const float full = look.in_degrees ? 360.0f : kTwoPiFlip;
  // Elevation reflects about the zenith and azimuth turns half a circle: in degrees az 30 el 40
  // becomes az 210 el 140. With limit, az 100 goes to -80, then 280, then -80 again, keeping
  // azimuth within -90..270.
  look.elev = half - look.elev;
  look.azim -= half;
  if (look.azim < 0) look.azim += full;
  if (look.azim > full) look.azim -= full;
  if (limit && look.azim > 1.5f * half) look.azim -= full;
  return look;
}

float angle_between(const LookAngles& a, const LookAngles& b) {
  auto unit = [](const LookAngles& l, double v[3]) {
    double el = l.elev, az = l.azim;
    if (l.in_degrees) {
      el = deg_to_rad(el);
      az = deg_to_rad(az);
    }
    v[0] = std::cos(el) * std::cos(az);
    v[1] = std::cos(el) * std::sin(az);
    v[2] = std::sin(el);
  };
  double u[3], w[3];
  unit(a, u);
  unit(b, w);
  const double dot = std::clamp(u[0] * w[0] + u[1] * w[1] + u[2] * w[2], -1.0, 1.0);
  return static_cast<float>(rad_to_deg(std::acos(dot)));
}

LookAngles highpass_point(const LookAngles& look, TimeRec time, const PassInfo& pass) {
  const std::int64_t t = tm_to_unix(time);
  LookAngles res = look;
  // Between the flip times the pointing moves linearly from flip_start_look to flip_end_look
  // (start 100, end 160, t 130 gives the midpoint); after the end the flipped look is used; before
  // the start the look passes through, still marked flipped.
  if (t >= pass.flip_start_time && t < pass.flip_end_time) {
    const float done = static_cast<float>(t - pass.flip_start_time);
    const float span = static_cast<float>(pass.flip_end_time - pass.flip_start_time);
    const LookAngles& a = pass.flip_start_look;
    const LookAngles& b = pass.flip_end_look;
    res.azim = a.azim + done * (b.azim - a.azim) / span;
    res.elev = a.elev + done * (b.elev - a.elev) / span;
  } else if (t >= pass.flip_end_time) {
    res = flip_pointing(look, true);
  }
  res.flipped = true;
  // point_err is the angle in degrees between the commanded and the true look; the mount angles
  // stay those of the unflipped look.
  res.point_err = angle_between(res, look);
  res.x_angle = look.x_angle;
  res.y_angle = look.y_angle;
  return res;
}

LookAngles sat_look(TimeRec time, const Satellite& sat, const PassInfo* pass, const GeoPos* observer,
                    GeoPos* pos_out, LookAngles* look_out, const LookConfig& cfg, const PropagatedPosition* given) {
  GeoPos local_pos;
  LookAngles local_look;
  GeoPos& pos = pos_out ? *pos_out : local_pos;
  LookAngles& look = look_out ? *look_out : local_look;
  look = LookAngles{};

  const double jd = time_jd(time);
  const bool placed = given ? !sgp4_failed(given->status) && position_from_km(jd, given->km, pos)
                             : position_at_jd(jd, sat.kepler, pos);
  if (!placed) {
    mark_failed(look);
    return look;
  }
  if (observer) look.height_m = look_angles_at_jd(jd, pos, *observer, look);
  mount_angles(look, cfg.x_at_disc);
  if (pass && cfg.highpass_flip && pass->max_elev > cfg.passflip_if_maxelev) {
    return highpass_point(look, time, *pass);
  }
  return look;
}

double ground_range(const GeoPos& obj, const GeoPos* observer, double height_m) {
  if (!observer) return 0.0;
  const double lat1 = obj.lat, lat2 = observer->lat;
  const double cos_c = std::cos(static_cast<double>(obj.lon) - observer->lon) * std::cos(lat1) * std::cos(lat2) +
                       std::sin(lat1) * std::sin(lat2);
  // Rounding can put cos c a hair above 1 for coincident points.
  const double s = std::asin(std::sqrt(std::max(0.0, (1.0 - cos_c) / 2.0)));
  const double r = height_m + kEarthRadiusM;
  // The constants are kEarthRadiusM squared and doubled: the law of cosines over central angle 2s
  // between the point of that sphere under the observer and the object at radius r.
  return std::sqrt(r * r + 40680606078225.0 - 12756270.0 * r * std::cos(2.0 * s));
}

void range_rate(TimeRec time, const Satellite& sat, const GeoPos& observer, LookAngles& look,
                const LookConfig& cfg) {
  look.closing_kms = 0;
  look.doppler_ppm = 0;
  if (look.failed) return;
  TimeRec before = time;
  // One second earlier; tm_to_unix is run on the edited record so a second of 0 can roll into the
  // previous minute.
  before.sec -= 1;
  tm_to_unix(before);
  GeoPos pos;
  LookAngles earlier;
  sat_look(before, sat, nullptr, &observer, &pos, &earlier, cfg);
  if (earlier.failed) return;
  // Metres shrunk in the last second are metres per second of approach.
  const double closing_ms = ground_range(pos, &observer, look.height_m) - look.range_m;
  look.closing_kms = closing_ms / 1000.0;
  // Parts per million of the carrier are v/c * 1e6, and with c taken as 3e8 m/s that is v/300:
  // 7000 m/s closing gives about 23.3 ppm.
  look.doppler_ppm = closing_ms / 300.0;
}

double fixed_look(const GeoPos& point, double height_m, const GeoPos& observer, LookAngles& look) {
  const double lat1 = point.lat, lat2 = observer.lat;
  // The east/west test needs the shorter way round: a raw difference of two
  // longitudes in -pi..pi can be up to 2pi and would mirror the azimuth.
  double delta = static_cast<double>(point.lon) - observer.lon;
  // Observer at 170 E and point at 170 W give a raw -340 degrees, wrapped to +20: east.
  if (delta > kPiD) delta -= kTwoPiD;
  if (delta < -kPiD) delta += kTwoPiD;
  const double cos_c = std::clamp(std::cos(delta) * std::cos(lat2) * std::cos(lat1) + std::sin(lat2) * std::sin(lat1),
                                  -1.0, 1.0);
  const double c = std::acos(cos_c);
  // sin s = sqrt((1 - cos c)/2) makes s half the central angle, so cos 2s is cos c; d is the slant
  // distance in metres.
  const double s = std::asin(std::sqrt((1.0 - cos_c) / 2.0));
  const double r = height_m + kEarthRadiusM;
  const double cos2s = std::cos(2.0 * s);
  const double d = std::sqrt(r * r + kEarthRadiusM * kEarthRadiusM - 2.0 * kEarthRadiusM * r * cos2s);
  // Overhead, c = 0 and d = r - R, the ratio is -1 and acos gives pi, so elevation is pi/2; the
  // clamp keeps rounding inside acos's domain.
  look.elev = static_cast<float>(std::acos(std::clamp((kEarthRadiusM - r * cos2s) / d, -1.0, 1.0)) - kHalfPiD);
  const double denom = std::sin(c) * std::cos(lat2);
  // Straight overhead (or an observer on a pole) has no azimuth; call it north.
  const double a = denom == 0.0 ? 1.0 : std::clamp((std::sin(lat1) - std::sin(lat2) * cos_c) / denom, -1.0, 1.0);
  // acos gives the bearing from north in 0..pi; a point to the west is mirrored to 2pi minus it.
  double azim = std::acos(a);
  if (delta < 0) azim = kTwoPiFlip - azim;
  look.azim = static_cast<float>(azim);
  look.in_degrees = false;
  return d;
}

}  // namespace tarvex
