// Driving the rotor by direction, whatever link reaches it: point it at an azimuth and
// an elevation, park it, stop it, read where it is. This is what the rotctld server
// (tarvex-cli rotctld) turns its clients' commands into; over the controller's links
// the commands are the position command of the tracking cycle and the status report,
// over a rotctld link the daemon's own.
#pragma once

#include <optional>
#include <string>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "rotor/link.h"
#include "rotor/rotor_position.h"

namespace tarvex {

struct Settings;

// An azimuth (0 north, clockwise) and an elevation, degrees.
struct AzEl {
  double azim = 0;
  double elev = 0;
};

// The position command that points the rotor of `s` ("Rotortype", "X_at_Disc",
// "X_Dir_0", "Y_Dir_0") at `dir`: the two mount angles of an X-Y mount with the
// direction rule, or the azimuth and elevation; the pass flag says east for an azimuth
// (taken modulo 360) below 180.
PositionCommand direction_command(const AzEl& dir, const Settings& s);

// The parking command ("Stormpos_*", east flag 1).
PositionCommand parking_command(const Settings& s);

// Sends `cmd` over the open `link` in the link's own form; `text` receives the command.
// The write's result (a rotctld link also needs "RPRT 0"): 0 or less means failed.
long send_position(LineLink& link, const Settings& s, const PositionCommand& cmd, std::string& text);

// Stops both axes: "a 0" and "b 0" to the controller, "S" to a daemon. False when the
// link did not take it.
bool stop_rotor(LineLink& link);

// Where the rotor points: the "pos" item of the controller's status report
// ("get_ctrldata"; an X-Y mount's axis angles turned back into a direction), or a
// daemon's "p". Nothing when no usable answer came.
std::optional<AzEl> read_rotor_position(LineLink& link, const Settings& s, UiSink& sink);

// Where a rotor at `observer` (latitude and longitude in radians) pointing in `dir`
// looks down on the Earth at `range_m` metres out: the sub-point of that spot (radians,
// on a sphere of the Earth's equatorial radius; the map's marks need no more). Pointed
// at a satellite at its range, it is the satellite's sub-satellite point.
GeoPos pointed_subpoint(const GeoPos& observer, const AzEl& dir, double range_m);

// The direction of the X-Y axis angles `x_axis`, `y_axis` as the controller holds them
// (after the direction rule): the inverse of direction_command for an X-Y mount.
AzEl direction_from_xy(double x_axis, double y_axis, const Settings& s);

}  // namespace tarvex
