// The objects the pass search follows, as sources of elevation and sub-point for the
// search template of pass_search.h: a satellite through its element set, the Sun and
// the Moon.
#pragma once

#include <cstdint>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/look_internal.h"
#include "orbit/records.h"
#include "orbit/sgp4.h"
#include "orbit/sun_moon.h"
#include "orbit/timeconv.h"

namespace tarvex {

// A satellite for the search: the elevation alone costs one propagation and the look
// angles; the sub-point only where the pass records it. Both come from the same
// propagation as sat_position and look_angles give.
struct SatSource {
  const KeplerSet& k;
  const GeoPos& observer;
  void look(std::int64_t when, LookAngles& out) const {
    const double jd = unix_to_jd(static_cast<double>(when), 0);
    double p[3];
    if (!k.sgp4_coef || sgp4_failed(sgp4((jd - k.sgp4_in.epoch_jd) * 24.0 * 60.0, k.sgp4_in, *k.sgp4_coef, p))) {
      // A set that cannot be propagated is never above the horizon: no spurious pass.
      out.elev = static_cast<float>(-kHalfPiD);
      return;
    }
    GeoPos obj;
    obj.x = static_cast<float>(p[0]);
    obj.y = static_cast<float>(p[1]);
    obj.z = static_cast<float>(p[2]);
    look_angles_at_jd(jd, obj, observer, out);
  }
  void position(std::int64_t when, GeoPos& out) const {
    position_at_jd(unix_to_jd(static_cast<double>(when), 0), k, out);
  }
};

struct BodySource {
  bool sun;
  const GeoPos& observer;
  std::int32_t phase = 0;
  void both(std::int64_t when, LookAngles& look, GeoPos& pos) {
    const TimeRec t = unix_to_tm(when);
    if (sun) sun_look(t, &observer, look, pos);
    else moon_look(t, phase, &observer, look, pos);
  }
  void look(std::int64_t when, LookAngles& out) {
    GeoPos pos;
    both(when, out, pos);
  }
  void position(std::int64_t when, GeoPos& out) {
    LookAngles l;
    both(when, l, out);
  }
};

}  // namespace tarvex
