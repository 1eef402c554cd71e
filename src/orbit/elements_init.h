// Element initialisation: derives the orbit summary and the double-precision model
// input from an element set as read, and prepares the propagator's coefficients.
#pragma once

#include <cstdint>

#include "orbit/records.h"

namespace tarvex {

// Julian date of the epoch of `k`, from the epoch as read when it still agrees with
// the float epoch day, else from the float (an edited epoch).
double epoch_julian_date(const KeplerSet& k);

// The epoch day and the mean motion in use: as read, in double precision, while the
// float fields still agree with them (what the propagator is given, and what goes to a
// controller that computes positions itself).
double epoch_day_in_use(const KeplerSet& k);
double mean_motion_in_use(const KeplerSet& k);

// Fills sat.kepler's radian fields and sgp4_in (every field taken as read, in double
// precision, while the float field still agrees with it), a new block of SGP4
// coefficients, and sat.orbit.
// `now_unix` is the moment the element age is counted to.
void init_elements(Satellite& sat, std::int64_t now_unix);

}  // namespace tarvex
