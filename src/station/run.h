// One run of the program: the station (settings, run-time state, satellite list), the
// rotor link, the tracking cycle, the clock and the controller polls. tarvex and
// tarvex-cli (station, rotctld) each construct one Run and drive it; neither assembles
// link, cycle and clock itself. The windows reach it by reference.
//
// What follows from the shown time, the followed satellite and the elements is worked
// out here, whichever front end moved one of them: the followed satellite's current or
// next pass (its Satellite::pass, with the pass text in the message area), its polar
// track (AppState::track), and, inside every update, the in-view and output decisions.
// A front end says what moved (update, follow, find_followed_pass, show_picked_pass)
// and shows the result.
#pragma once

#include "orbit/clock.h"
#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "radio/radio_tuner.h"
#include "rotor/link.h"
#include "rotor/link_keeper.h"
#include "rotor/port_search.h"
#include "rotor/reply_poll.h"
#include "station/app_state.h"
#include "station/station.h"
#include "station/tracking.h"

namespace tarvex {

// What an update changed for its front end.
struct RunUpdate {
  bool followed_changed = false;  // an automatic choice became the followed satellite
  bool write_failed = false;      // a position output's write to the open link failed
};

class Run {
 public:
  Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  AppState& app() { return station.app; }
  const AppState& app() const { return station.app; }
  Settings& settings() { return station.settings; }
  const Settings& settings() const { return station.settings; }

  // The front end that shows this run: its sink and, when it shows the cycle, its view.
  // Both stay in use until detach (or the next attach): a front end that goes before
  // the run detaches first. Until then messages go nowhere and nothing is shown.
  void attach(UiSink& sink, CycleView* view);
  void detach();
  UiSink& sink() const { return *sink_; }

  // Seconds between ticks in force ("-rep_time" or "Rep_time").
  float rep_time() const { return rep_time_in_force(app(), settings()); }
  // The user's clock offsets for a tick at that repetition time.
  ClockOffsets offsets() const;
  // The tick's clock: the current UTC time with the offsets, the milliseconds stepped
  // by the repetition time.
  TimeRec clock_now();

  // "Auto sel" before an update, with the followed satellite's elevation as the front
  // end last showed it (degrees, unrounded): auto_select_step.
  bool auto_select(float shown_elev_deg);

  // The update at `now` (kept as AppState::now): every shown or followed satellite, the
  // rotor, the followed satellite's pass track. A satellite chosen automatically
  // becomes the followed one here: the front end says so and calls find_followed_pass.
  RunUpdate update(const TimeRec& now);

  // Makes `id` the followed satellite (it alone has the sel flag), then as
  // find_followed_pass.
  void follow(SatId id);
  // The followed satellite's current or next pass from the shown time, its text in the
  // message area, and its polar track. Nothing when no satellite is followed.
  void find_followed_pass();
  // A pass picked by the user (the prediction window) instead: its text, and its track
  // in the polar plot until the followed satellite's pass is worked out again.
  void show_picked_pass(SatId sat, const PassInfo& pass);

  // "Disabled/Enabled" switched. On opens the rotor link at once (the controller's
  // version read) and keeps it from then on: a link lost later is said, shown on the
  // connection label and reopened as a station's is (keep_links). False, with the link
  // closed and output off, when it cannot be opened now: the caller says so. Off closes
  // the link and switches output off.
  bool set_output(bool on);
  // A run that gets its link back by itself from the start (tarvex-cli station): the
  // link is opened at the next look, and a failure to open it is only said, then tried
  // again.
  void keep_link(bool on);
  // The rotor link's upkeep at monotonic `mono_ms`, whatever "Run" is: a kept link that
  // went is reopened once its wait is over, and with `read_back` (an update reads back
  // by itself) the rotctld read-back is asked and shown (stale when none came). Returns
  // whether the link was just (re)opened.
  bool keep_links(std::int64_t mono_ms, bool read_back = true);
  // One tick of a run that keeps its link: the link looked after, "Auto sel" with the
  // followed satellite's elevation at the last update, the controller's calculation
  // started again on a reopened link or for another followed satellite ("Calc_remote"),
  // then the update at `now`. A write that fails loses the link.
  RunUpdate tick(const TimeRec& now, std::int64_t mono_ms);
  // The end of a run that kept its link: the controller's calculation stopped, the
  // parking position sent once over a link reopened for it if need be, the link closed.
  void finish(std::int64_t mono_ms);
  const LinkKeeper& link_keeper() const { return keeper_; }
  // The followed satellite as the last update saw it.
  const Observation& observation() const { return cycle.observation; }

  // "Run" switched with "Calc_remote" on: remote_calc_run. Returns whether "Run" stays on.
  bool remote_calc(bool run_on);
  // The parking position once for the followed satellite (the end of a run that drove
  // a rotor): park_rotor. Nothing when no satellite is followed.
  void park();

  // The radio tuned for Doppler at every update while it is on: params from the
  // settings unless `keep_params` (a front end set them), the frequency file read (made
  // from the built-in table when missing), its faults said through the sink. Otherwise
  // every update follows "Radio" and the link settings as they change.
  void start_radio(bool keep_params = false);
  void stop_radio();
  bool radio_on() const { return radio_on_; }

  Station station;
  LineLink link;
  TrackingCycle cycle;  // drives `link`; shows through the attached view
  UtcClock clock;
  PortSearch port_search;
  PollShared polls;  // one for the run: only one reply poll reads the link at a time
  RadioTuner radio;

 private:
  UiSink* sink_;
  LinkKeeper keeper_{link, "the controller"};
  bool link_kept_ = false;             // "Disabled/Enabled" on, or a station's link
  std::uint64_t keeper_shown_ = 0;     // the keeper's changes the connection label shows
  SatId uploaded_ = kNoSat;            // the satellite the controller calculates with
  void show_link();
  bool radio_on_ = false;
  bool radio_forced_ = false;  // started with a front end's params: the settings do not switch it
  bool freqs_read_ = false;    // frequencies.txt read once for the shown Doppler in Hz
  void follow_radio_setting();
};

}  // namespace tarvex
