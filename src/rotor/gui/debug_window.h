// The window "Debug": the rotor controller driven by hand. Page "rotorctrl" forces the
// tracking output, sends speeds and raw commands, reads the calibration status and the
// controller's own description of its rotors ("Rotor specs"); page "remote" handles the element set and
// the reference position of the controller's own calculation and monitors it.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Opens "Debug" in the window list of `parent` (the main window), or raises it. It
// drives the run's link and shares the run's polls; it tells the port when it opens
// and closes, and shows the "FIXED" row while "Sat pos." forces the output. Closing it
// puts the east/west mode back to automatic and ends the forcing. The number behind
// "Last sent:" is the tracking output's (TrackingCycle::output.last_sent_count): the
// window's own commands and the cycle's count as one. `run` and `port` must outlive the
// window.
GtkWidget* debug_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// The entries of "Debug" that show what a sink is told about the controller.
inline constexpr const char* kLastSentEntry = "Last sent:";
inline constexpr const char* kResponseEntry = "!response";
const char* calibration_entry(RotorAxis axis);  // "AX", "EY"
const char* pulse_count_entry(RotorAxis axis);  // "axcnt", "eycnt"
const char* controller_value_entry(ControllerValue which);  // "!Date", "!subsat", ...

// The window "Rotor specs" with its text area "text": opened, cleared, appended to.
void rotor_specs_open(GtkWidget* any);
void rotor_specs_clear(GtkWidget* any);
void rotor_specs_append(GtkWidget* any, std::string_view text);

// A status or configuration poll is still reading.
bool debug_window_polling(GtkWidget* wnd);

}  // namespace tarvex::gui
