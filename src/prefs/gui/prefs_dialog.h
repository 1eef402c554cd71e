// The window "Preferences": every setting of "tarvex.ini" on seven pages. Each control
// writes its setting at once, so the running program uses it; "Save preferences" writes
// the file. The places list ("!Cities") and the controller's own settings ("HW
// settings") open from here.
#pragma once

#include <gtk/gtk.h>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Opens "Preferences" in the window list of `parent` (the main window), or raises it
// when it is open, with every control set from the run's settings. A link type switched
// on here is the one the run's link opens next; "Save preferences" writes
// port.preference_file(); "!enaext" is AppState::ext_pos_use.
GtkWidget* prefs_dialog(Run& run, MainWindowPort& port, GtkWidget* parent);

// The common handler of the dialog's controls: updates the setting of control `id`.
void prefs_changed(GtkWidget* control, const char* id);

}  // namespace tarvex::gui
