// The run-time state of one run: satellite list, followed satellite, loaded element
// files, times, paths, rotor output and mode flags. One instance lives for the whole
// run; core routines take it as a parameter so that tests and tarvex-cli make their own.
// What belongs to a window (map zoom and scroll, busy and re-entrancy flags) is kept
// by the GUI beside it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "elements/download.h"
#include "orbit/records.h"
#include "predict/track.h"
#include "prefs/pref_load.h"
#include "prefs/settings.h"
#include "rotor/rotor_out.h"

namespace tarvex {

struct AppState {
  SatList sats;                      // every object, SUN, MOON and FIXED included
  SatId followed = kNoSat;           // the one whose sel flag is set
  SatId auto_selected = kNoSat;
  KeplerFileList kepler_files;

  // Rotor control: the debug window's forcing, only while it is open.
  bool force_output = false;         // "Sat pos.": every tick counts as in view
  bool rotor_forced = false;         // "Rotor": the forced angles go to the rotor
  float forced_elev = 0, forced_azim = 0, forced_x = 0, forced_y = 0;  // rad
  std::int32_t ew_mode = 0;          // 0 automatic, 'e' or 'w'
  std::string controller_version;

  GeoPos fixed_point;                // position of the "FIXED" entry

  std::array<int, 9> prev_time{};    // calendar fields of the previous tick
  TimeRec now;                       // current time
  PassTrack track;

  std::string map_path;              // capacity kPathCap
  std::string places_path;           // capacity kPathCap
  std::string rotor_log_path;        // capacity kPathCap; stored only

  RotorOut rotor_out;
  float max_azimspeed = 0;           // degrees per second, 0 = no limit

  // Map size in force (pixels per degree at zoom 1): the preference, then "-ppl".
  float pixels_per_degree = 0;

  // Mode flags
  bool run_at_start = false;
  bool output_on = false;            // position output enabled ("Disabled/Enabled")
  bool show_rotor = false;           // "sat/rot"
  bool auto_sel = false;             // "Auto sel"
  bool output_always = true;         // send also below the horizon

  PassList predictions;              // the current prediction list
  TimeRec predictions_start;         // UTC start it was searched from
  // The prediction window's start (set from the clock at every opening) and range
  // (kept between openings). The range holds the months and days as the window shows
  // them (mon, mday); its other fields are unused.
  TimeRec predict_start;             // UTC
  TimeRec predict_range = [] { TimeRec r; r.mon = 1; return r; }();  // one month at first
  // The pass picked in the prediction list (a copy: the list is rebuilt by "Predict").
  std::optional<PassInfo> picked_pass;
  bool simulating = false;           // the prediction window's "Simulate " is on
  bool ext_pos_use = false;          // the preferences' "!enaext"; not stored in the file

  // Seconds between ticks given for this run ("-rep_time", tarvex-cli's --rep-time):
  // it wins over "Rep_time" until the preferences dialog sets the interval. Unset: the
  // setting is the run's. Read the value in force with rep_time_in_force.
  std::optional<float> rep_time_given;
  std::string pref_path;             // the preference file that was read
  SearchDirs dirs;                   // current, home, program
  std::int32_t download_tool = DL_NONE;
};

// The followed and the automatically selected satellite, or null when there is none
// (or it went away with an element reload).
Satellite* followed_sat(AppState& app);
Satellite* auto_selected_sat(AppState& app);

// Seconds between ticks in force: the run's own value when one was given, else "Rep_time".
float rep_time_in_force(const AppState& app, const Settings& s);

// What a track of this run takes besides the settings.
TrackInputs track_inputs(const AppState& app);

}  // namespace tarvex
