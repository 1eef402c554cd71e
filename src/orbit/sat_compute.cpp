#include "orbit/sat_compute.h"

#include "orbit/sun_moon.h"

namespace tarvex {

LookAngles sat_compute(TimeRec time, Satellite& sat, const PassInfo* pass, const GeoPos* observer,
                       bool with_range_rate, const LookConfig& cfg, const GeoPos& fixed_point,
                       const PropagatedPosition* given) {
  GeoPos sub;
  LookAngles look;
  LookAngles result;
  switch (sat.kind) {
    case SAT_MOON:
      moon_look(time, sat.moon_phase, observer, look, sub);
      mount_angles(look, cfg.x_at_disc);
      result = look;
      break;
    case SAT_FIXED:
      look = LookAngles{};
      if (observer) fixed_look(fixed_point, kFixedHeight, *observer, look);
      mount_angles(look, cfg.x_at_disc);
      sub = fixed_point;
      result = look;
      break;
    case SAT_SUN:
      sun_look(time, observer, look, sub);
      mount_angles(look, cfg.x_at_disc);
      result = look;
      break;
    default:
      result = sat_look(time, sat, pass, observer, &sub, &look, cfg, given);
      break;
  }

  sat.subsat = sub;
  if (!observer) {
    // No look angles to keep, but the map must still know the point is meaningless.
    sat.look.failed = look.failed;
    return result;
  }
  if (!look.failed) {
    look.height_m = sat.orbit.height;
    double range_km = 0, closing_kms = 0;
    const bool sgp4_kind = sat.kind == SAT_NORMAL || sat.kind == SAT_GEO;
    if (sgp4_kind && (with_range_rate ? true_range(time, sat.kepler, *observer, range_km, closing_kms)
                                      : true_range(time, sat.kepler, *observer, range_km))) {
      // From the satellite's state: the spherical-Earth range of the mean height was
      // kilometres off, and its one-second difference a tenth of a ppm or more.
      look.range_m = range_km * 1000.0;
      if (with_range_rate) {
        look.closing_kms = closing_kms;
        look.doppler_ppm = closing_kms / kLightKms * 1e6;
      }
    } else {
      look.range_m = ground_range(sub, observer, look.height_m);
      if (with_range_rate) range_rate(time, sat, *observer, look, cfg);
    }
  }
  sat.look = look;
  result.height_m = look.height_m;
  result.range_m = look.range_m;
  result.closing_kms = look.closing_kms;
  result.doppler_ppm = look.doppler_ppm;
  return result;
}

}  // namespace tarvex
