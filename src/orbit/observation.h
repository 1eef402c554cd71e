// What the tracking cycle saw of the followed satellite at the shown time: one record
// per update, read by the status fields, the rotor and the radio alike, so that none of
// them propagates the satellite again or keeps its own convention of range and range
// rate (LookAngles::range_m and LookAngles::closing_kms).
#pragma once

#include "orbit/records.h"

namespace tarvex {

struct Observation {
  SatId sat = kNoSat;    // kNoSat: nothing followed, nothing below means anything
  TimeRec time;          // the shown time, UTC
  GeoPos subsat;         // the sub-satellite point
  LookAngles look;       // the true direction, with range, closing speed and Doppler
  LookAngles pointing;   // where the antenna points (the high-pass rule applied)
};

}  // namespace tarvex
