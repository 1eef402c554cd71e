// The window "Places": the waypoints of the places file in a list; "Set User location"
// copies the chosen one into the observer fields of "Preferences".
#pragma once

#include <gtk/gtk.h>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Opens the list beside the preferences window `prefs_wnd`. Returns 0 when the window
// was opened, 1 when the places file was not found or could not be read (the caller
// shows the error).
int open_places_window(Run& run, MainWindowPort& port, GtkWidget* prefs_wnd);

}  // namespace tarvex::gui
