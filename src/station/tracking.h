// The tracking cycle without a window: what one tick does to the station's state, as
// functions of (AppState, Settings, TrackingCycle, time, UiSink). The main window's
// timer and time fields and `tarvex-cli station` drive exactly these; neither has a
// cycle of its own.
//
// One tick, for a caller:
//   1. set the time (the clock, or a simulated one) and, with "Auto sel" on, call
//      auto_select_step with the elevation shown for the followed satellite;
//   2. update_all(app, settings, cycle, now, sink): the Sun, the map shading hook,
//      every shown or followed satellite (compute, in-view decision, rotor position,
//      the followed one's pass track, display hook, next pass after a set, position
//      output), the controller's reported position with "Calc_remote", the closing hook.
// "Run" with "Calc_remote" on calls remote_calc_run. Selecting a satellite by hand is
// follow_satellite.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "orbit/observation.h"
#include "orbit/records.h"
#include "orbit/shown_positions.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/rotor_drive.h"
#include "rotor/rotor_output.h"
#include "station/app_state.h"

namespace tarvex {

// What a window does between the steps of the update. Every hook does nothing by
// default: tarvex-cli overrides only position_output.
class CycleView {
 public:
  virtual ~CycleView() = default;
  // The Sun has been computed; the other satellites come next: shade the map.
  virtual void shade_map() {}
  // One satellite has been computed (its subsat and look are current; `pointing` is
  // the direction with the high-pass rule applied): draw it, and when it is the followed
  // one fill the status fields from it or from AppState::rotor_out (AppState::track
  // holds its pass track by then).
  virtual void show_satellite(const Satellite& /*sat*/, const LookAngles& /*pointing*/) {}
  // The sub-satellite point the controller reports with "Calc_remote", degrees.
  virtual void show_controller_position(float /*lat_deg*/, float /*lon_deg*/) {}
  // Every satellite is done: draw the overlays and refresh the canvas.
  virtual void update_done() {}
  // A position output of `sat` has been made (output on), whether or not a link took it.
  virtual void position_output(const Satellite& /*sat*/, const RotorOutputResult& /*result*/,
                               std::string_view /*command*/) {}
};

// The cycle's own state and the parts it drives. One per run, beside AppState.
struct TrackingCycle {
  // Given by the owner.
  LineLink* link = nullptr;                   // the controller link; null: none
  CycleView* view = nullptr;                   // null: nothing is shown
  const CommandRunner* run_command = nullptr;  // external programs; null: /bin/sh
  bool debug_window_open = false;              // "Last sent:" is shown only then

