// Saving and restoring the states of a window's identified controls (toggles,
// adjusters, entries, option menus, check menu items) by identifier. The records and
// the file format are in guistate_file.h.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "raster/guistate_file.h"

using tarvex::GUISTATE;
using tarvex::GuistateList;

// Appends to `gs` the states of all identified controls below `wdgt`, titled with the
// window of `wnd` (or of `wdgt` when `wnd` is NULL; "" for a window without record).
// Returns `gs`.
GuistateList& store_guistate(GtkWidget* wnd, GtkWidget* wdgt, GuistateList& gs);
// Applies the records of `wnd`'s window to its controls.
void restore_guistate(GtkWidget* wnd, const GuistateList& gs);
void restore_guistate_fromfile(GtkWidget* wnd, const std::string& file);
// 1 when written, 0 when the file cannot be written.
int save_guistate(GtkWidget* wnd, GtkWidget* wdgt, const std::string& file, gboolean append);
