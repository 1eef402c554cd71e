#include "predict/pass_search.h"

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/sun_moon.h"

namespace tarvex {

int find_pass(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip) {
  const bool sun = sat.kind == SAT_SUN;
  const bool moon = sat.kind == SAT_MOON;
  std::int32_t phase = 0;
  auto sample = [&](std::int32_t when, LookAngles& look, GeoPos& pos) {
    const TimeRec t = unix_to_tm(when);
    if (sun) {
      sun_look(t, &observer, look, pos);
    } else if (moon) {
      moon_look(t, phase, &observer, look, pos);
    } else if (sat_position(t, sat.kepler, pos)) {
      look_angles(t, pos, observer, look);
    } else {
      // A set that cannot be propagated is never above the horizon: no spurious pass.
      look.elev = static_cast<float>(-kHalfPiD);
    }
  };
  return find_pass_core(observer, sun || moon, pass, query, skip, sample);
}

}  // namespace tarvex
