// What the secondary windows ask of the main window. A window gets the run (`Run&`) for
// the state it reads and writes, and this port for everything the main window shows or
// decides: its time fields, its "Run" toggle, the map's picked-pass marks, its
// satellite rows and status fields. tarvex implements it over its main window; the
// tests implement it with a recorder, so a window runs the same under both.
//
// The port is declared here, below the windows, so that no window includes the main
// window's own headers.
#pragma once

#include <cstdint>
#include <string>

#include "elements/kepler_age.h"
#include "orbit/records.h"
#include "platform/ui_sink.h"

namespace tarvex {

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  // The run's sink: message boxes, the message area, progress, console and diagnostics.
  virtual UiSink& sink() = 0;

  // ---- time and "Run" ----
  // The current UTC time with the user's clock offsets, msec 0: where the prediction
  // window's start begins.
  virtual TimeRec clock_now() = 0;
  // Sets the tracking time through the main window's time fields, which recompute and
  // redraw everything for that moment.
  virtual void set_time(std::int64_t unix_seconds, int msec) = 0;
  // The main window's "Run" toggle.
  virtual bool run_on() = 0;
  virtual void set_run(bool on) = 0;
  // With "Calc_remote" on, a time set by hand also goes to the controller.
  virtual void send_remote_time(const TimeRec& utc) = 0;

  // ---- the followed satellite and the picked pass ----
  // Switches the "Sel" toggle of the satellite's row on, making it the followed one, for
  // a pass the caller picked and has shown (show_pass): no pass is searched.
  virtual void follow(SatId sat) = 0;
  // Marks a picked pass on the map ("Up", "Down", "Max" and its ground track from rise
  // to set) and redraws; clear_pass takes the marks away.
  virtual void show_pass(const PassInfo& pass) = 0;
  virtual void clear_pass() = 0;
  // The run's pass track (the polar plot's) was rebuilt: redraw the plot.
  virtual void track_changed() = 0;
  // Satellites a prediction searches side by side; the list is the same for any count.
  virtual int search_threads() = 0;

  // ---- elements ----
  // The main list or its elements were replaced: selection rows, "Kepler age", redraw.
  virtual void elements_changed() = 0;
  // The element editor changed the followed satellite's elements: redraw.
  virtual void elements_edited() = 0;
  // The main window's "Kepler age" field.
  virtual void show_kepler_age(const KeplerAgeView& view) = 0;
  // The main window's "Download" button is insensitive while `busy`.
  virtual void download_busy(bool busy) = 0;

  // ---- settings and the controller ----
  // A setting the main window shows or uses changed ("+utc", the timer period, the
  // connection label, the map).
  virtual void settings_changed() = 0;
  // Where "Save" writes the preference file.
  virtual std::string preference_file() = 0;
  // The main window's "Disabled/Enabled" is on.
  virtual bool output_enabled() = 0;
  // Shows or hides the main window's "^Sat. uploaded".
  virtual void show_sat_uploaded(bool on) = 0;
  // Opens "HW Preferences".
  virtual void open_hw_prefs() = 0;
  // Shows or hides the "FIXED" row of the satellite selection ("Sat pos.").
  virtual void show_fixed_row(bool on) = 0;
  // The debug window opened or closed: the tracking output shows "Last sent:" only
  // while it is open.
  virtual void set_debug_open(bool open) = 0;

  // ---- the list views ----
  // Switches the "Sel" toggle of the satellite's row on as a click on it does: the
  // satellite becomes the followed one and its pass is searched from the shown time.
  virtual void select_sat(SatId sat) = 0;
};

}  // namespace tarvex
