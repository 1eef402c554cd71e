// tarvex driving a rotor through a rotctld daemon: the daemon's protocol over the
// rotctld kind of rotor link. Commands are one line each; a command that sets
// something is answered "RPRT n" (0 success, negative an error), "p" with the
// azimuth and the elevation on a line each, "\dump_state" with lines that end "done".
// The controller's own exchanges (identification, calibration, element upload,
// hardware preferences, ...) mean nothing to a daemon and are refused on this link.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui_sink.h"
#include "rotor/link.h"
#include "rotor/protocol.h"
#include "rotor/rotctld_range.h"
#include "rotor/rotor_position.h"

namespace tarvex {

// "\dump_state": the rotator's range from the lines "min_az=", "max_az=", "min_el=",
// "max_el="; unknown when the daemon does not answer or gives no usable range.
RotctldRange rotctld_dump_state(LineLink& link);
// The same for answer lines already read (the lines up to "done").
RotctldRange parse_rotctld_dump_state(std::string_view text);

// Where a daemon of `range` is told to point for the rotor azimuth and elevation
// (degrees) that the position computation gave. The azimuth goes as it is (a flipped
// pass may give a negative one) when the range takes it, else wrapped into 0..360; an
// unknown range always wraps. An elevation above the range's top (the over-the-top half
// of a flipped pass on a rotator that cannot go past the zenith) is turned into the same
// direction the other way round: azimuth + 180, elevation 180 - elevation.
std::pair<double, double> rotctld_pointing(double azim, double elev, const RotctldRange& range);

// True when a daemon of `range` takes the position (degrees, as sent with two
// decimals); an unknown range takes everything. A position it does not take is not
// sent (the position output says so once).
bool rotctld_takes(const RotctldRange& range, double azim, double elev);

// "P <az> <el>" with two decimals and a line end.
void format_rotctld_pos(std::string& out, double azim, double elev);

// Writes `cmd` (one line, line end included) over an open rotctld link and reads the
// daemon's "RPRT n" answer: n, or nothing when no answer came within the read wait.
std::optional<int> rotctld_command(LineLink& link, std::string_view cmd);

// "p": the rotator's azimuth and elevation (degrees); nothing when the daemon answers
// with an error, does not answer, or gives something other than two finite angles.
// The answer is waited for at most `max_waits` read waits.
std::optional<std::pair<double, double>> rotctld_get_pos(LineLink& link, int max_waits = kSequenceMaxWaits);

// The position output of the rotctld link: "P" fitted to the daemon's range, the
// "RPRT" answer read (anything but "RPRT 0" counts as failed and is told to the link's
// sink).
const PositionOutput& rotctld_position_output();

// True (and the message box "Error" with `what` and why shown) when `link` is a
// rotctld link, over which the controller's own exchange `what` cannot run.
bool rotctld_refuses(const LineLink& link, UiSink& sink, std::string_view what);

}  // namespace tarvex
