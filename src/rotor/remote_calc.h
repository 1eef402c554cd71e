// Remote calculation: the controller computes the satellite's position itself from the
// UTC time and the followed satellite's element set that it is given. The set is read
// back and compared item by item before the controller is told to start; a set that
// does not read back right is uploaded again, up to kUploadAttempts times in all.
// The reference position exchanges are in rotor/protocol.h (upload_refpos,
// download_refpos).
#pragma once

#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "rotor/link.h"

namespace tarvex {

inline constexpr int kUploadAttempts = 3;
// Every decimal item must read back within this of what was uploaded.
inline constexpr double kKeplerTolerance = 0.0001;
// The controller keeps this many characters of a satellite's name.
inline constexpr std::size_t kRemoteNameMax = 20;

// "%Y-%m-%d_%H:%M:%S" of `t`, the form "upload_time=" takes.
std::string remote_time_text(const TimeRec& t);

// Writes the eleven element lines ("satname=%s" .. "motion=%f") for the set `k` under
// `name` (its first kRemoteNameMax characters). Returns the number of lines the link
// took.
int upload_kepler(LineLink& link, const KeplerSet& k, std::string_view name);

// "download_keplers": every reply line name=value with a known name fills that item of
// `scratch` (angles in degrees and radians); `name` (when given) receives "satname".
// Returns the number of items recognised.
int read_back_kepler(LineLink& link, UiSink& sink, KeplerSet& scratch, std::string* name = nullptr);

// Reads the set back and compares it with `k`: 0 when every item agrees, else the
// number of the first that does not (1 epoch_year, 2 epoch_day, 3 decay_rate, 4 bstar,
// 5 inclination, 6 raan, 7 eccentricity, 8 perigee, 9 anomaly, 10 motion), with its
// message on the sink's standard-output texts.
int verify_kepler(LineLink& link, UiSink& sink, const KeplerSet& k);

// Sends the time (`time`, or the clock's UTC time when null; a failed send shows "Error"
// / "No eth or serial active.") and then the element set of `sat`, and verifies it, uploading again after a failed verification. 0 on success, -1
// when the link is not open, 1 when there is no satellite or it has no elements, else
// the item of the last verification that failed.
int upload_for_remote(LineLink& link, UiSink& sink, const TimeRec* time, const Satellite* sat);

}  // namespace tarvex
