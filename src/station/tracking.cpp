// The tracking cycle's core. The order of the steps is what the displays and the rotor
// see: the Sun before the shading, each satellite computed before it is shown, the
// rotor position before the next-pass search, and that search before the output, so
// that the last output after a set already carries the parking position.
#include "station/tracking.h"

#include <cstdlib>

#include "orbit/angles.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "platform/strformat.h"
#include "predict/pass_search.h"
#include "predict/predict_run.h"
#include "predict/track.h"
#include "rotor/ctrldata.h"
#include "rotor/protocol.h"
#include "rotor/remote_calc.h"
#include "rotor/rotctld_client.h"
#include "rotor/rotor_position.h"

namespace tarvex {
namespace {

constexpr LabelColor kBlack{0, 0, 0};
constexpr LabelColor kGreen{0, 255, 0};


float elevation_of(const Satellite& sat) {
  return sat.look.failed ? static_cast<float>(-kHalfPiD) : sat.look.elev;
}

RotorForcing forcing_of(const AppState& app) {
  RotorForcing f;
  f.on = app.rotor_forced;
  f.elev = app.forced_elev;
  f.azim = app.forced_azim;
  f.x = app.forced_x;
  f.y = app.forced_y;
  return f;
}

// What settle_followed last left behind within one update: the followed and the
// automatically chosen satellite it saw. Nothing else in an update touches them or the
// sel flags, so while both stay the same another call would change nothing; with a whole
// catalogue shown, walking the list again for each satellite made the update quadratic.
struct Settled {
  bool done = false;
  SatId followed = kNoSat, auto_selected = kNoSat;
};

// A shown satellite makes the automatic choice the followed one; the followed one alone
// keeps the sel flag.
void settle_followed(AppState& app, const Satellite& sat, Settled* settled) {
  if (!sat.vis) return;
  if (settled && settled->done && settled->followed == app.followed && settled->auto_selected == app.auto_selected)
    return;
  if (auto_selected_sat(app)) app.followed = app.auto_selected;
  if (followed_sat(app))
    for (Satellite& other : app.sats) other.sel = other.id == app.followed ? 1 : 0;
  if (settled) *settled = {true, app.followed, app.auto_selected};
}

// A followed satellite that has just set gets its next pass.
void next_pass_after_set(AppState& app, const Settings& s, TrackingCycle& cycle, Satellite& sat, UiSink& sink) {
  if (!sat.sel) return;
  const float e = elevation_of(sat);
  float* prev = nullptr;
  for (auto& [id, elev] : cycle.prev_elev)
    if (id == sat.id) prev = &elev;
  // Unless the pass held is already a later one (the shown time passed the LOS and the
  // pass was searched again at the start of this update).
  if (prev && s.elev_horizon > e && s.elev_horizon <= *prev && sat.pass.aos_time <= unix_seconds(app.now))
    search_pass(app, s, sat, 1, sink);
  if (prev) *prev = e;
  else cycle.prev_elev.emplace_back(sat.id, e);
}

}  // namespace

bool pass_holds(const Satellite& sat, std::int64_t now_unix) {
  if (sat.pass_searched_from == 0 || sat.pass.sat != sat.id) return false;
  // The very time a pass was taken at always keeps it: a pass the user picked may lie
  // before the shown time, and it stays on show until the time moves.
  return now_unix >= sat.pass_searched_from &&
         (now_unix <= sat.pass.los_time || now_unix == sat.pass_searched_from);
}

void search_pass(AppState& app, const Settings& s, Satellite& sat, int skip, UiSink& sink) {
  if (sat.kind == SAT_GEO || sat.kind == SAT_FIXED) return;
  const std::int64_t now = unix_seconds(app.now);
  // A search that finds nothing still covers the day it looked at: without this the
  // same fruitless search would run at every tick.
  sat.pass = PassInfo{};
  sat.pass.sat = sat.id;
  sat.pass.aos_time = now + 86400;
  sat.pass.los_time = now + 86400;
  sat.pass_searched_from = now;
  next_pass_text(sink, sat, nullptr, skip, app.now, s, track_inputs(app), nullptr);
  update_pass_track(app, s, sat);
}

bool refresh_pass(AppState& app, const Settings& s, Satellite& sat, UiSink& sink) {
  if (sat.kind == SAT_GEO || sat.kind == SAT_FIXED) return false;
  if (pass_holds(sat, unix_seconds(app.now))) return false;
  search_pass(app, s, sat, 0, sink);
  return true;
}

void update_pass_track(AppState& app, const Settings& s, const Satellite& sat) {
  PassTrack& track = app.track;
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) {
    track = PassTrack{};
    return;
  }
  if (sat.pass.sat != sat.id || sat.pass.los_time <= sat.pass.aos_time) {
    // No pass is held: a track left over from another time or satellite would lie.
    track = PassTrack{};
    return;
  }
  if (!track.points.empty() && track.aos_time == sat.pass.aos_time && track.los_time == sat.pass.los_time) return;
  write_track(nullptr, sat, sat.pass.aos_tm, sat.pass.los_tm, s, track_inputs(app), &track, null_sink());
  track.aos_time = sat.pass.aos_time;
  track.los_time = sat.pass.los_time;
}