  // Kept between ticks.
  bool prev_output = false;          // the followed satellite went to the rotor last tick
  int last_query_sec = 0;            // second (0-59) of the last "get_pos"
  std::optional<std::pair<float, float>> controller_pos;  // its answer, degrees
  float prev_shown_elev = 0;         // degrees, for the set detection of "Auto sel"
  // Each followed satellite's elevation at the previous update (radians), for the
  // next-pass search after it sets.
  std::vector<std::pair<SatId, float>> prev_elev;
  RotorOutputState output;
  // A position output reached an open link and its write failed; the owner clears it.
  bool write_failed = false;
  // Where a rotctld daemon last said its rotator points, and whether the latest
  // question went unanswered (the value is then the one before).
  std::optional<AzEl> readback;
  bool readback_stale = false;
  // The shown satellites' positions at the tick, propagated together.
  ShownPositions shown;
  // The followed satellite at the last update (sat kNoSat when none was computed).
  Observation observation;
};

// What the per-satellite update did.
struct SatUpdate {
  bool computed = false;   // shown, followed, or the Sun
  bool in_view = false;    // at or above "Elev_horizon" within its current pass
  bool decision = false;   // the output decision: in view, or forced ("Sat pos.")
  bool output = false;     // handed to the position output
  RotorOutputResult sent;
};

// The polar plot's track of the followed satellite `sat`: its current or next pass
// (sat.pass), rebuilt when that pass is not the one AppState::track holds; emptied for an
// object that is not a satellite (the Sun, the Moon, "FIXED").
void update_pass_track(AppState& app, const Settings& s, const Satellite& sat);

// The pass held for `sat` is its current or next one at `now_unix`: it was searched from
// a time not after `now_unix`, and `now_unix` is not after its LOS.
bool pass_holds(const Satellite& sat, std::int64_t now_unix);

// Searches the current or next pass of `sat` from app.now (skipping `skip` passes), shows
// its text in the message area, keeps the time it was searched from and, for the
// followed satellite, rebuilds the polar track. A search that finds nothing holds an
// empty pass for the day it covered.
void search_pass(AppState& app, const Settings& s, Satellite& sat, int skip, UiSink& sink);

// search_pass when the pass held does not hold at app.now. Returns whether it searched.
bool refresh_pass(AppState& app, const Settings& s, Satellite& sat, UiSink& sink);

// In view: the look is valid, the elevation at least "Elev_horizon", and `now_unix`
// inside the satellite's current pass (both ends included).
bool in_view(const Satellite& sat, const Settings& s, std::int64_t now_unix);

// The per-satellite update of `sat` at app.now.
SatUpdate update_satellite(AppState& app, Settings& s, TrackingCycle& cycle, Satellite& sat, UiSink& sink);

// The update at `now` (stored as app.now): the Sun first, the shading hook, every
// satellite in list order, the controller's position with "Calc_remote", the closing
// hook. The caller skips it while its own guards say so (a time being set, a map
// rendering under way).
void update_all(AppState& app, Settings& s, TrackingCycle& cycle, const TimeRec& now, UiSink& sink);

// The shown satellite whose current or next pass ends first (geostationary ones never,
// the Sun and the Moon only when no other shown satellite qualifies); each candidate's
// pass found is left in its `pass`. kNoSat when none.
SatId choose_next_satellite(AppState& app, const Settings& s);

// "Auto sel": with it on, when `shown_elev_deg` (the followed satellite's elevation at
// the last update, degrees; pass it unrounded: a value rounded to one decimal can read
// as below the horizon while the satellite is still up, and then its own current pass
// ends first) has just dropped below "Elev_horizon", the next satellite is chosen as the
// automatically selected one, which becomes the followed one during the next update.
// With it off the automatic selection is cleared. Returns true when a choice was made.
bool auto_select_step(AppState& app, const Settings& s, TrackingCycle& cycle, float shown_elev_deg);

// Makes `sat` the followed satellite (it alone has the sel flag) and searches its
// current or next pass, shown in the message area.
void follow_satellite(AppState& app, const Settings& s, SatId sat, UiSink& sink);

// Sends the parking position ("Stormpos_*", east flag 1) for `sat` once over the link, if
// it is open, without the external programs: the end of a run that drove a rotor. The
// result is also reported to the view's position_output.
RotorOutputResult park_rotor(AppState& app, const Settings& s, TrackingCycle& cycle, const Satellite& sat);

// "Run" switched on or off with "Calc_remote" on: on opens the link, uploads the time
// and the followed satellite's elements and starts the controller's calculation; off
// stops it. Returns whether "Run" stays on (false after a failure, which has been
// reported). Does nothing, and leaves "Run" as asked, when no link type is set.
bool remote_calc_run(bool run_on, AppState& app, Settings& s, TrackingCycle& cycle, UiSink& sink);

// After an update over an open rotctld link that nothing else is reading (`link_idle`):
// asks the daemon where its rotator points ("p"), waiting at most one read wait, and
// shows the answer, or the last one marked stale when none came. A tick whose update
// already sat out a read wait on a silent daemon (`waits_before`: the link's count of
// timed-out waits before the update) does not ask again, so that no tick waits longer
// than one read wait on a daemon that has stopped.
void read_back_rotor(TrackingCycle& cycle, bool link_idle, std::uint64_t waits_before, UiSink& sink);

// Step 5 of the update: with "Calc_remote" on, asks the controller for its
// sub-satellite point when the second has moved by 6 or more since the last question,
// and shows the last answer. Called by update_all.
void query_controller_position(AppState& app, const Settings& s, TrackingCycle& cycle, UiSink& sink);

}  // namespace tarvex
