// The Sun and the Moon as trackable objects: sub-points from low-precision theories
// (the almanac's solar formulas; a truncated lunar series), look angles for a body at a
// fixed distance, and the Moon's illumination figure for the map.
#pragma once

#include <cstdint>

#include "orbit/records.h"

namespace tarvex {

// Sub-solar point (lon, lat in radians; other fields 0).
GeoPos sun_position(TimeRec time);

// Zeroes `look` and `sub`, fills the sub-solar point and, with an observer, the look
// angles of the Sun.
void sun_look(TimeRec time, const GeoPos* observer, LookAngles& look, GeoPos& sub);

// Sub-lunar point (geocentric) and the illumination figure: 0..100 and 100..200 for
// the two halves of the month, 100 full.
GeoPos moon_position(TimeRec time, std::int32_t& moon_phase, const GeoPos* observer);

void moon_look(TimeRec time, std::int32_t& moon_phase, const GeoPos* observer, LookAngles& look, GeoPos& sub);

// Elevation and azimuth of a point `height_m` above `sub` (spherical Earth); returns the
// range in metres.
double body_look(const GeoPos& sub, double height_m, const GeoPos& observer, LookAngles& look);

}  // namespace tarvex
