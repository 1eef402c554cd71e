// The window "Radio": the followed satellite's frequencies, their Doppler shift, what
// was set on the rig and read back, the offset for this pass (+/-, reset), the mode,
// engage/disengage and the state of the rigctld link. The tuning itself runs in the
// run's update, with or without this window.
#pragma once

#include <gtk/gtk.h>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Opens "Radio" in the window list of `parent` (the main window), or raises it. `run`
// and `port` must outlive the window.
GtkWidget* radio_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// Fills the window's fields from the run's tuner (its timer does so four times a second).
void radio_window_refresh(GtkWidget* wnd);

// The step of the window's offset buttons, Hz.
inline constexpr double kRadioNudgeHz = 100;

}  // namespace tarvex::gui
