// Two models of a rotor that cannot follow the satellite exactly, used by the track
// file: one that turns its azimuth at a limited rate and reports how far it lags the
// satellite, one that clips every angle to a maximum change per sample. Each keeps what
// the rotor was last pointed at between calls; a track resets both before it starts.
#pragma once

#include "orbit/records.h"

namespace tarvex {

class RotorAzError {
 public:
  // Forgets the remembered rotor azimuth.
  void reset() { remembered_ = kUnset; }
  // Degrees between the target and where the rotor points after turning toward it by at
  // most `speed` degrees (0: between `current` and `target`). Null angles reset.
  float operator()(const LookAngles* current, const LookAngles* target, float speed);

 private:
  static constexpr float kUnset = 1000.0f;
  float remembered_ = kUnset;  // rad, or kUnset
};

class RotorSpeedError {
 public:
  void reset() { first_ = true; }
  // Clips `look` in place to the change the axes allow since the last call
  // (limits in the unit of the angles; 0 = no limit) and returns the pointing error
  // that the clipping causes, in degrees. Null resets.
  float operator()(LookAngles* look, float ax_maxspeed, float ey_maxspeed);

 private:
  bool first_ = true;
  float elev_ = 0, azim_ = 0, x_ = 0, y_ = 0;
};

}  // namespace tarvex