bool in_view(const Satellite& sat, const Settings& s, std::int64_t now_unix) {
  if (sat.look.failed || sat.look.elev < s.elev_horizon) return false;
  return now_unix >= sat.pass.aos_time && now_unix <= sat.pass.los_time;
}

namespace {

SatUpdate update_one(AppState& app, Settings& s, TrackingCycle& cycle, Satellite& sat, UiSink& sink,
                     Settled* settled, ShownPositions* shown) {
  SatUpdate r;
  if (!sat.vis && !sat.sel && sat.kind != SAT_SUN) return r;
  // The followed satellite drives the rotor: its position is sgp4()'s own.
  const PropagatedPosition* given = shown ? shown->find(sat) : nullptr;
  if (sat.sel) given = nullptr;
  r.computed = true;
  // The pass must be the current or next one at the shown time before the in-view
  // decision rests on it, whatever moved the time (a tick, typing, "Run" on).
  if (sat.sel) refresh_pass(app, s, sat, sink);
  const LookAngles pointing =
      sat_compute(app.now, sat, &sat.pass, &s.observer, sat.sel != 0, look_config(s), app.fixed_point, given);
  if (sat.sel) {
    // What the status fields, the rotor and the radio take of this update.
    Observation& o = cycle.observation;
    o.sat = sat.id;
    o.time = app.now;
    o.subsat = sat.subsat;
    o.look = sat.look;
    o.pointing = pointing;
  }
  r.in_view = in_view(sat, s, unix_seconds(app.now));
  r.decision = r.in_view || app.force_output;
  rotor_compute(pointing, sat, r.decision, forcing_of(app), s, app.rotor_out);
  // A new pass of the followed satellite (chosen, or predicted after it set) gets its
  // track before the view shows the satellite with it.
  if (sat.sel) update_pass_track(app, s, sat);
  if (cycle.view) cycle.view->show_satellite(sat, pointing);
  settle_followed(app, sat, settled);
  next_pass_after_set(app, s, cycle, sat, sink);
  if (!sat.sel) return r;
  // One more output after the decision turns false: the parking position.
  if (r.decision || cycle.prev_output || app.output_always) {
    r.output = true;
    RotorOutputEnv env;
    env.output_on = app.output_on;
    env.link = cycle.link;
    env.ew_mode = app.ew_mode;
    env.show_last_sent = cycle.debug_window_open;
    env.run_command = cycle.run_command;
    env.parking = !r.decision;
    r.sent = rotor_output(app.now, sat, app.rotor_out, s, env, cycle.output, sink);
    if (r.sent.made && r.sent.attempted && r.sent.written <= 0) cycle.write_failed = true;
    if (r.sent.made && cycle.view) cycle.view->position_output(sat, r.sent, cycle.output.text);
  }
  cycle.prev_output = r.decision;
  return r;
}

}  // namespace

SatUpdate update_satellite(AppState& app, Settings& s, TrackingCycle& cycle, Satellite& sat, UiSink& sink) {
  return update_one(app, s, cycle, sat, sink, nullptr, nullptr);
}

