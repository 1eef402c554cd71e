// From the pointing of the followed satellite to the rotor: the rotor-axis angles for
// an elevation-azimuth or an X-Y mount with the east/west pass flag, or the parking
// position while the satellite is out of view; the two values and the flag that go
// out; and the command text for each kind of link.
//
// A kind of link is a PositionOutput: the serial link sends the user's "Poscmd"
// format, the controller's TCP interface its own "gotopos" line, a rotctld daemon "P"
// with the azimuth and the elevation (rotor/rotctld_client.h). Another link type adds
// its own PositionOutput (it may also read the controller's answer in send) and its
// case in position_output_for; nothing else changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "rotor/link.h"
#include "rotor/rotor_out.h"

namespace tarvex {

struct Settings;

// The debug window's "Rotor" forcing: while `on`, the rotor is given these angles
// (radians) whatever the satellite does.
struct RotorForcing {
  bool on = false;
  float elev = 0, azim = 0, x = 0, y = 0;
};

// Fills `out` from the pointing result `pointing` (high-pass rule applied) of `sat`.
// `in_view` is the tracking cycle's output decision. A satellite without the sel flag
// changes nothing (but forcing does); the pass flag is written back into sat.pass.east.
void rotor_compute(const LookAngles& pointing, Satellite& sat, bool in_view, const RotorForcing& forcing,
                   const Settings& s, RotorOut& out);

// The values of one position command, degrees.
struct PositionCommand {
  std::int32_t east = 1;  // 1 east pass (or parking), 0 west pass
  float first = 0;        // azimuth, or X
  float second = 0;       // elevation, or Y
  // The rotor's azimuth and elevation whatever the mount: what a rotctld daemon takes.
  float azim = 0;
  float elev = 0;
};

// What goes out for `out`: azimuth and elevation with the pass flag, or X and Y with
// flag 1; for the Sun and the Moon the flag says whether the azimuth is below 180;
// `ew_mode` 'e' or 'w' (the debug window's forcing) overrides the flag.
PositionCommand position_command(const RotorOut& out, const Satellite& sat, const Settings& s,
                                 std::int32_t ew_mode);

// At most this many characters of a formatted serial command, before its line end.
inline constexpr std::size_t kPoscmdTextMax = 97;

// The serial command for the user's format `format` ("Poscmd") into `out`, line end
// included. Number type: 'f' when the format holds an 'f' anywhere, else 'd'; every
// %d/%f conversion takes that type, but with three '%' in the format the first one is
// the integer east flag and the arguments are (east, first, second), otherwise
// (first, second). Integers are the angles rounded to the nearest, halves away from
// zero. Any other conversion, and one with no argument left, stays as literal text.
// The text is cut to kPoscmdTextMax characters; a final backslash-r typed in the
// setting becomes a carriage return, a final backslash-n a line feed, otherwise a line
// feed is added. The setting itself is not changed.
void format_poscmd(std::string& out, std::string_view format, std::int32_t east, float first,
                   float second);

// The controller's own command over its network interface: "gotopos=%d,%.1f,%.1f\n".
void format_gotopos(std::string& out, const PositionCommand& cmd);

// The debug window's "Last sent:" text for `sent` (empty: nothing reached a link), with
// the running number `count`.
std::string last_sent_text(std::string_view sent, std::int32_t count);

// How a position command reaches the controller over one kind of link.
class PositionOutput {
 public:
  virtual ~PositionOutput() = default;
  // The command text, line end included, into `text` (its capacity is reused).
  virtual void format(const PositionCommand& cmd, const Settings& s, std::string& text) const = 0;
  // The same for the link it goes over, which may shape it (a rotctld daemon's range);
  // by default the same as format.
  virtual void format_for(const PositionCommand& cmd, const Settings& s, const LineLink* link,
                          std::string& text) const {
    (void)link;
    format(cmd, s, text);
  }
  // Sends `text` over the open `link`: bytes written, 0 or less on failure.
  virtual long send(LineLink& link, std::string_view text) const;
};

// The PositionOutput of a link type (kLinkSerial, kLinkTcp, kLinkRotctld; no link
// formats as TCP).
const PositionOutput& position_output_for(std::int32_t link_type);

}  // namespace tarvex
