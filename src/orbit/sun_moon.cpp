/*
 * Computes the geocentric sub-points of the Sun and the Moon for a time record, the Moon's
 * illumination figure, and look angles for either body. sun_position works in single precision:
 * days from the J2000 epoch give the Sun's mean longitude and anomaly, then its ecliptic
 * longitude, right ascension and declination, and the sidereal time turns the right ascension into
 * a longitude. moon_position sums a truncated periodic series for the Moon's longitude, latitude
 * and distance, converts them to right ascension and declination, and derives the phase from a
 * topocentric place and a double-precision Sun. The look functions reset their outputs, fill the
 * sub-point and only with an observer call body_look at a fixed distance.
 */
#include "orbit/sun_moon.h"

#include <algorithm>
#include <cmath>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/sgp4_constants.h"
#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr std::int64_t kJ2000Unix = 946728000;  // 2000-01-01 12:00:00 UTC

// The Sun routine works in single precision with its own pi.
constexpr float kSunPi = kPiFlip;
constexpr float kSunTwoPi = kTwoPiFlip;
constexpr float kSunRad = kSunPi / 180.0f;

// The Moon routines work in double precision.
constexpr double kRad = 0.0174532925199433;
constexpr double kTwoPi = 6.28318530717959;

// Fixed distances handed to body_look as each body's height above its sub-point.
constexpr double kSunDistanceM = 149599993856.0;
constexpr double kMoonDistanceM = 384422016.0;

// fmod keeps the sign of its argument, so negative results are lifted by one turn: -30 gives 330.
float wrap_deg(float x) {
  x = std::fmod(x, 360.0f);
  if (x < 0) x += 360.0f;
  return x;
}

// floor makes the result land in [0, 360) for either sign: -30 - 360 * floor(-30 / 360) = -30 +
// 360 = 330.
double wrap360(double x) { return x - 360.0 * std::floor(x / 360.0); }

double wrap2pi(double x) { return x - kTwoPi * std::floor(x / kTwoPi); }

// Removes whole turns until the value lies in [-pi, pi], then narrows it to float.
float wrap_lon(double x) {
  while (x > kSunPi) x -= kSunTwoPi;
  while (x < -kSunPi) x += kSunTwoPi;
  return static_cast<float>(x);
}

}  // namespace

GeoPos sun_position(TimeRec time) {
  // tm_to_unix normalises this by-value copy in place, so the hour, minute and second read below
  // are already carried into range.
  const std::int64_t secs = tm_to_unix(time);
  const float d = static_cast<float>(static_cast<double>(secs - kJ2000Unix) / 86400.0);
  const float ut_hours = static_cast<float>(time.hour) + static_cast<float>(time.min) / 60.0f +
                         static_cast<float>(time.sec) / 3600.0f;

  const float mean_lon = wrap_deg(280.46f + 0.9856474f * d);
  const float g = wrap_deg(357.528f + 0.9856003f * d) * kSunRad;
  const float ecl_lon = wrap_deg(mean_lon + 1.915f * std::sin(g) + 0.02f * std::sin(2.0f * g)) * kSunRad;
  const float obliquity = (23.439f - 4e-7f * d) * kSunRad;
  // atan2 keeps the quadrant of the right ascension, which comes out in [-pi, pi].
  const float alpha = std::atan2(std::sin(ecl_lon) * std::cos(obliquity), std::cos(ecl_lon));
  const float delta = std::asin(std::sin(obliquity) * std::sin(ecl_lon));

  // Sidereal time in hours, lifted into [0, 24) when fmod leaves it negative.
  float sidereal_hours = std::fmod(6.697375f + 0.0657098242f * d + ut_hours, 24.0f);
  if (sidereal_hours < 0) sidereal_hours += 24.0f;
  const float theta = sidereal_hours * 15.0f * kSunPi / 180.0f;
  // The hour angle is shifted by pi, reduced by whole turns while above 2pi, and shifted back.
  float hour_angle = theta - alpha + kSunPi;
  while (hour_angle > kSunTwoPi) hour_angle -= kSunTwoPi;
  hour_angle -= kSunPi;

  GeoPos sub;
  // A positive hour angle puts the Sun west of Greenwich, so the sub-solar longitude is its
  // negative.
  sub.lon = -hour_angle;
  sub.lat = delta;
  return sub;
}

void sun_look(TimeRec time, const GeoPos* observer, LookAngles& look, GeoPos& sub) {
  // Zeroed first so that a call without an observer leaves zero angles rather than stale ones.
  look = LookAngles{};
  sub = sun_position(time);
  if (observer) body_look(sub, kSunDistanceM, *observer, look);
}

