// The window "Select satellite": the sets of the loaded element files in two lists,
// the available ones on the left and those of the main list on the right, moved with
// "Add ==>" and "<== Remove"; a click on a column title sorts that list by it. "Accept"
// makes the right list the main list, "Save" stores it in the preference file.
#pragma once

#include <gtk/gtk.h>

#include "elements/gui/kepler_window.h"

namespace tarvex::gui {

// "Edit/Select sat..." and the main window's "Select sat": opens the window, or raises
// it when it is open. Without loaded element files, or without any set in them, it
// shows why ("Warning1" / "No kepler files loaded.", "Warning" / "No Kepler-data
// found.\n") and no window. Returns the window, or null.
GtkWidget* select_sat_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// "Accept" of the window `window`: the main list's orbiting satellites become those of
// the right-hand list, in its order, made afresh from the first set of each name in
// the files; "Vis", "Sel" and ids stay with the names that stay. Then the main window
// rebuilds the selection rows. `window` may be any widget of the window.
void accept_selection(GtkWidget* window);

}  // namespace tarvex::gui
