// The pass search for a satellite with an element set, deciding most seconds without
// computing them. It walks the states of find_pass_core and takes every decision that
// search takes, on the same seconds, but proves most of them instead of computing
// them:
//  - below the horizon, and on the way down from the highest point, bounds on how far
//    the elevation can move (from the orbit's speed relative to the turning Earth and
//    the distance to the satellite; from the angle round the Earth to the satellite
//    and to its orbit's plane; from the slope between two samples and a bound on the
//    second derivative) show how many of the seconds the search would look at cannot
//    cross a threshold; those are passed over in one step;
//  - on the way up every second must be no lower than the one before: stretches are
//    proven to rise throughout from the samples at their ends and that bound on the
//    second derivative; near the top, where no stretch can be proven, the seconds come
//    in blocks from the batched propagation;
//  - in a stretch proven to rise or fall, the second a threshold is crossed is found
//    by halving;
//  - samples are sines of the elevation with a bound on their error; a decision the
//    bound does not settle, and every value the pass records, is computed exactly as
//    find_pass_core computes it.
// So the result is that of find_pass_reference to the last bit: the same passes, the
// same whole seconds, the same recorded angles and positions, and the search stops at
// the same second.
#pragma once

#include "orbit/records.h"
#include "predict/pass_search.h"

namespace tarvex {

int find_pass_screened(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip);

}  // namespace tarvex