void update_all(AppState& app, Settings& s, TrackingCycle& cycle, const TimeRec& now, UiSink& sink) {
  app.now = now;
  // The Sun's position must be current for the shading; it is shown (and, when it is
  // the followed object, sent) once, in its place in the list.
  if (Satellite* sun = sat_find(app.sats, "SUN"))
    sat_compute(app.now, *sun, &sun->pass, &s.observer, false, look_config(s), app.fixed_point);
  if (cycle.view) cycle.view->shade_map();
  TimeRec t = app.now;
  const std::int64_t secs = tm_to_unix(t);
  cycle.shown.propagate(app.sats, unix_to_jd(static_cast<double>(secs), t.msec));
  Settled settled;
  cycle.observation.sat = kNoSat;
  for (Satellite& sat : app.sats) update_one(app, s, cycle, sat, sink, &settled, &cycle.shown);
  if (s.calc_remote) query_controller_position(app, s, cycle, sink);
  if (cycle.view) cycle.view->update_done();
}

SatId choose_next_satellite(AppState& app, const Settings& s) {
  TimeRec limit = app.now;
  limit.year += 1;
  std::int64_t candidate_time = unix_seconds(limit);
  SatId candidate = kNoSat;
  int others = 0;
  for (const Satellite& sat : app.sats)
    if (sat.vis && sat.kind != SAT_GEO && sat.kind != SAT_SUN && sat.kind != SAT_MOON) ++others;
  for (Satellite& sat : app.sats) {
    if (!sat.vis || sat.kind == SAT_GEO) continue;
    if ((sat.kind == SAT_SUN || sat.kind == SAT_MOON) && others > 0) continue;
    PassQuery q;
    q.start_tm = app.now;
    q.start_tm.msec = 0;
    q.end_tm = TimeRec{};  // before the start: a day's search
    q.min_max_elev = s.elev_detect;
    q.horizon = s.elev_horizon;
    q.flip_elev = s.passflip_start_elev;
    PassInfo pass;
    pass.sat = sat.id;
    // The followed satellite's pass is left for its own search, which shows the pass
    // text too: the choice may fall on it again, and no front end would then be told.
    if (find_pass(s.observer, sat, pass, q, 0) && sat.id != app.followed) {
      sat.pass = pass;
      sat.pass_searched_from = unix_seconds(app.now);
    }
    const std::int64_t stop = unix_seconds(q.start_tm);
    if (stop < candidate_time) {
      candidate = sat.id;
      candidate_time = stop;
    }
  }
  return candidate;
}

bool auto_select_step(AppState& app, const Settings& s, TrackingCycle& cycle, float shown_elev_deg) {
  if (!app.auto_sel) {
    app.auto_selected = kNoSat;
    return false;
  }
  const float h = static_cast<float>(rad_to_deg(s.elev_horizon));
  bool chose = false;
  if (h > shown_elev_deg && h <= cycle.prev_shown_elev) {
    app.auto_selected = choose_next_satellite(app, s);
    chose = true;
  }
  cycle.prev_shown_elev = shown_elev_deg;
  return chose;
}

void follow_satellite(AppState& app, const Settings& s, SatId id, UiSink& sink) {
  app.followed = id;
  for (Satellite& sat : app.sats) sat.sel = sat.id == id ? 1 : 0;
  if (Satellite* f = followed_sat(app)) search_pass(app, s, *f, 0, sink);
}

RotorOutputResult park_rotor(AppState& app, const Settings& s, TrackingCycle& cycle, const Satellite& sat) {
  RotorOut park = app.rotor_out;
  park.valid = true;
  park.x = s.stormpos_x;
  park.y = s.stormpos_y;
  park.azim = s.stormpos_azim;
  park.elev = s.stormpos_elev;
  park.east = true;
  app.rotor_out = park;
  RotorOutputResult r;
  r.command = position_command(park, sat, s, app.ew_mode);
  const PositionOutput& form = position_output_for(cycle.link ? cycle.link->params.link_type : kLinkNone);
  form.format(r.command, s, cycle.output.text);
  r.made = true;
  if (cycle.link && cycle.link->link_is_open() && cycle.link->link_alive()) {
    r.attempted = true;
    r.written = form.send(*cycle.link, cycle.output.text);
    if (r.written <= 0) cycle.write_failed = true;
    else note_sent(cycle.output, r.command, cycle.link);
  }
  if (cycle.view) cycle.view->position_output(sat, r, cycle.output.text);
  return r;
}

