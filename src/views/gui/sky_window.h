// The "Sky" window: the passes of every shown satellite over the coming hours as a
// timeline (one row per satellite, one box per pass shaded by its maximum elevation,
// the axis in local time with its zone, a red line at the shown time). The search runs
// on a thread of its own beside the window, with its progress and a "Cancel" button;
// it runs again when the shown time leaves the axis's first hour, when "Hours" changes
// or on "Search". A click on a box picks that pass as the prediction window's list
// does; "Pass details" opens the details of the picked pass.
#pragma once

#include <gtk/gtk.h>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

inline constexpr const char* kSkyTitle = "Sky";
inline constexpr const char* kSkyCanvasId = "Sky chart";

// Opens the window in the window list of `parent` (it closes with it), or raises it
// when it is open (then returns null).
GtkWidget* open_sky_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// True while the window's search runs.
bool sky_window_searching(GtkWidget* wnd);

}  // namespace tarvex::gui
