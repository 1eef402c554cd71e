// The main window "tarvex" and the GUI half of the tracking cycle: map canvas, control
// panel, time fields, satellite rows, connection, rotor surroundings and rotor page,
// driving the station's cycle (station/tracking.h) from the "Run" timer and the time
// fields.
//
// There is one main window per run. main.cpp makes it after the start-up steps and
// keeps it for the whole run; nothing here is a global. The window shows the run
// (station/run.h) and drives it: the run owns the link, the cycle and the clock, and
// works out the followed satellite's pass and track. Every callback finds the window
// again from its widget (the toplevel carries it as object data).
//
// ---- How later windows wire themselves in ------------------------------------------
// The windows of the element files, satellite selection, element editor, preferences,
// prediction and rotor debug are not built here. Their menu entries and buttons exist
// from the start but stay insensitive until an action is added for them:
//
//   main_window_add_action(mw, "Predict/Predict...", [&mw] { open_predict_window(...); });
//
// `item` is the identifier of the menu entry (its full path) or of the button:
//   "File/Keplerfile...", "Edit/Select sat...", "Edit/Show Kepler...",
//   "Edit/Preferences...", "Predict/Predict...", "Help/Debug...",
//   "Download", "Select sat", "Edit kepler".
// The entry becomes sensitive and runs `action` when chosen. Adding an action for an
// item that already works (e.g. "Zoom/In (I)") replaces its built-in behaviour.
//
// What such a window asks of the main window:
//   main_window_set_time     sets the tracking time, milliseconds included, through the time fields (their
//                            handler with its guards runs once: update, auto selection)
//   main_window_set_run / main_window_run
//                            switch "Run" (the timer, remote calculation) / read it
//   main_window_on_run_changed
//                            be told when "Run" changes (the prediction window switches
//                            its "Simulate " off)
//   main_window_elements_changed
//                            after the element files were reloaded or the satellite
//                            list rebuilt: selection rows, "Kepler age", redraw
//   main_window_settings_changed
//                            after a preference changed: "+utc", the timer period, the
//                            connection label, "Search port", "Sat. uploaded", redraw
//                            (the period is the run's rep_time: "-rep_time" when given,
//                            "Rep_time" once a dialog has set it)
//   main_window_map / main_window_redraw
//                            the map view (zoom, origin) and a full redraw at the
//                            current time (after a view change use main_window_view_changed)
//   main_window_show_pass / main_window_clear_pass
//                            the picked pass of the prediction window: "Up", "Down" and
//                            "Max" marks and its ground track on the map, its track in
//                            the polar plot, its text in the message area
//   main_window_sink         the run's UiSink (message boxes, "Textje", progress, fields)
//   main_window_widget       the toplevel, as parent for Create_Window and for lookups
//   main_window_link / main_window_set_debug_open
//                            the controller link and whether "Last sent:" is shown
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "map/map_view.h"
#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "station/app_state.h"
#include "station/run.h"

namespace tarvex::gui {

struct MainWindow;

struct MainWindowOptions {
  // Shows a message box; unset: the modal message window. Tests record instead.
  std::function<void(std::string_view title, std::string_view text)> message_box;
};

// Builds and shows the window (the start-up steps from the window on: menus, canvas,
// panels, rows, initial toggles, the first calculation) on `run`, which must outlive
// it and shows through it meanwhile. Closing the window ends the main loop when one
// runs.
MainWindow* main_window_create(Run& run, const MainWindowOptions& options = {});
// Stops the timers, closes the run's link, detaches the run and destroys the window if
// it is still there.
void main_window_free(MainWindow* mw);
struct MainWindowFree {
  void operator()(MainWindow* mw) const { main_window_free(mw); }
};
using MainWindowPtr = std::unique_ptr<MainWindow, MainWindowFree>;

// The main window a widget of it belongs to (any widget, menu item or adjustment).
MainWindow* main_window_of(gpointer widget);

void main_window_add_action(MainWindow& mw, const char* item, std::function<void()> action);

// Sets the tracking time (UTC) as if the user had typed it into the time fields.
void main_window_set_time(MainWindow& mw, std::int64_t unix_seconds, int msec = 0);
// Switches "Run" as a click would (starting or stopping the timer).
void main_window_set_run(MainWindow& mw, bool on);
// Switches the satellite's "Sel" on for a pass picked elsewhere, which the picker shows:
// the "Sel" handler then searches no pass of its own.
void main_window_follow_picked(MainWindow& mw, SatId id);
// Switches the satellite's "Sel" on as a click on it does (its pass is searched).
void main_window_select(MainWindow& mw, SatId id);
bool main_window_run(const MainWindow& mw);
void main_window_on_run_changed(MainWindow& mw, std::function<void(bool on)> listener);

void main_window_elements_changed(MainWindow& mw);
void main_window_settings_changed(MainWindow& mw);

MapView& main_window_map(MainWindow& mw);
// After a change of main_window_map: scroll bars from the view, new background.
void main_window_view_changed(MainWindow& mw);
// Recomputes and redraws everything at the current time.
void main_window_redraw(MainWindow& mw);

// Marks a picked pass of `sat` on the map and rebuilds the polar plot's track from it.
void main_window_show_pass(MainWindow& mw, SatId sat, const PassInfo& pass);
void main_window_clear_pass(MainWindow& mw);

UiSink& main_window_sink(MainWindow& mw);
GtkWidget* main_window_widget(MainWindow& mw);
LineLink& main_window_link(MainWindow& mw);
void main_window_set_debug_open(MainWindow& mw, bool open);

// What the status fields, the timer and the frame did, for tests and measurements.
struct MainWindowStats {
  int updates = 0;         // full updates run
  int ticks = 0;           // timer ticks run
  int frames = 0;          // frames shown on the canvas
  bool timer_running = false;
  double last_update_ms = 0;  // duration of the last full update
  int renderings = 0;         // background renderings of the map that ran to their end
  int upkeeps = 0;            // looks after the rotor link while "Disabled/Enabled" is on
  bool map_busy = false;      // a background rendering runs or is asked for
};
MainWindowStats main_window_stats(const MainWindow& mw);

}  // namespace tarvex::gui
