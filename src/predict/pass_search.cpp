/*
 * Sets how long one orbit's search runs, and finishes each pass the search ends. pass_span derives
 * the span from the mean motion; pass_taken then filters a found pass by maximum elevation and
 * direction before it is reported. find_pass sends satellites to the screened search and the Sun
 * and Moon to find_pass_core.
 */
#include "predict/pass_search.h"

#include <algorithm>
#include <cmath>

#include "orbit/elements_init.h"
#include "predict/pass_screen.h"
#include "predict/pass_source.h"

namespace tarvex {

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kLongestSpan = 30 * kDay;
constexpr double kSiderealDay = 86164.0905;  // s
// 270 degrees: a flip that starts beyond it is taken from the negative side.
constexpr float kAzim270 = static_cast<float>(270.0 * kPiD / 180.0);

}  // namespace

PassSpan pass_span(const Satellite& sat) {
  PassSpan s;
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) {
    s.judges_rising = sat.kind == SAT_SUN;
    return s;
  }
  const double n = mean_motion_in_use(sat.kepler);  // rev/day
  // A zero, negative or NaN mean motion keeps the default: one day, not judging rising.
  if (!(n > 0)) return s;
  const double period = 86400.0 / n;
  // At 15 rev/day the period is 5760 s, clamped up to the sidereal day and rounded up to 86165 s.
  s.seconds = static_cast<std::int64_t>(std::ceil(std::clamp(period, kSiderealDay, static_cast<double>(kLongestSpan))));
  // Near 1.0027 rev/day one revolution gives a ratio within 1 % of 1, so rising is judged.
  for (const double revs : {1.0, 2.0})
    if (std::fabs(period * revs / kSiderealDay - 1.0) < 0.01) s.judges_rising = true;
  return s;
}

bool pass_taken(PassInfo& pass, PassQuery& q, std::int64_t when) {
  const bool dir_ok = q.dir_filter == 's'   ? pass.southbound != 0
                      : q.dir_filter == 'n' ? pass.southbound == 0
                                            : true;
  if (!(pass.max_elev >= q.min_max_elev && dir_ok)) return false;
  // A flip start azimuth past 270 degrees is moved down by kTwoPiFlip.
  if (pass.flip_start_look.azim > kAzim270) pass.flip_start_look.azim -= kTwoPiFlip;
  q.start_tm = unix_to_tm(when);
  return true;
}

int find_pass_reference(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip) {
  const PassSpan span = pass_span(sat);
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) {
    BodySource src{sat.kind == SAT_SUN, observer};
    return find_pass_core(observer, true, pass, query, skip, src, span);
  }
  SatSource src{sat.kepler, observer};
  return find_pass_core(observer, false, pass, query, skip, src, span);
}

int find_pass(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip) {
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) return find_pass_reference(observer, sat, pass, query, skip);
  return find_pass_screened(observer, sat, pass, query, skip);
}

}  // namespace tarvex
