// The window port on the main window, and the menu wiring of the secondary windows.
#include "app/window_wiring.h"

#include <algorithm>
#include <thread>

#include "elements/gui/keped_window.h"
#include "elements/gui/kepler_window.h"
#include "elements/gui/satsel_window.h"
#include "orbit/clock.h"
#include "predict/gui/predict_window.h"
#include "prefs/gui/prefs_dialog.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"
#include "radio/gui/radio_window.h"
#include "rotor/gui/debug_window.h"
#include "rotor/gui/hwprefs_window.h"
#include "rotor/remote_calc.h"
#include "views/gui/pass_details_window.h"
#include "views/gui/satellites_window.h"
#include "views/gui/sky_window.h"

namespace tarvex::gui {

namespace {

// Object-data key under which wire_windows stores the port on the main window's widget;
// main_window_port reads the port back under the same key.
constexpr const char* kPortKey = "main_window_port";
// The title Find_Window looks for when Run is switched on; the trailing space is part of the text
// it matches.
constexpr const char* kPredictTitle = "Predict ";

// Forwards each MainWindowPort call to the main_window_* functions of mw_ or to run_. It holds
// only references, so both must outlive it. The main widget's object data owns it, and drop_port
// deletes it.
class AppWindowPort final : public MainWindowPort {
 public:
  AppWindowPort(MainWindow& mw, Run& run) : mw_(mw), run_(run) {}
  // A title with no open window is skipped. The windows are destroyed while mw_ is still valid,
  // because they may call back through the port as they close.
  ~AppWindowPort() override {
    // The windows use this port: they go first.
    for (const char* title : {"Debug", "HW Preferences", "Preferences", "Satellites", "Sky", "Pass details", "Radio"})
      if (GtkWidget* w = Find_Window(main_window_widget(mw_), title)) gtk_widget_destroy(w);
  }
  AppWindowPort(const AppWindowPort&) = delete;
  AppWindowPort& operator=(const AppWindowPort&) = delete;

  UiSink& sink() override { return main_window_sink(mw_); }

  // Applies the user's clock offsets from the run's settings and rep_time, then drops the
  // milliseconds so that windows see whole seconds, as station_now does for tarvex-cli.
  TimeRec clock_now() override {
    const ClockOffsets off = clock_offsets(run_.settings(), run_.rep_time());
    TimeRec t = now_utc(0, &off);
    t.msec = 0;
    return t;
  }
  void set_time(std::int64_t unix_seconds, int msec) override { main_window_set_time(mw_, unix_seconds, msec); }
  bool run_on() override { return main_window_run(mw_); }
  void set_run(bool on) override { main_window_set_run(mw_, on); }
  void send_remote_time(const TimeRec& utc) override {
    upload_for_remote(main_window_link(mw_), main_window_sink(mw_), &utc, nullptr);
  }

