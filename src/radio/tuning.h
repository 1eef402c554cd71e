// Doppler tuning: what the rig is set to for a satellite's frequencies at a range rate,
// when a new frequency is worth a command, and when the rig's dial was turned.
#pragma once

#include <optional>

#include "radio/frequencies.h"

namespace tarvex {

struct DopplerTuning {
  double down_hz = 0;  // the receiver's frequency
  double up_hz = 0;    // the transmitter's; 0 when the satellite has no uplink
};

// `closing_kms` is the range rate, positive while approaching (LookAngles::closing_kms).
// The downlink is heard at f_down (1 + closing/c), plus the offset. The uplink is sent at
// f_up / (1 + closing/c) so that the satellite receives f_up; the offset moves it too,
// the other way on an inverting transponder, so that the uplink stays on the signal the
// downlink hears. Both in whole Hz.
DopplerTuning doppler_tuning(const SatFrequency& f, double closing_kms);

// Whether `next` is worth a command after `last_set` (nothing set yet: always): it
// differs by `step_hz` or more.
bool tuning_due(std::optional<double> last_set, double next, double step_hz);

// "Follow the dial": the turn of the dial that the read-back `read` shows, measured
// from the value last set (never from the newly computed one, so a late read-back of
// an earlier setting is no turn). Nothing when there was no setting, nothing was read,
// or they differ by no more than one step.
std::optional<double> dial_turn(std::optional<double> last_set, std::optional<double> read, double step_hz);

}  // namespace tarvex
