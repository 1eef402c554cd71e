// The preferences dialog, the controller's hardware preferences and the debug window,
// wired into the main window: their menu entries, and the hosts that give them the
// main window's state and services for the whole run.
#pragma once

#include "app/main_window.h"

namespace tarvex::app {

// Adds the actions "Edit/Preferences..." and "Help/Debug..." to `mw`. The windows'
// hosts live as long as the main window's widget.
void install_pref_windows(MainWindow& mw, AppState& app, Settings& settings);

}  // namespace tarvex::app
