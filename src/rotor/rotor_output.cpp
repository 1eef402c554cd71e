#include "rotor/rotor_output.h"

#include "platform/spawn.h"
#include "prefs/settings.h"

namespace tarvex {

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
    v.range_rate = sat.look.range_rate;
    v.doppler = sat.look.doppler_ppm;
    static const CommandRunner shell = [](const std::string& command) { return run_shell(command); };
    run_ext_programs(v, sat, s, state.ext, env.run_command ? *env.run_command : shell);
  }
  const std::int32_t link_type = env.link ? env.link->params.link_type : kLinkNone;
  const PositionOutput& form = position_output_for(link_type);
  form.format_for(r.command, s, env.link, state.text);
  r.made = true;
  // A link whose other end has gone is not written to: the command would vanish in the
  // system's buffers and count as sent.
  if (env.link && env.link->link_is_open() && env.link->link_alive()) {
    r.attempted = true;
    r.written = form.send(*env.link, state.text);
  }
  if (env.show_last_sent) {
    sink.last_sent(last_sent_text(r.attempted ? std::string_view(state.text) : std::string_view(),
                                                state.last_sent_count));
    if (r.attempted) ++state.last_sent_count;
  }
  return r;
}

}  // namespace tarvex
