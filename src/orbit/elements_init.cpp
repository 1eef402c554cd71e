#include "orbit/elements_init.h"

#include <cmath>
#include <memory>
#include <utility>

#include "orbit/angles.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"
#include "orbit/timeconv.h"

namespace tarvex {

namespace {

// The value as the reader saw it while the float field still holds its rounding; once
// the field was edited (or no reader filled the double) the field wins.
double as_read(double read, float stored) {
  // Only a value within float range can be compared by rounding it (a garbled file
  // can give anything).
  const bool agrees = read != 0 && std::fabs(read) < 3.0e38 && static_cast<float>(read) == stored;
  return agrees ? read : static_cast<double>(stored);
}

// Unit conversions of the model's input, as the model's definition writes them.
constexpr double kMinPerDay = 1440.0;
constexpr double kRevPerDayInRadPerMin = kMinPerDay / (2.0 * kPiExact);  // rev/day per rad/min
constexpr double kDegToRadExact = kPiExact / 180.0;

}  // namespace

double epoch_day_in_use(const KeplerSet& k) { return as_read(k.epoch_day_read, k.epoch_day); }

double mean_motion_in_use(const KeplerSet& k) { return as_read(k.mean_motion_read, k.mean_motion); }

double epoch_julian_date(const KeplerSet& k) {
  // 365 * year + leap days is about 2.4 million: only double keeps the day fraction.
  const double day = as_read(k.epoch_day_read, k.epoch_day);
  return 365.0 * k.epoch_year + static_cast<double>((k.epoch_year - 1) / 4) + day + 2415019.5;
}

void init_elements(Satellite& sat, std::int64_t now_unix) {
  KeplerSet& k = sat.kepler;
  OrbitInfo& o = sat.orbit;

  // 1. Period and mean height.
  if (k.mean_motion > 0) {
    o.period = 86400.0f / k.mean_motion;
    o.height = static_cast<float>(
        sgp4_const::kXkmper * 1000.0 * (std::pow(o.period / kTwoPiD / 806.8227510567486, 2.0 / 3.0) - 1.0));
  }

  // 2. Radian fields.
  k.incl = static_cast<float>(deg_to_rad(k.incl_deg));
  k.raan = static_cast<float>(deg_to_rad(k.raan_deg));
  k.argp = static_cast<float>(deg_to_rad(k.argp_deg));
  k.mean_anom = static_cast<float>(deg_to_rad(k.mean_anom_deg));

  // 3. Model input: the elements as read, in double precision, with the unit
  // conversions of the model's own definition (pi to double precision). The float
  // fields above are what is shown, written and uploaded; they round an eccentricity
  // of 0.995 or a mean anomaly by enough to move a deep-space orbit kilometres.
  Sgp4Input& in = k.sgp4_in;
  in.epoch_jd = epoch_julian_date(k);
  in.xndt2o = as_read(k.ndot2_read, k.ndot2) / (kRevPerDayInRadPerMin * kMinPerDay);
  in.xndd6o = as_read(k.nddot6_read, k.nddot6) / (kRevPerDayInRadPerMin * kMinPerDay * kMinPerDay);
  in.bstar = as_read(k.bstar_read, k.bstar);
  in.xincl = as_read(k.incl_deg_read, k.incl_deg) * kDegToRadExact;
  in.xnodeo = as_read(k.raan_deg_read, k.raan_deg) * kDegToRadExact;
  in.eo = as_read(k.ecc_read, k.ecc);
  in.omegao = as_read(k.argp_deg_read, k.argp_deg) * kDegToRadExact;
  in.xmo = as_read(k.mean_anom_deg_read, k.mean_anom_deg) * kDegToRadExact;
  in.xno = as_read(k.mean_motion_read, k.mean_motion) / kRevPerDayInRadPerMin;
  in.rev_number = static_cast<std::uint32_t>(k.rev_number);
  in.ephem_type = k.ephem_type;

  // 4. Coefficients: a fresh immutable block, so copies made earlier keep theirs.
  auto coef = std::make_shared<Sgp4Coef>();
  sgp4_init(in, *coef);
  k.sgp4_coef = std::move(coef);

  // 5. The epoch broken down.
  TimeRec& e = o.epoch_tm;
  e = TimeRec{};
  e.year = k.epoch_year;
  double day = k.epoch_day - 1.0f;
  // A garbled file can hold any epoch day (NaN, 1e30): keep the conversions defined and
  // the calendar walk short; such an epoch is meaningless either way.
  if (!(std::fabs(day) < 1e6)) day = 0;
  e.yday = static_cast<int>(day);
  double frac = (day - e.yday) * 24.0;
  e.hour = static_cast<int>(frac);
  frac = (frac - e.hour) * 60.0;
  e.min = static_cast<int>(frac);
  frac = (frac - e.min) * 60.0;
  e.sec = static_cast<int>(frac);
  int rest = e.yday;
  int mon = 0;
  while (mon < 11) {
    const int len = month_length(mon, e.year);
    if (rest < len) break;
    rest -= len;
    ++mon;
  }
  e.mon = mon;
  e.mday = rest + 1;
  TimeRec tmp = e;
  o.epoch_unix = tm_to_unix(tmp);
  o.age_days = static_cast<std::int32_t>((now_unix - o.epoch_unix) / 86400);
  o.spare[0] = o.spare[1] = 0;
}

}  // namespace tarvex
