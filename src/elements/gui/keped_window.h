// The element editor "Kepler data": the followed satellite's elements in spin buttons,
// its name, mean height and element age, and "Retore keps" to go back to the elements
// as read. Every edit takes effect at once in the main list (the height follows); the
// element files are never written.
#pragma once

#include <gtk/gtk.h>

#include "elements/gui/kepler_window.h"
#include "orbit/records.h"

namespace tarvex::gui {

// "Edit/Show Kepler..." and the main window's "Edit kepler": with an orbiting satellite
// followed, opens the window for it, or sets the open window's fields from it again.
// Returns the window, or null when nothing is followed.
GtkWidget* kepler_editor(Run& run, MainWindowPort& port, GtkWidget* parent);

// Sets the fields of the editor `window` from `sat`, which becomes the edited one;
// the satellite's elements stay as they are.
void kepler_editor_update(GtkWidget* window, const Satellite& sat);

}  // namespace tarvex::gui
