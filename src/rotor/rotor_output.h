// The position output of the tracking cycle: the external programs, then the position
// command over the link, shown behind the debug window's "Last sent:".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "rotor/ext_programs.h"
#include "rotor/link.h"
#include "rotor/rotor_out.h"
#include "rotor/rotor_position.h"

namespace tarvex {

struct Settings;

// The command the rotor last took, and over which connection of the link (0: no link).
struct SentPosition {
  PositionCommand command;
  std::uint64_t connection = 0;
};

// What the output keeps between calls.
struct RotorOutputState {
  ExtProgState ext;
  std::int32_t last_sent_count = 0;
  std::string text;  // the last command made, line end included (its capacity is reused)
  std::optional<SentPosition> sent;  // for the minimum move
};

// The minimum move ("Min_move", degrees): `next` need not go out when the rotor took
// `last` over the same connection and neither axis would move by `min_move` or more
// (an azimuth the short way round). A rotator that restarts its move on every command
// never settles while it is fed hair-breadth steps. A change of the pass flag always
// goes out: the same numbers then mean another direction.
bool within_minimum_move(const std::optional<SentPosition>& last, const PositionCommand& next,
                         std::uint64_t connection, float min_move, bool xy_mount);

// Notes that `cmd` reached the rotor over `link` (null: no link).
void note_sent(RotorOutputState& state, const PositionCommand& cmd, const LineLink* link);

// The run's side of one output.
struct RotorOutputEnv {
  bool output_on = false;        // "Disabled/Enabled": nothing at all happens while off
  // The link; its type chooses the command's form, and nothing is written unless it is
  // open. Null: no link (the controller's network form is made, nothing is written).
  LineLink* link = nullptr;
  std::int32_t ew_mode = 0;      // 0, 'e' or 'w'
  bool show_last_sent = false;   // the debug window is open
  const CommandRunner* run_command = nullptr;  // null: /bin/sh, standard output ours
  // The parking position after a set: it always goes out, whatever the minimum move.
  bool parking = false;
};

struct RotorOutputResult {
  bool made = false;             // output was on: the command is in state.text
  bool attempted = false;        // the link was open (and alive) and the command was written
  long written = 0;              // the write's result (0 or less: failed)
  bool held = false;             // made but not sent: within the minimum move of the last sent
  PositionCommand command;
};

// Sends `out` for `sat` at time `t`: when output is on, runs the external programs
// ("Ext_progs"), makes the command for the link in use and writes it, unless it is
// within the minimum move of the last one sent (never the parking position, nor the
// first command over a new connection).
RotorOutputResult rotor_output(const TimeRec& t, const Satellite& sat, const RotorOut& out, const Settings& s,
                               const RotorOutputEnv& env, RotorOutputState& state, UiSink& sink);

}  // namespace tarvex
