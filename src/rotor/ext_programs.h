// The user's external programs ("Prog_track", "Prog_trackup", "Prog_up",
// "Prog_down"): when each runs during the position output, and how its %-codes are
// expanded. The commands are shell command lines of the user's own; the satellite name
// that %n inserts comes from element files and goes in quoted for the shell, so it is
// always one argument, whatever characters it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orbit/records.h"
#include "rotor/rotor_out.h"

namespace tarvex {

struct Settings;

// Everything a command's codes can show.
struct ExtValues {
  TimeRec time;               // UTC: %T
  std::string_view name;      // %n, inserted quoted
  std::int32_t east = 1;      // %p
  float first = 0;            // %A: azimuth, or X
  float second = 0;           // %E: elevation, or Y
  RotorOut rotor;             // %a %e %x %y
  double closing_kmh = 0;     // %V: the range rate in km/h, positive while approaching
  double doppler = 0;         // %F, ppm
};

// Expands %T %n %p %A %E %a %e %x %y %V %F and %%. Digits and '.' after '%' are the
// width and precision of a decimal ("%.1a"); any other letter after them gives a single
// '%'. The result is cut at the command's length plus the quoted name's plus 50.
std::string expand_command(std::string_view command, const ExtValues& v);

// Runs one expanded command to its end; returns its exit status.
using CommandRunner = std::function<int(const std::string&)>;

// What the programs remember between outputs: each satellite's own elevation at its
// last output, in degrees. Rises and sets are crossings of that elevation, never of
// the rotor's, which holds the parking elevation while the satellite is out of view.
class ExtProgState {
 public:
  std::optional<float> previous(SatId sat) const;
  void store(SatId sat, float elev_deg);
  void clear() { prev_.clear(); }

 private:
  std::vector<std::pair<SatId, float>> prev_;
};

// The programs' step of one position output of `sat` ("Ext_progs" is checked by the
// caller): "Prog_track" always; "Prog_trackup" while the satellite is at or above
// "Elev_horizon"; "Prog_up" once when it rises through it, "Prog_down" once when it
// sets; in that order, each to its end. Nothing runs for a pass picked in the
// prediction window whose maximum is below "Elev_detect". With no elevation stored yet
// for the satellite (the first output of a run), a satellite already up counts as
// rising. Returns the number of commands run.
int run_ext_programs(const ExtValues& v, const Satellite& sat, const Settings& s, ExtProgState& state,
                     const CommandRunner& run);

}  // namespace tarvex
