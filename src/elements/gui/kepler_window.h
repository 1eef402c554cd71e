// The element windows of the GUI: "Kepler file" (the four element-file slots, their
// download and re-reading), the "Error" window with the start of a refused download,
// and the main window's "Download" of the followed satellite's element files. The
// satellite selection and the element editor (satsel_window.h, keped_window.h) are
// opened the same way: over the run, through the main window's port, in the window
// list of `parent` (the main window).
//
// Element ages count to the run's tracking time (AppState::now).
//
// Downloads run as child processes beside the main loop, one at a time: while one
// runs, both "Download" buttons are insensitive and the window shows what happens.
// The queue belongs to `parent`: it goes, and a running download is stopped, when
// that window goes.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "station/main_window_port.h"
#include "station/run.h"

namespace tarvex::gui {

// "File/Keplerfile...": opens the window "Kepler file", or raises it when it is open.
// Returns the window.
GtkWidget* open_kepler_file_window(Run& run, MainWindowPort& port, GtkWidget* parent);

// The main window's "Download": each element file in use whose set of the followed
// satellite is older than "nor_elem.max_age" days (or that cannot be judged) is
// downloaded; a younger one gives "Warning" / "Up to date: ...". A failure shows
// "Error" / "Can't download NAME." and "ERR download" in "Kepler age"; once every
// download has ended and one replaced its file, the files are read again (records
// keep their ids), the selection rows rebuilt and "Kepler age" shows the age of the
// first set of the last file in use. Nothing happens while a download runs.
void download_followed_elements(Run& run, MainWindowPort& port, GtkWidget* parent);

// True while a download of `parent`'s queue runs or waits.
bool element_download_running(GtkWidget* parent);

// The "Error" window (800 x 500) with the start of a refused reply, joined to the
// window list of `ref`. Returns its text widget, or null when an "Error" window of
// that list is already open.
GtkWidget* show_file_head_window(GtkWidget* ref, const char* text);

// Makes `wnd` a window of `parent` (the main window): kept above it, and closed with it.
void element_window_attach(GtkWidget* wnd, GtkWidget* parent);

// Unix seconds of the run's tracking time: what element ages count to.
std::int64_t element_ages_at(const Run& run);

}  // namespace tarvex::gui
