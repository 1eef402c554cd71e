// The window "HW Preferences": the rotor controller's own settings, downloaded as rows
// of name and value, edited, and uploaded or stored permanently row by row.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string_view>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// At most this many rows are shown; a controller that sends more is told in "!message".
inline constexpr int kHwPrefsMaxRows = 200;
// The longest "PREF:" or "SAVE:" line the controller takes, prefix included.
inline constexpr std::size_t kHwPrefsLineMax = 49;

// Opens "HW Preferences" in the window list of `parent` (the main window, or
// "Preferences"), or raises it. It talks over the run's link, sharing the run's polls
// so that only one reply poll reads the link at a time; its buttons work only while the
// main window's output is enabled. `run` and `port` must outlive the window.
GtkWidget* hw_prefs_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// The handler of the preferences reply: remembers the names of the checked rows and
// removes every row; then one row per "PREF:" line.
void hw_prefs_clear(GtkWidget* wnd);
void hw_prefs_add_line(GtkWidget* wnd, std::string_view line);

// The window's buttons.
void hw_prefs_handler(GtkWidget* control, const char* id);

// A download is still being read.
bool hw_prefs_polling(GtkWidget* wnd);

}  // namespace tarvex::gui
