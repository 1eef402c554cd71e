/*
 * Backs the element editor. kKeplerEditFields gives each spin button's identifier, format and
 * range. kepler_field_value reads the matching KeplerSet member, and kepler_field_edit clamps a
 * new value to the field's range, stores it and initialises the satellite again. The identifier
 * string is the only link between the table and both if-chains, so a new field needs a branch in
 * each. kepler_restore puts kepler_orig back.
 */
#include "elements/kepler_edit.h"

#include "orbit/angles.h"
#include "orbit/elements_init.h"

namespace tarvex {

namespace {

constexpr const char* kIntFormat = "%9d%9d%9d";
constexpr const char* kRealFormat = "%9.7f%9.7f%9.7f";

}  // namespace

// The lower and upper bounds here are also the clamp range kepler_field_edit applies.
const std::array<KeplerEditField, 9> kKeplerEditFields = {{
    {"^Epoch year", kIntFormat, 1, 300},
    {"^Epoch day", kRealFormat, 0, 366},
    {"^Decay", kRealFormat, -1, 1},
    {"^Inclination (deg)", kRealFormat, -360, 360},
    {"^Raan (deg)", kRealFormat, -180, 360},
    {"^Eccentricity", kRealFormat, 0, 1},
    {"^Perigee (deg)", kRealFormat, -360, 360},
    {"^Mean anomaly", kRealFormat, -360, 360},
    {"^Mean motion", kRealFormat, 0, 30},
}};

std::optional<double> kepler_field_value(const KeplerSet& k, std::string_view id) {
  if (id == "^Epoch year") return k.epoch_year;
  if (id == "^Epoch day") return k.epoch_day;
  if (id == "^Decay") return k.ndot2;
  if (id == "^Inclination (deg)") return k.incl_deg;
  if (id == "^Raan (deg)") return k.raan_deg;
  if (id == "^Eccentricity") return k.ecc;
  if (id == "^Perigee (deg)") return k.argp_deg;
  if (id == "^Mean anomaly") return k.mean_anom_deg;
  if (id == "^Mean motion") return k.mean_motion;
  return std::nullopt;
}

bool kepler_field_edit(Satellite& sat, std::string_view id, double value, std::int64_t now_unix) {
  // The window's spin buttons keep to the ranges; a caller without them is held there.
  for (const KeplerEditField& field : kKeplerEditFields) {
    if (id != field.id) continue;
    // NaN fails every comparison, so it takes the lower bound. For the eccentricity, 1.3 becomes 1
    // and -0.2 becomes 0.
    if (!(value >= field.lower)) value = field.lower;  // NaN included
    if (value > field.upper) value = field.upper;
  }
  KeplerSet& k = sat.kepler;
  // Values are stored as float. The epoch year is truncated toward zero, so 2023.9 becomes 2023.
  const auto f = static_cast<float>(value);
  const auto rad = static_cast<float>(value * kPiD / 180.0);
  if (id == "^Epoch year") k.epoch_year = static_cast<std::int32_t>(value);
  else if (id == "^Epoch day") k.epoch_day = f;
  else if (id == "^Decay") k.ndot2 = f;
  else if (id == "^Inclination (deg)") k.incl_deg = f, k.incl = rad;
  else if (id == "^Raan (deg)") k.raan_deg = f, k.raan = rad;
  else if (id == "^Eccentricity") k.ecc = f;
  else if (id == "^Perigee (deg)") k.argp_deg = f, k.argp = rad;
  else if (id == "^Mean anomaly") k.mean_anom_deg = f, k.mean_anom = rad;
  else if (id == "^Mean motion") k.mean_motion = f;
  else return false;
  // Derived orbit data is recomputed from the edited set; without this it would still reflect the
  // old elements.
  init_elements(sat, now_unix);
  return true;
}

void kepler_restore(Satellite& sat, std::int64_t now_unix) {
  // make_sat fills kepler_orig with the set as read, and edits change only kepler.
  sat.kepler = sat.kepler_orig;
  init_elements(sat, now_unix);
}

}  // namespace tarvex
