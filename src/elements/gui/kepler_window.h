// The element windows of the GUI: "Kepler file" (the four element-file slots, their
// download and re-reading), the "Error" window with the start of a refused download,
// and the main window's "Download" of the followed satellite's element files. The
// satellite selection and the element editor (satsel_window.h, keped_window.h) take
// the same host.
//
// Downloads run as child processes beside the main loop, one at a time: while one
// runs, both "Download" buttons are insensitive and the window shows what happens.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

#include "elements/kepler_age.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "station/app_state.h"

// What the element windows need from the program around them. The main window fills
// it once and keeps it for the whole run (the windows keep a pointer to it); a test
// fills it with hooks that record what was asked. Empty hooks are skipped.
struct ElementWindowsHost {
  ElementWindowsHost(tarvex::AppState& a, tarvex::Settings& s, tarvex::UiSink& k) : app(a), settings(s), sink(k) {}

  tarvex::AppState& app;
  tarvex::Settings& settings;
  tarvex::UiSink& sink;       // message boxes ("Warning", "Error") and diagnostics
  GtkWidget* parent = nullptr;  // the main window: the windows join its window list

  // Unix seconds that element ages count to; the system clock when empty.
  std::function<std::int64_t()> now;
  // The main list or its elements were replaced: rebuild the selection rows, the
  // "Kepler age" field, redraw (main_window_elements_changed).
  std::function<void()> elements_changed;
  // The element editor changed the followed satellite's elements: redraw.
  std::function<void()> elements_edited;
  // The main window's "Kepler age" field.
  std::function<void(const tarvex::KeplerAgeView&)> show_kepler_age;
  // The main window's "Download" button is insensitive while `busy`.
  std::function<void(bool busy)> download_busy;
  // "Save" of the satellite selection; when empty the preferences are saved to
  // "tarvex.ini" in the current directory with the satellite list.
  std::function<void()> save_preferences;
};

// "File/Keplerfile...": opens the window "Kepler file", or raises it when it is open.
// Returns the window.
GtkWidget* open_kepler_file_window(ElementWindowsHost& host);

// The main window's "Download": each element file in use whose set of the followed
// satellite is older than "nor_elem.max_age" days (or that cannot be judged) is
// downloaded; a younger one gives "Warning" / "Up to date: ...". A failure shows
// "Error" / "Can't download NAME." and "ERR download" in "Kepler age"; once every
// download has ended and one replaced its file, the files are read again (records
// keep their ids), the selection rows rebuilt and "Kepler age" shows the age of the
// first set of the last file in use. Nothing happens while a download runs.
void download_followed_elements(ElementWindowsHost& host);

// True while a download runs or waits.
bool element_download_running();

// The "Error" window (800 x 500) with the start of a refused reply, joined to the
// window list of `ref`. Returns its text widget, or null when an "Error" window of
// that list is already open.
GtkWidget* show_file_head_window(GtkWidget* ref, const char* text);

// Makes `wnd` a window of `parent` (the main window): kept above it, and closed with it.
void element_window_attach(GtkWidget* wnd, GtkWidget* parent);

// host.now(), or the system clock.
std::int64_t element_host_now(const ElementWindowsHost& host);
