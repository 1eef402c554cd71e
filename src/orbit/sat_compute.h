// The per-object entry of the tracking cycle and the pass search: dispatches on the
// kind of object (satellite, Sun, Moon, fixed point), updates the record's sub-point
// and look angles, and returns where the antenna should point.
#pragma once

#include "orbit/look.h"
#include "orbit/records.h"

namespace tarvex {

// `fixed_point` is the position of the "FIXED" entry. With an observer the record's
// look receives the true direction with range and, when `with_range_rate`, range rate
// and Doppler (a satellite's from its SGP4 state, true_range; the Sun, the Moon and the
// fixed point keep the spherical-Earth figures of the mean height); the result is the pointing (high-pass rule
// applied) with the same range figures. A failed propagation is marked `failed` in both.
// `given`: the satellite's propagation to `time`, made already (see sat_look).
LookAngles sat_compute(TimeRec time, Satellite& sat, const PassInfo* pass, const GeoPos* observer,
                       bool with_range_rate, const LookConfig& cfg, const GeoPos& fixed_point,
                       const PropagatedPosition* given = nullptr);

}  // namespace tarvex
