// The prediction window "Predict ": the passes of the selected and shown satellites
// over a chosen start and range, listed by rise time with a separator row per local
// day; a picked pass shown on the map and in the pass text; the list written as
// "passes.txt", as a PostScript calendar or as the track file of the picked pass; and
// a simulated clock that drives the main window's time faster than real time.
//
// The window reaches the main window only through the hooks of PredictWindowHost, so
// it runs with whatever fills them: the main window, or a test that records the calls.
// An empty hook is skipped.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "station/app_state.h"

struct PredictWindowHost {
  PredictWindowHost(tarvex::AppState& a, tarvex::Settings& s, tarvex::UiSink& u) : app(a), settings(s), sink(u) {}

  tarvex::AppState& app;
  tarvex::Settings& settings;
  // Message boxes ("Error", "Info"), the next-pass lines of the message area and the
  // console texts. The progress of a prediction is shown by the window itself.
  tarvex::UiSink& sink;
  // A window of the program's window list (the main window), so a second opening
  // raises the open window; the prediction window closes with it. Null for a window
  // of its own.
  GtkWidget* parent = nullptr;
  // Satellites searched side by side by "Predict"; the list is the same for any count.
  int threads = 1;

  // The current UTC time with the user's clock offsets (msec 0). Empty: the system clock.
  std::function<tarvex::TimeRec()> now;
  // Sets the tracking time to `unix_seconds` (UTC) and `msec` through the main
  // window's time fields, which recompute and redraw everything for that moment.
  std::function<void(std::int64_t unix_seconds, int msec)> set_time;
  // The main window's "Run" toggle.
  std::function<bool()> run;
  std::function<void(bool on)> set_run;
  // Marks a picked pass on the map ("Up", "Down", "Max" and its ground track from rise
  // to set) and redraws; null clears the marks.
  std::function<void(const tarvex::PassInfo* pass)> show_pass;
  // Switches the "Sel" toggle of the satellite's row on, making it the followed one.
  std::function<void(tarvex::SatId sat)> select_sat;
  // The pass track of AppState (the polar plot's) was rebuilt: redraw the plot.
  std::function<void()> track_changed;
  // With "Calc_remote" on, "Set time" also gives the controller the new UTC time.
  std::function<void(const tarvex::TimeRec& utc)> send_remote_time;
};

// Opens the window, or raises it when it is open (then returns null). Without a
// followed satellite it shows "Error" / "No satellite selected." and returns null.
GtkWidget* open_predict_window(const PredictWindowHost& host);

// The file name "Save track selected" writes for a satellite: the name with every
// character other than a letter, digit, '-', '_' or '.' turned into '_' (a leading '.'
// too), then "_track.txt". The file always lands in the working directory.
std::string predict_track_file_name(std::string_view sat_name);
