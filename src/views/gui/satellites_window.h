// The "Satellites" window: one row per shown satellite with where it is now (azimuth,
// elevation, range, range rate, Doppler on its downlink) and its next rise or set with
// that pass's maximum, kept current with the shown time. A click on a column title
// sorts by it (again: the other way), rows of satellites above the horizon stand out,
// a double click follows the satellite as its "Sel" does. The sort and the column
// widths are kept in the GUI state file beside the preference file.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

inline constexpr const char* kSatellitesTitle = "Satellites";

// Opens the window in the window list of `parent` (it closes with it), or raises it
// when it is open (then returns null).
GtkWidget* open_satellites_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// Where the list views keep their state: "tarvex.gui" beside the preference file.
std::string views_state_file(MainWindowPort& port);

}  // namespace tarvex::gui
