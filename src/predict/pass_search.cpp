#include "predict/pass_search.h"

#include "predict/pass_screen.h"
#include "predict/pass_source.h"

namespace tarvex {

int find_pass_reference(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip) {
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) {
    BodySource src{sat.kind == SAT_SUN, observer};
    return find_pass_core(observer, true, pass, query, skip, src);
  }
  SatSource src{sat.kepler, observer};
  return find_pass_core(observer, false, pass, query, skip, src);
}

int find_pass(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip) {
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) return find_pass_reference(observer, sat, pass, query, skip);
  return find_pass_screened(observer, sat, pass, query, skip);
}

}  // namespace tarvex
