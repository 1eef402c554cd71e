// "Kepler age": black "---" with nothing to show, red "Unknown" without elements,
// dark green while the elements are fresh, a light red field once they are older than
// the user's limit.
#include "elements/kepler_age.h"

#include <cstdio>

namespace tarvex {

KeplerAgeView kepler_age_view(std::int32_t days, std::int32_t max_age) {
  KeplerAgeView v;
  if (days <= -2) {
    v.text = "---";
    v.rgb = 0x000;
  } else if (days == -1) {
    v.text = "Unknown";
    v.rgb = 0xF00;
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%-3d days", static_cast<int>(days));
    v.text = buf;
    if (days <= max_age) {
      v.rgb = 0x060;
    } else {
      v.selector = 10;
      v.rgb = 0xFAA;
    }
  }
  return v;
}

std::int32_t followed_age(const Satellite* followed) {
  if (!followed || (followed->kind != SAT_NORMAL && followed->kind != SAT_GEO)) return -2;
  return followed->orbit.age_days;
}

}  // namespace tarvex
