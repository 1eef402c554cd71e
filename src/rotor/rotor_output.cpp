#include "rotor/rotor_output.h"

#include <algorithm>
#include <cmath>

#include "platform/spawn.h"
#include "prefs/settings.h"

namespace tarvex {
namespace {

std::uint64_t connection_of(const LineLink* link) { return link ? link->connections() : 0; }

}  // namespace

bool within_minimum_move(const std::optional<SentPosition>& last, const PositionCommand& next,
                         std::uint64_t connection, float min_move, bool xy_mount) {
  if (min_move <= 0 || !last || last->connection != connection) return false;
  const PositionCommand& prev = last->command;
  if (prev.east != next.east) return false;
  double d_first = std::fabs(static_cast<double>(next.first) - prev.first);
  // An azimuth of 359.9 and one of 0.1 are 0.2 apart; X angles do not wrap.
  if (!xy_mount) {
    d_first = std::fmod(d_first, 360.0);
    d_first = std::min(d_first, 360.0 - d_first);
  }
  const double d_second = std::fabs(static_cast<double>(next.second) - prev.second);
  return d_first < min_move && d_second < min_move;
}

void note_sent(RotorOutputState& state, const PositionCommand& cmd, const LineLink* link) {
  state.sent = SentPosition{cmd, connection_of(link)};
}

RotorOutputResult rotor_output(const TimeRec& t, const Satellite& sat, const RotorOut& out, const Settings& s,
                               const RotorOutputEnv& env, RotorOutputState& state, UiSink& sink) {
  RotorOutputResult r;
  if (!env.output_on) return r;
  r.command = position_command(out, sat, s, env.ew_mode);
  if (s.ext_progs) {
    ExtValues v;
    v.time = t;
    v.name = sat.name;
    v.east = r.command.east;
    v.first = r.command.first;
    v.second = r.command.second;
    v.rotor = out;
    v.closing_kmh = sat.look.closing_kms * 3600.0;
    v.doppler = sat.look.doppler_ppm;
    static const CommandRunner shell = [](const std::string& command) { return run_shell(command); };
    run_ext_programs(v, sat, s, state.ext, env.run_command ? *env.run_command : shell);
  }
  const std::int32_t link_type = env.link ? env.link->params.link_type : kLinkNone;
  const PositionOutput& form = position_output_for(link_type);
  form.format_for(r.command, s, env.link, state.text);
  r.made = true;
  // Without a link (a dry run) the rule still applies, so that what is shown is what a
  // link would get.
  const bool open = env.link && env.link->link_is_open();
  if (!env.parking && (open || !env.link) &&
      within_minimum_move(state.sent, r.command, connection_of(env.link), s.min_move, s.rotortype_xy)) {
    r.held = true;
    return r;
  }
  // A link whose other end has gone is not written to: the command would vanish in the
  // system's buffers and count as sent.
  if (open && env.link->link_alive()) {
    r.attempted = true;
    r.written = form.send(*env.link, state.text);
    if (r.written > 0) note_sent(state, r.command, env.link);
  } else if (!env.link) {
    note_sent(state, r.command, nullptr);
  }
  if (env.show_last_sent) {
    sink.last_sent(last_sent_text(r.attempted ? std::string_view(state.text) : std::string_view(),
                                                state.last_sent_count));
    if (r.attempted) ++state.last_sent_count;
  }
  return r;
}

}  // namespace tarvex
