// The rotctld protocol served in front of the rotor link, so that other programs that
// speak it drive the tarvex controller (tarvex-cli rotctld holds the sockets). Each
// client line is one command, short ("P 123.4 45.6") or long ("\set_pos 123.4 45.6"):
//   P, set_pos AZ EL   point the rotor (the tracking cycle's position command)
//   p, get_pos         where it points (the controller's status report)
//   S, stop            stop both axes
//   K, park            the parking position ("Stormpos_*")
//   _, get_info        one line naming the program and the link
//   dump_state         the range the rotor takes
//   q, Q, quit         end the client's connection
// A command that sets something is answered "RPRT n" (0 done, negative an error); a
// query with its values one per line, or "RPRT n" when it failed. A punctuation
// character before the command asks for the extended answer: the command's long name
// with its arguments, every value as "Name: value", then "RPRT n", each ended by a line
// feed for "+" or by the character itself for any other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/rotctld_range.h"

namespace tarvex {

// The error numbers the server answers with.
inline constexpr int kRprtOk = 0;
inline constexpr int kRprtInvalid = -1;         // bad or missing arguments, unknown command
inline constexpr int kRprtNotImplemented = -4;  // a command of the protocol this rotor lacks
inline constexpr int kRprtIo = -6;              // the controller could not be reached

// The range reported and accepted for the rotor of `s`: an elevation-azimuth rotor
// that turns over the top ("Highpass_flip") takes azimuths from -90 (a flipped pass)
// and elevations to 180; otherwise 0..360 and 0..90.
RotctldRange served_range(const Settings& s);

class RotctldServer {
 public:
  // `link` is the controller link (opened when first needed, and again after it was
  // lost, at growing intervals); `info` is the get_info text.
  RotctldServer(RotorLink& link, const Settings& s, UiSink& sink, std::string info);

  // Handles one line from a client (without its line end) and returns the answer
  // (empty for a blank or comment line); `quit` becomes true when the client asked to
  // end its connection.
  std::string handle_line(std::string_view line, bool& quit);

 private:
  bool link_ready();

  RotorLink& link_;
  const Settings& s_;
  UiSink& sink_;
  std::string info_;
  bool link_down_ = false;
  int retry_wait_ms_ = 0;
  std::int64_t next_try_ms_ = 0;
  std::string text_;  // the last position command
};

}  // namespace tarvex
