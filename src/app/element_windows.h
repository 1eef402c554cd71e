// The element windows wired into the main window: the host filled from the main
// window's interface and the actions of their menu entries and buttons.
#pragma once

#include <memory>

#include "elements/gui/kepler_window.h"

namespace tarvex::app {
struct MainWindow;
}

// Fills a host for `mw` and adds the actions "File/Keplerfile...", "Edit/Select
// sat...", "Select sat", "Edit/Show Kepler...", "Edit kepler" and "Download". The
// windows use the host for as long as they are open: keep it for the whole run, and
// beyond the main window.
std::unique_ptr<ElementWindowsHost> add_element_windows(tarvex::app::MainWindow& mw, tarvex::AppState& app,
                                                        tarvex::Settings& settings);
