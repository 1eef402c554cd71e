/*
 * Turns a direction into the rotor's position command by running the tracking path (mount_angles,
 * rotor_compute, position_command) for a made-up selected satellite, and reads the rotor's
 * direction back. send_position, stop_rotor and read_rotor_position branch on the link type, so
 * the same calls drive a rotctld daemon or the controller. On the controller path, an X-Y mount's
 * reported axis angles are turned back into a direction by direction_from_xy. pointed_subpoint is
 * separate geometry from observer, direction and range.
 */
#include "rotor/rotor_drive.h"

#include <cmath>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "prefs/settings.h"
#include "rotor/ctrldata.h"
#include "rotor/protocol.h"
#include "rotor/rotctld_client.h"

namespace tarvex {

PositionCommand direction_command(const AzEl& dir, const Settings& s) {
  LookAngles look;
  look.elev = static_cast<float>(deg_to_rad(dir.elev));
  look.azim = static_cast<float>(deg_to_rad(dir.azim));
  mount_angles(look, s.x_at_disc);
  Satellite sat;
  sat.sel = 1;
  // fmod keeps the sign, so -90 becomes -90 and then 270, a west pass (east 0), while 90 gives
  // east 1.
  double wrapped = std::fmod(dir.azim, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  sat.pass.east = wrapped < 180.0 ? 1 : 0;
  RotorOut out;
  rotor_compute(look, sat, true, {}, s, out);
  // Not turned into radians and back: the rotor gets the numbers it was given.
  out.azim = static_cast<float>(dir.azim);
  out.elev = static_cast<float>(dir.elev);
  return position_command(out, sat, s, 0);
}

PositionCommand parking_command(const Settings& s) {
  RotorOut park;
  // The Stormpos settings are used as they are, with no computation; the empty Satellite carries
  // no selection.
  park.valid = true;
  park.x = s.stormpos_x;
  park.y = s.stormpos_y;
  park.azim = s.stormpos_azim;
  park.elev = s.stormpos_elev;
  park.east = true;
  return position_command(park, Satellite{}, s, 0);
}

long send_position(LineLink& link, const Settings& s, const PositionCommand& cmd, std::string& text) {
  const PositionOutput& form = position_output_for(link.params.link_type);
  // format_for overwrites text with this link's form of the command, and send writes that same
  // text.
  form.format_for(cmd, s, &link, text);
  return form.send(link, text);
}

bool stop_rotor(LineLink& link) {
  if (link.params.link_type == kLinkRotctld) {
    // Success needs an "RPRT 0" answer; no answer or any other code is false.
    const std::optional<int> code = rotctld_command(link, "S\n");
    return code && *code == 0;
  }
  // Both lines are always sent, even when the first write fails, because both results are taken
  // before they are combined.
  const bool a = send_cmd(link, "a 0\n") > 0;
  const bool b = send_cmd(link, "b 0\n") > 0;
  return a && b;
}

AzEl direction_from_xy(double x_axis, double y_axis, const Settings& s) {
  // Undo the direction rule, then the mount.
  const double x = deg_to_rad(s.x_dir_0_west ? x_axis - 90.0 : 90.0 - x_axis);
  const double y = deg_to_rad(s.y_dir_0_south ? y_axis - 90.0 : 90.0 - y_axis);
  double east, north, up;
  if (!s.x_at_disc) {
    // x = atan2(east, up), y = asin(north)
    north = std::sin(y);
    east = std::cos(y) * std::sin(x);
    up = std::cos(y) * std::cos(x);
  } else {
    // x = asin(east), y = atan2(north, up)
    east = std::sin(x);
    north = std::cos(x) * std::sin(y);
    up = std::cos(x) * std::cos(y);
  }
  AzEl d;
  d.azim = rad_to_deg(std::atan2(east, north));
  if (d.azim < 0) d.azim += 360.0;
  // The clamp keeps rounding just past ±1 from making asin return NaN.
  d.elev = rad_to_deg(std::asin(std::clamp(up, -1.0, 1.0)));
  return d;
}

GeoPos pointed_subpoint(const GeoPos& observer, const AzEl& dir, double range_m) {
  constexpr double kEarthRadiusM = 6378137.0;
  const double lat = observer.lat, lon = observer.lon;
  const double az = deg_to_rad(dir.azim), el = deg_to_rad(dir.elev);
  // The direction in east, north, up, then in Earth-centred axes.
  const double e = std::cos(el) * std::sin(az), n = std::cos(el) * std::cos(az), u = std::sin(el);
  const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const double east[3] = {-std::sin(lon), std::cos(lon), 0.0};
  const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  double p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = (kEarthRadiusM + 1000.0 * observer.height) * up[i] + range_m * (e * east[i] + n * north[i] + u * up[i]);
  GeoPos g;
  g.lat = static_cast<float>(std::atan2(p[2], std::hypot(p[0], p[1])));
  g.lon = static_cast<float>(std::atan2(p[1], p[0]));
  return g;
}

std::optional<AzEl> read_rotor_position(LineLink& link, const Settings& s, UiSink& sink) {
  if (link.params.link_type == kLinkRotctld) {
    const auto p = rotctld_get_pos(link);
    if (!p) return std::nullopt;
    return AzEl{p->first, p->second};
  }
  if (send_cmd(link, "get_ctrldata\n") <= 0) return std::nullopt;
  rotor_pause(sink, kReplyPauseMs);
  std::optional<std::pair<double, double>> pos;
  // Lines are read until one holds a "pos" item; the callback returns true to keep reading while
  // none has come.
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    const CtrlData d = parse_ctrldata(line, nullptr);
    if (d.pos) pos = d.pos;
    return !pos;
  });
  if (!pos) return std::nullopt;
  if (s.rotortype_xy) return direction_from_xy(pos->first, pos->second, s);
  return AzEl{pos->first, pos->second};
}

}  // namespace tarvex