  void follow(SatId id) override { main_window_follow_picked(mw_, id); }
  void show_pass(const PassInfo& pass) override { main_window_show_pass(mw_, pass.sat, pass); }
  void clear_pass() override { main_window_clear_pass(mw_); }
  void track_changed() override { main_window_redraw(mw_); }
  // Side by side as tarvex-cli searches: the processors, at most 8.
  int search_threads() override { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

  void elements_changed() override { main_window_elements_changed(mw_); }
  void elements_edited() override {
    // Passes found with the elements before the edit are searched again.
    for (Satellite& sat : run_.app().sats) sat.pass_searched_from = 0;
    // The redraw comes after the reset, so the views repaint with the edited elements.
    main_window_redraw(mw_);
  }
  void show_kepler_age(const KeplerAgeView& v) override {
    Set_Entry1(top(), "Kepler age", v.text.c_str());
    // The entry text is set even when the field is not found. Only the colour steps need the
    // widget itself.
    if (GtkWidget* field = Find_Widget(top(), "Kepler age")) {
      // The base colour goes back to white when the text colour is the one that speaks.
      if (v.selector != 10) Set_Widgetcolor4(field, 8, 0xFFF);
      Set_Widgetcolor4(field, v.selector, v.rgb);
    }
  }
  void download_busy(bool busy) override { Sense_Button(top(), "Download", !busy); }

  void settings_changed() override { main_window_settings_changed(mw_); }
  std::string preference_file() override { return std::string(kPrefFileName); }
  bool output_enabled() override { return Get_Button(top(), "Disabled/Enabled") != 0; }
  void show_sat_uploaded(bool on) override { Show_Button(top(), "^Sat. uploaded", on); }
  void open_hw_prefs() override { gui::hw_prefs_window(run_, *this, top()); }
  // Hides or shows the whole row that holds "FIXED" by acting on its parent container. If either
  // widget is missing, nothing happens.
  void show_fixed_row(bool on) override {
    GtkWidget* fixed = Find_Widget(top(), "FIXED");
    GtkWidget* row = fixed ? gtk_widget_get_parent(fixed) : nullptr;
    if (row) on ? gtk_widget_show(row) : gtk_widget_hide(row);
  }
  void set_debug_open(bool open) override { main_window_set_debug_open(mw_, open); }
  void select_sat(SatId id) override { main_window_select(mw_, id); }

 private:
  GtkWidget* top() { return main_window_widget(mw_); }
  MainWindow& mw_;
  Run& run_;
};

// The destroy-notify of g_object_set_data_full: GLib calls it when the widget's data is dropped or
// replaced, and it deletes the port.
void drop_port(gpointer p) { delete static_cast<AppWindowPort*>(p); }

}  // namespace

// Null when the main window has no widget yet, or when wire_windows has not stored a port on it.
MainWindowPort* main_window_port(MainWindow& mw) {
  GtkWidget* main = main_window_widget(mw);
  return main ? static_cast<AppWindowPort*>(g_object_get_data(G_OBJECT(main), kPortKey)) : nullptr;
}

// The port is handed to the widget's object data, which deletes it through drop_port. Nothing else
// here deletes it.
void wire_windows(MainWindow& mw, Run& run) {
  GtkWidget* main = main_window_widget(mw);
  auto* port = new AppWindowPort(mw, run);
  g_object_set_data_full(G_OBJECT(main), kPortKey, port, drop_port);
  // The action lambdas run long after this call returns, so they copy this pointer instead of
  // capturing the `run` reference parameter.
  Run* r = &run;

  // `add` captures by reference but is only used during this call. The action lambda it builds
  // copies r, port, main and open, because it runs later.
  const auto add = [&](const char* item, GtkWidget* (*open)(Run&, MainWindowPort&, GtkWidget*)) {
    main_window_add_action(mw, item, [r, port, main, open] { open(*r, *port, main); });
  };
  add("File/Keplerfile...", gui::open_kepler_file_window);
  add("Edit/Select sat...", gui::select_sat_window);
  // The same opener is bound to a second action name, so two entries open one window.
  add("Select sat", gui::select_sat_window);
  add("Edit/Show Kepler...", gui::kepler_editor);
  add("Edit kepler", gui::kepler_editor);
  main_window_add_action(mw, "Download", [r, port, main] { gui::download_followed_elements(*r, *port, main); });
  add("Predict/Predict...", gui::open_predict_window);
  add("Edit/Preferences...", gui::prefs_dialog);
  add("Predict/Satellites...", gui::open_satellites_window);
  add("Predict/Sky...", gui::open_sky_window);
  add("Predict/Pass details...", gui::open_pass_details_window);
  // "Last sent:" counts with the tracking output's counter.
  main_window_add_action(mw, "Help/Debug...", [r, port, main] { gui::debug_window(*r, *port, main); });

  add("Predict/Radio...", gui::radio_window);

  // mw is captured by reference, so it must outlive the main window's callbacks. Turning Run off
  // does nothing. Turning it on clears "Simulate " on an open prediction window.
  main_window_on_run_changed(mw, [&mw](bool on) {
    if (!on) return;
    GtkWidget* wnd = Find_Window(main_window_widget(mw), kPredictTitle);
    if (wnd && Get_Button(wnd, "Simulate ")) Set_Button(wnd, "Simulate ", 0);
  });
}

}  // namespace tarvex::gui
