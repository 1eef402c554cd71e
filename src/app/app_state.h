// The run-time state of one run: satellite list, followed satellite, loaded element
// files, times, paths, rotor output, map view and mode flags. One instance lives for
// the whole run (the GUI reaches it through app_state()); core routines take it as a
// parameter so that tests and tarvex-cli can make their own.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "orbit/records.h"

namespace tarvex {

// The rotor position last computed.
struct RotorOut {
  bool valid = false;
  float elev = 0;       // degrees
  float azim = 0;       // degrees, may be negative after a flip
  float x = 0;          // degrees
  float y = 0;          // degrees
  bool east = false;
  float point_err = 0;  // degrees
};

// The pass track of the followed satellite.
struct PassTrack {
  std::list<TrackPoint> points;
  std::int32_t aos_time = 0;
  std::int32_t los_time = 0;
};

// Which downloader answered the probe at start-up.
enum DownloadTool : std::int32_t { DL_NONE = 0, DL_CURL = 1, DL_WGET = 2 };

struct AppState {
  SatList sats;                      // every object, SUN, MOON and FIXED included
  Satellite* followed = nullptr;     // the one whose sel flag is set
  Satellite* auto_selected = nullptr;
  KeplerFileList kepler_files;

  // Rotor control
  std::int32_t force_output = 0;
  std::int32_t rotor_forced = 0;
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

  // Map view
  float pixels_per_degree = 0;       // at zoom 1
  float zoom_x = 1, zoom_y = 1;
  std::int32_t view_x = 0;           // degrees of longitude from -180
  std::int32_t view_y = 0;           // degrees of latitude from +90
  bool background_busy = false, redraw_busy = false, scroll_by_program = false;

  // Mode flags
  bool run_at_start = false;
  std::int32_t output_on = 0;        // position output enabled ("Disabled/Enabled")
  bool show_rotor = false;           // "sat/rot"
  bool auto_sel = false;             // "Auto sel"
  bool predict_dialog = false;
  bool time_being_set = false;
  std::int32_t output_always = 1;    // send also below the horizon

  PassList predictions;              // the current prediction list

  float rep_time = 1.0f;             // seconds between ticks
  std::string pref_path;             // the preference file that was read
  std::string dir_current, dir_home, dir_program;  // search directories
  std::int32_t download_tool = DL_NONE;
};

}  // namespace tarvex
