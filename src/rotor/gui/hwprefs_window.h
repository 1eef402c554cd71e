// The window "HW Preferences": the rotor controller's own settings, downloaded as rows
// of name and value, edited, and uploaded or stored permanently row by row.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/reply_poll.h"

// What the window needs from the running program.
struct HwPrefsHost {
  HwPrefsHost(tarvex::Settings& s, tarvex::RotorLink& l, tarvex::UiSink& k, tarvex::PollShared& p)
      : settings(s), link(l), sink(k), polls(p) {}
  tarvex::Settings& settings;
  tarvex::RotorLink& link;
  tarvex::UiSink& sink;
  // Shared by every reply poll of the run, so only one reads the link at a time.
  tarvex::PollShared& polls;
  // A window of the program's window list (the main window, or "Preferences").
  GtkWidget* parent = nullptr;
  // The main window's "Disabled/Enabled" is on.
  std::function<bool()> output_enabled;
};

// At most this many rows are shown; a controller that sends more is told in "!message".
inline constexpr int kHwPrefsMaxRows = 200;
// The longest "PREF:" or "SAVE:" line the controller takes, prefix included.
inline constexpr std::size_t kHwPrefsLineMax = 49;

// Opens "HW Preferences" (or raises it). The host must outlive the window.
GtkWidget* hw_prefs_window(HwPrefsHost& host);

// The handler of the preferences reply: remembers the names of the checked rows and
// removes every row; then one row per "PREF:" line.
void hw_prefs_clear(GtkWidget* wnd);
void hw_prefs_add_line(GtkWidget* wnd, std::string_view line);

// The window's buttons.
void hw_prefs_handler(GtkWidget* control, const char* id);

// A download is still being read.
bool hw_prefs_polling(GtkWidget* wnd);
