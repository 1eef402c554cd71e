// The window "Preferences": every setting of "tarvex.ini" on seven pages. Each control
// writes its setting at once, so the running program uses it; "Save preferences" writes
// the file. The places list ("!Cities") and the controller's own settings ("HW
// settings") open from here.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "station/app_state.h"

// What the dialog needs from the running program. The main window fills the hooks;
// a hook left empty does nothing.
struct PrefsDialogHost {
  PrefsDialogHost(tarvex::AppState& a, tarvex::Settings& s, tarvex::UiSink& k, tarvex::RotorLink& l)
      : app(a), settings(s), sink(k), link(l) {}
  tarvex::AppState& app;
  tarvex::Settings& settings;
  tarvex::UiSink& sink;
  // The controller link: a link type switched on here is the one the next open uses.
  tarvex::RotorLink& link;
  // A window of the program's window list (the main window): the dialog joins that
  // list, so it is found by its title and opened once. Null: a list of its own.
  GtkWidget* parent = nullptr;

  // A setting the main window shows or uses changed ("+utc", the timer period, the
  // connection label, the map).
  std::function<void()> settings_changed;
  // The main window's "Disabled/Enabled" is on.
  std::function<bool()> output_enabled;
  // Shows or hides the main window's "^Sat. uploaded".
  std::function<void(bool)> show_sat_uploaded;
  // Opens "HW Preferences".
  std::function<void()> open_hw_prefs;
  // "!enaext": the external position file in use. Not stored in the file.
  bool ext_pos_use = false;
  // Where "Save preferences" writes; "tarvex.ini" in the current directory.
  std::string save_path = "tarvex.ini";
};

// Opens "Preferences" (or raises it when it is open) with every control set from the
// settings. The host must outlive the window.
GtkWidget* prefs_dialog(PrefsDialogHost& host);

// The common handler of the dialog's controls: updates the setting of control `id`.
void prefs_changed(GtkWidget* control, const char* id);
