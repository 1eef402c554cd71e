// The hosts of the preferences, hardware preferences and debug windows, filled from the
// main window's API and kept on its widget.
#include "app/pref_windows.h"

#include "prefs/gui/prefs_dialog.h"
#include "qwid/qwid.h"
#include "rotor/gui/debug_window.h"
#include "rotor/gui/hwprefs_window.h"
#include "rotor/reply_poll.h"

namespace tarvex::app {

namespace {

constexpr const char* kKey = "pref_windows";

struct PrefWindows {
  PrefWindows(MainWindow& m, AppState& app, Settings& s)
      : mw(m),
        prefs(app, s, main_window_sink(m), main_window_link(m)),
        hw(s, main_window_link(m), main_window_sink(m), polls),
        debug(app, s, main_window_link(m), main_window_sink(m), polls) {}
  ~PrefWindows() {
    // The windows' hosts go with this record: their windows go first.
    for (const char* title : {"Debug", "HW Preferences", "Preferences"})
      if (GtkWidget* w = Find_Window(main_window_widget(mw), title)) gtk_widget_destroy(w);
  }
  MainWindow& mw;
  PollShared polls;  // one for the run: only one reply poll reads the link at a time
  PrefsDialogHost prefs;
  HwPrefsHost hw;
  DebugWindowHost debug;
};

void drop(gpointer p) { delete static_cast<PrefWindows*>(p); }

bool output_enabled(MainWindow& mw) { return Get_Button(main_window_widget(mw), "Disabled/Enabled") != 0; }

}  // namespace

void install_pref_windows(MainWindow& mw, AppState& app, Settings& settings) {
  GtkWidget* main = main_window_widget(mw);
  auto* pw = new PrefWindows(mw, app, settings);
  g_object_set_data_full(G_OBJECT(main), kKey, pw, drop);

  pw->prefs.parent = main;
  pw->prefs.settings_changed = [&mw] { main_window_settings_changed(mw); };
  pw->prefs.output_enabled = [&mw] { return output_enabled(mw); };
  pw->prefs.show_sat_uploaded = [main](bool on) { Show_Button(main, "^Sat. uploaded", on); };
  pw->prefs.open_hw_prefs = [pw] { hw_prefs_window(pw->hw); };

  pw->hw.parent = main;
  pw->hw.output_enabled = [&mw] { return output_enabled(mw); };

  pw->debug.parent = main;
  pw->debug.set_debug_open = [&mw](bool open) { main_window_set_debug_open(mw, open); };
  pw->debug.show_fixed_row = [main](bool on) {
    GtkWidget* fixed = Find_Widget(main, "FIXED");
    GtkWidget* row = fixed ? gtk_widget_get_parent(fixed) : nullptr;
    if (row) on ? gtk_widget_show(row) : gtk_widget_hide(row);
  };

  main_window_add_action(mw, "Edit/Preferences...", [pw] { prefs_dialog(pw->prefs); });
  main_window_add_action(mw, "Help/Debug...", [pw] { debug_window(pw->debug); });
}

}  // namespace tarvex::app
