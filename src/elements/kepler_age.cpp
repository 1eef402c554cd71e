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

std::int32_t followed_age(const Satellite* followed, std::int64_t at) {
  if (!followed || (followed->kind != SAT_NORMAL && followed->kind != SAT_GEO)) return -2;
  const std::optional<std::int64_t> age = element_age_days(*followed, at);
  if (!age) return -1;
  // Elements used before their epoch are as far off as after it.
  return static_cast<std::int32_t>(*age < 0 ? -*age : *age);
}

std::optional<std::int64_t> element_age_days(const Satellite& sat, std::int64_t at) {
  if ((sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) || !sat.kepler.valid) return std::nullopt;
  return (at - static_cast<std::int64_t>(sat.orbit.epoch_unix)) / 86400;
}

std::string stale_elements_warning(const Satellite& sat, std::int64_t at, std::int32_t max_age) {
  const std::optional<std::int64_t> age = element_age_days(sat, at);
  if (!age || (*age <= max_age && *age >= -static_cast<std::int64_t>(max_age))) return {};
  const long long days = static_cast<long long>(*age);
  char buf[200];
  if (days > 0)
    std::snprintf(buf, sizeof buf,
                  "elements of %s are %lld days old; passes and positions are unreliable"
                  " \xe2\x80\x94 download current elements",
                  sat.name.c_str(), days);
  else
    std::snprintf(buf, sizeof buf,
                  "elements of %s have their epoch %lld days after the time asked; passes and"
                  " positions are unreliable",
                  sat.name.c_str(), -days);
  return buf;
}

}  // namespace tarvex