bool remote_calc_run(bool run_on, AppState& app, Settings& s, TrackingCycle& cycle, UiSink& sink) {
  if (!cycle.link || link_params_from_settings(s).link_type == kLinkNone) return run_on;
  LineLink& link = *cycle.link;
  link.params = link_params_from_settings(s);
  if (!run_on) {
    send_cmd(link, "run_calc=0\n");
    return false;
  }
  if (!link_session(true, link, s, app.controller_version, sink)) {
    sink.message_box("ERROR", "cannot open connection!");
    sink.connection_label(connection_label(s).text, kBlack);
    return false;
  }
  sink.connection_enable(true);
  sink.connection_label(connection_label(s).text, kGreen);
  const Satellite* sat = followed_sat(app);
  const int code = upload_for_remote(link, sink, &app.now, sat);
  if (code == 0) {
    sink.sat_uploaded(sat->name);
    send_cmd(link, "run_calc=1\n");
    return true;
  }
  if (code < 0) {
    sink.message_line("No connection.\n", false);
    sink.console("No connection.\n");
  } else {
    sink.message_box("ERROR", "Failed to prepare remote calc! Keplers not correctly uploaded.");
    const std::string line = strprintf("Failed to prepare remote calc! check ERROR: kepler item nr. %d\n", code);
    sink.message_line(line, false);
    sink.console(line);
  }
  sink.sat_uploaded("???");
  return false;
}

void read_back_rotor(TrackingCycle& cycle, bool link_idle, std::uint64_t waits_before, UiSink& sink) {
  LineLink* link = cycle.link;
  if (!link || link->params.link_type != kLinkRotctld) return;
  const bool ask = link_idle && link->link_is_open() && link->timed_out_waits() == waits_before;
  if (ask) {
    // An answer that came late to an earlier question must not be taken for this one.
    if (link->link_alive()) {
      if (const auto p = rotctld_get_pos(*link, 1)) {
        cycle.readback = AzEl{p->first, p->second};
        cycle.readback_stale = false;
      } else {
        cycle.readback_stale = true;
      }
    } else {
      cycle.readback_stale = true;
    }
  } else if (!link->link_is_open() || link->timed_out_waits() != waits_before) {
    cycle.readback_stale = true;
  }
  if (cycle.readback) sink.rotor_readback(cycle.readback->azim, cycle.readback->elev, cycle.readback_stale);
}

void query_controller_position(AppState& app, const Settings& s, TrackingCycle& cycle, UiSink& sink) {
  if (!s.calc_remote || !cycle.link) return;
  LineLink& link = *cycle.link;
  if (std::abs(app.now.sec - cycle.last_query_sec) >= 6) {
    cycle.controller_pos.reset();
    if (send_cmd(link, "get_pos\n") <= 0) return;
    cycle.last_query_sec = app.now.sec;
    rotor_pause(sink, kReplyPauseMs);
    std::optional<std::pair<float, float>> pos;
    read_sequence(link, kReplyBufSize, [&](std::string_view line) {
      const CtrlData d = parse_ctrldata(line, nullptr);
      if (!d.refused.empty()) {
        sink.diag("Refused from the controller: " + d.refused + "\n");
        return false;
      }
      if (d.has_subsat) pos = std::pair{d.subsat_lat, d.subsat_lon};
      return !pos;
    });
    if (!link.link_is_open()) {
      sink.connection_enable(false);
      return;
    }
    if (!pos) return;
    cycle.controller_pos = pos;
  }
  if (cycle.controller_pos && cycle.view)
    cycle.view->show_controller_position(cycle.controller_pos->first, cycle.controller_pos->second);
}

}  // namespace tarvex
