/*
 * Computes what a rig is tuned to for a satellite's downlink and uplink at a given range rate, and
 * decides when a new value is worth sending or a read-back shows a turned dial.
 */
#include "radio/tuning.h"

#include <algorithm>
#include <cmath>

#include "orbit/look.h"

namespace tarvex {

// For example, approaching at 7 km/s shifts a 137100000 Hz downlink up by about 3.2 kHz, while the
// uplink is divided by the same factor and so is lowered.
DopplerTuning doppler_tuning(const SatFrequency& f, double closing_kms) {
  const double factor = 1.0 + closing_kms / kLightKms;
  DopplerTuning t;
  t.down_hz = std::round(f.down_hz * factor + f.offset_hz);
  if (f.up_hz > 0) {
    const double up = f.inverting ? f.up_hz - f.offset_hz : f.up_hz + f.offset_hz;
    t.up_hz = std::round(up / factor);
  }
  return t;
}

bool tuning_due(std::optional<double> last_set, double next, double step_hz) {
  // With a step of 0, every tuning is due, even one that does not change the value.
  return !last_set || std::fabs(next - *last_set) >= step_hz;
}

std::optional<double> dial_turn(std::optional<double> last_set, std::optional<double> read, double step_hz) {
  if (!last_set || !read) return std::nullopt;
  const double turn = *read - *last_set;
  // A step of 0 still lets the rig's own rounding (a hertz) through unnoticed.
  if (std::fabs(turn) <= std::max(step_hz, 1.0)) return std::nullopt;
  return turn;
}

}  // namespace tarvex
