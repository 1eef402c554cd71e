// The "Pass details" window for the picked pass (of the prediction window's list or of
// the Sky window): a table of time, azimuth, elevation, range, range rate and Doppler
// every "Step" seconds (1 to 600, default 30) from rise to set, the pass on a polar
// plot with its start and end times, and its elevation against time. "Save" writes
// the table as text, replacing the file whole.
#pragma once

#include <gtk/gtk.h>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

inline constexpr const char* kPassDetailsTitle = "Pass details";

// Opens the window for the run's picked pass in the window list of `parent`; when it
// is open, shows the picked pass in it and raises it. Without a picked pass it says so
// ("Error" / "No pass picked: pick one in the Predict or Sky window.") and returns null.
GtkWidget* open_pass_details_window(Run& run, MainWindowPort& port, GtkWidget* parent);

}  // namespace tarvex::gui
