// Pieces of the geometry shared inside the orbit folder: the work split at the Julian
// date so that one computation converts its time once.
#pragma once

#include "orbit/records.h"

namespace tarvex {

// Normalises `time` and returns its Julian date.
double time_jd(TimeRec& time);
bool position_at_jd(double jd, const KeplerSet& k, GeoPos& out);
// The sub-point and single-precision position of an SGP4 position `p` (km) at `jd`.
bool position_from_km(double jd, const double p[3], GeoPos& out);
double look_angles_at_jd(double jd, const GeoPos& obj, const GeoPos& observer, LookAngles& look);
// `closing_kms` null: the range alone, from one propagation.
bool true_range_at_jd(double jd, const KeplerSet& k, const GeoPos& observer, double& range_km, double* closing_kms);
// Marks `look` as the result of a failed propagation: nothing downstream may use it.
void mark_failed(LookAngles& look);

}  // namespace tarvex
