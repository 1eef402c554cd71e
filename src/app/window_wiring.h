// The secondary windows wired into the main window: the window port over the main
// window's interface, and the actions of every menu entry and button that opens one.
#pragma once

#include "app/main_window.h"
#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Adds the actions "File/Keplerfile...", "Edit/Select sat...", "Select sat",
// "Edit/Show Kepler...", "Edit kepler", "Download", "Predict/Predict...",
// "Edit/Preferences..." and "Help/Debug..." to `mw`, which runs over `run`. The port the
// windows use lives as long as the main window's widget; switching "Run" on stops a
// running simulation of the prediction window.
void wire_windows(MainWindow& mw, Run& run);

// The port wire_windows made for `mw`; null before.
MainWindowPort* main_window_port(MainWindow& mw);

}  // namespace tarvex::gui
