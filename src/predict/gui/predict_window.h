// The prediction window "Predict ": the passes of the selected and shown satellites
// over a chosen start and range, listed by rise time with a separator row per local
// day; a picked pass shown on the map and in the pass text; the list written as
// "passes.txt", as a PostScript calendar or as the track file of the picked pass; and
// a simulated clock that drives the main window's time faster than real time.
//
// The window reads and writes the run (prediction list, picked pass, start and range
// live in AppState, so they outlast the window) and reaches the main window only
// through its port; it runs the same under the main window and under a test's
// recorder.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// Opens the window in the window list of `parent` (the main window; it closes with
// it), or raises it when it is open (then returns null). Without a followed satellite
// it shows "Error" / "No satellite selected." and returns null.
GtkWidget* open_predict_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// Picks `pass` as a click on its row does: "Run" off, the pass kept as the picked one
// and marked on the map, its satellite followed with the pass's text and polar track.
void pick_pass(Run& run, MainWindowPort& port, const PassInfo& pass);

// The file name "Save track selected" writes for a satellite: the name with every
// character other than a letter, digit, '-', '_' or '.' turned into '_' (a leading '.'
// too), then "_track.txt". The file always lands in the working directory.
std::string predict_track_file_name(std::string_view sat_name);

}  // namespace tarvex::gui