GeoPos moon_position(TimeRec time, std::int32_t& moon_phase, const GeoPos* observer) {
  const std::int64_t secs = tm_to_unix(time);
  const double d = static_cast<double>(secs - kJ2000Unix) / 86400.0;
  // t counts Julian centuries of 36525 days from J2000.
  const double t = d / 36525.0;
  const double t2 = t * t;

  // Fundamental arguments (L' stays in degrees).
  const double lp = wrap360(218.3164591 + 481267.88134236 * t);
  const double dd = wrap360(297.8502042 + 445267.1115168 * t) * kRad;
  const double m = wrap360(357.5291092 + 35999.0502909 * t) * kRad;
  const double mp = wrap360(134.9634114 + 477198.8676313 * t - 0.008997 * t2) * kRad;
  const double f = wrap360(93.2720993 + 483202.0175273 * t - 0.0034029 * t2) * kRad;
  // Scales the series terms that carry the Sun's anomaly m.
  const double e = 1.0 - 0.002516 * t;

  // The longitude and latitude sums are in millionths of a degree and the distance sum in
  // thousandths of a kilometre; they are scaled at lambda, beta and dist.
  const double sum_l = 6288774 * std::sin(mp) + 1274027 * std::sin(2 * dd - mp) + 658314 * std::sin(2 * dd) +
                       213618 * std::sin(2 * mp) - 185116 * e * std::sin(m) - 114332 * std::sin(2 * f) +
                       58793 * std::sin(2 * dd - 2 * mp) + 57066 * e * std::sin(2 * dd - m - mp) +
                       53322 * std::sin(2 * dd + mp) + 45758 * e * std::sin(2 * dd - m) -
                       40923 * e * std::sin(m - mp) - 34720 * std::sin(dd) - 30383 * e * std::sin(m + mp) +
                       15327 * std::sin(2 * dd - 2 * f) - 12528 * std::sin(mp + 2 * f) +
                       10980 * std::sin(mp - 2 * f);
  const double sum_b = 5128122 * std::sin(f) + 280602 * std::sin(mp + f) + 277693 * std::sin(mp - f) +
                       173237 * std::sin(2 * dd - f) + 55413 * std::sin(2 * dd - mp + f) +
                       46271 * std::sin(2 * dd - mp - f) + 32573 * std::sin(2 * dd + f) +
                       17198 * std::sin(2 * mp + f) + 9266 * std::sin(2 * dd + mp - f) +
                       8822 * std::sin(2 * mp - f) + 8216 * e * std::sin(2 * dd - m - f) +
                       4324 * std::sin(2 * dd - 2 * mp - f);
  const double sum_r = -20905355 * std::cos(mp) - 3699111 * std::cos(2 * dd - mp) - 2955968 * std::cos(2 * dd) -
                       569925 * std::cos(2 * mp) + 48888 * e * std::cos(m) - 3149 * std::cos(2 * f) +
                       246158 * std::cos(2 * dd - 2 * mp) - 152138 * e * std::cos(2 * dd - m - mp) -
                       170733 * std::cos(2 * dd + mp) - 204586 * e * std::cos(2 * dd - m) -
                       129620 * e * std::cos(m - mp) + 108743 * std::cos(dd) + 104755 * e * std::cos(m + mp) +
                       79661 * std::cos(mp - 2 * f);

  const double lambda = wrap2pi((lp + sum_l / 1000000.0) * kRad);
  const double beta = sum_b / 1000000.0 * kRad;
  // In earth radii, so subtracting the observer's unit-sphere point below gives the topocentric
  // vector directly.
  const double dist = (385000.56 + sum_r / 1000.0) / kEarthRadiusKm;  // earth radii

  // Geocentric right ascension and declination (mean equinox of date).
  const double eps = (23.4392911111111 - (46.815 + 0.00059 * t) * t / 3600.0) * kRad;
  const double sin_eps = std::sin(eps), cos_eps = std::cos(eps);
  const double alpha =
      wrap2pi(std::atan2(std::sin(lambda) * cos_eps - std::tan(beta) * sin_eps, std::cos(lambda)));
  const double delta = std::asin(std::sin(beta) * cos_eps + std::cos(beta) * sin_eps * std::sin(lambda));
  moon_phase = 100;

  // Topocentric place, for the illumination and the libration only.
  const double theta0 = wrap360(280.46061837 + 360.98564736629 * d + 0.000387933 * t2) * kRad;
  // Without an observer the topocentric place is taken from latitude 0 at Greenwich's sidereal
  // angle.
  const double phi = observer ? static_cast<double>(observer->lat) : 0.0;
  const double theta = observer ? theta0 + observer->lon : theta0;
  // Geocentric Moon vector minus the observer's unit vector: the Moon seen from the surface, in
  // earth radii.
  const double x = dist * std::cos(delta) * std::cos(alpha) - std::cos(phi) * std::cos(theta);
  const double y = dist * std::cos(delta) * std::sin(alpha) - std::cos(phi) * std::sin(theta);
  const double z = dist * std::sin(delta) - std::sin(phi);
  const double dist_t = std::sqrt(x * x + y * y + z * z);
  const double alpha_t = wrap2pi(std::atan2(y, x));
  const double delta_t = std::asin(z / dist_t);

  // The Sun, for the illumination.
  const double ls = wrap360(280.461 + 0.9856474 * d);
  const double gs = wrap360(357.528 + 0.9856003 * d) * kRad;
  const double lambda_s = (ls + 1.915 * std::sin(gs) + 0.02 * std::sin(2 * gs)) * kRad;
  // The Sun's distance in AU.
  const double rs = 1.00014 - 0.01671 * std::cos(gs) - 0.00014 * std::cos(2 * gs);  // AU
  const double alpha_s = wrap2pi(std::atan2(std::sin(lambda_s) * cos_eps, std::cos(lambda_s)));
  const double delta_s = std::asin(sin_eps * std::sin(lambda_s));

  // Optical libration in longitude: its sign tells the two halves of the month apart.
  const double lambda_t =
      std::atan2(std::sin(alpha_t) * cos_eps + std::tan(delta_t) * sin_eps, std::cos(alpha_t));
  const double beta_t = std::asin(std::sin(delta_t) * cos_eps - std::cos(delta_t) * sin_eps * std::sin(alpha_t));
  const double node = wrap360(125.044555 - 1934.1361849 * t + 0.0020762 * t2) * kRad;
  const double w = lambda_t - node;
  constexpr double kIncl = 0.02692030744861094;  // 1.54242 degrees
  const double a = std::atan2(std::sin(w) * std::cos(beta_t) * std::cos(kIncl) - std::sin(beta_t) * std::sin(kIncl),
                              std::cos(w) * std::cos(beta_t));
  // Kept within a quarter turn of zero by at most one whole-turn shift each way; only its sign is
  // used, at the phase below.
  double libration = a - f;
  if (libration < -kTwoPi / 4) libration += kTwoPi;
  if (libration > kTwoPi / 4) libration -= kTwoPi;

  // Illuminated fraction.
  const double ratio = dist_t * 4.26352325194252e-05 / rs;
  // Clamped because rounding can push the cosine just past plus or minus one, where acos would
  // give NaN.
  const double cos_psi = std::clamp(std::sin(delta_s) * std::sin(delta_t) +
                                        std::cos(delta_s) * std::cos(delta_t) * std::cos(alpha_s - alpha_t),
                                    -1.0, 1.0);
  const double psi = std::acos(cos_psi);
  const double phase_angle = wrap2pi(std::atan2(std::sin(psi), ratio - std::cos(psi)));
  // Illuminated fraction: a phase angle of 0 gives k = 1 (full, figure 100), a phase angle of pi
  // gives 0.
  const double k = (1.0 + std::cos(phase_angle)) / 2.0;
  // Truncated: k = 0.456 gives 45, and with a negative libration the figure becomes 200 - 45 =
  // 155.
  moon_phase = static_cast<std::int32_t>(100.0 * k);
  if (libration < 0) moon_phase = 200 - moon_phase;

  // The sub-lunar point is geocentric: the observer's parallax is applied once, by the
  // look-angle computation, and the Earth's rotation comes from the sidereal time of
  // the actual date.
  GeoPos sub;
  // Right ascension minus the sidereal angle of the actual time gives the longitude, brought into
  // [-pi, pi].
  sub.lon = wrap_lon(alpha - gmst(unix_to_jd(secs, 0)));
  sub.lat = wrap_lon(delta);
  return sub;
}

void moon_look(TimeRec time, std::int32_t& moon_phase, const GeoPos* observer, LookAngles& look, GeoPos& sub) {
  // Reset first, as in sun_look, so the angles stay zero without an observer.
  look = LookAngles{};
  sub = moon_position(time, moon_phase, observer);
  if (observer) body_look(sub, kMoonDistanceM, *observer, look);
}

double body_look(const GeoPos& sub, double height_m, const GeoPos& observer, LookAngles& look) {
  // The range returned is whatever fixed_look returns.
  return fixed_look(sub, height_m, observer, look);
}

}  // namespace tarvex
