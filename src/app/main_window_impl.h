// Inside of the main window, shared by its source files (not for other windows: they
// use main_window.h).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "map/gui/map_window.h"
#include "predict/local_time.h"
#include "station/run.h"
#include "station/tracking.h"

namespace tarvex::gui {

// The GTK side of the run's UiSink: message windows, the message area "Textje", the
// progress window, and what the controller tells in the entries that show it, in
// whichever open window has them.
class MainWindowSink : public UiSink {
 public:
  explicit MainWindowSink(MainWindow& mw) : mw_(mw) {}
  void message_box(std::string_view title, std::string_view text) override;
  void message_line(std::string_view line, bool clear) override;
  void console(std::string_view text) override;
  void diag(std::string_view text) override;
  void progress_open(std::string_view title, bool cancel_button) override;
  bool progress_update(double fraction) override;
  void progress_close() override;
  void pump_events() override;
  void last_sent(std::string_view text) override;
  void controller_response(std::string_view text) override;
  void sat_uploaded(std::string_view name) override;
  void calibration_state(RotorAxis axis, std::string_view text) override;
  void pulse_count(RotorAxis axis, std::string_view text) override;
  void controller_value(ControllerValue which, std::string_view text) override;
  void connection_label(std::string_view text, LabelColor background) override;
  void connection_enable(bool on) override;
  void rotor_readback(double azim_deg, double elev_deg, bool stale) override;
  void link_event(std::string_view line) override;

 private:
  // Sets the entry `id` of the main window or, when it has none, of the first window
  // of its list that has one.
  void set_entry(const char* id, std::string_view text);

  MainWindow& mw_;
  GtkWidget* progress_ = nullptr;
};

// What the cycle shows between its steps.
class MainWindowView : public CycleView {
 public:
  explicit MainWindowView(MainWindow& mw) : mw_(mw) {}
  void show_satellite(const Satellite& sat, const LookAngles& pointing) override;
  void show_controller_position(float lat_deg, float lon_deg) override;
  void update_done() override;

 private:
  MainWindow& mw_;
};

// The pass picked in the prediction window, as drawn on the map.
struct PickedPassMarks {
  SatId sat = kNoSat;
  GeoPos aos, los, max;          // radians
  std::vector<GeoPos> track;     // sub-points from AOS to LOS
};

struct MainWindow {
  explicit MainWindow(Run& r)
      : run(r),
        app(r.app()),
        s(r.settings()),
        sink(*this),
        view(*this),
        cycle(r.cycle),
        link(r.link),
        port_search(r.port_search),
        clock(r.clock) {}

  Run& run;
  AppState& app;
  Settings& s;
  MainWindowOptions options;
  MainWindowSink sink;
  MainWindowView view;
  GtkWidget* window = nullptr;

  gui::MapCanvas map;
  // The run's own.
  TrackingCycle& cycle;
  LineLink& link;
  PortSearch& port_search;
  UtcClock& clock;

  // Tracking cycle
  guint timer = 0;
  guint tick_idle = 0;
  guint upkeep_timer = 0;     // the link's upkeep while "Disabled/Enabled" is on
  int upkeep_updates = 0;     // stats.updates at the upkeep's last look
  int last_tick_ms = 0;       // milliseconds within the minute of the last tick
  bool handler_guard = false; // the time-field handler runs
  bool time_being_set = false;
  bool in_update = false;
  // A time change came while the map was being rendered: its update runs once the
  // rendering is done (an idle callback), so that nothing shows an older time's state.
  bool update_skipped = false;
  guint skipped_idle = 0;
  // The followed satellite's elevation as the last update showed it, for "Auto sel".
  float shown_elev_deg = 0;
  bool have_shown_elev = false;
  std::int32_t shown_kepler_age = -3;
  GtkWidget* time_frame = nullptr;     // the frame round the time fields: it names the zone  // the age "Kepler age" shows; -3: not yet shown
  std::vector<std::function<void(bool)>> run_listeners;

  // Buttons
  bool setting_toggle = false;  // a toggle is being set by the program: no handler
  // "Sel" is switched on for a pass picked elsewhere: whoever picked it shows it, so
  // the handler searches no pass of its own.
  bool sel_for_picked_pass = false;
  bool button1_latch = false;
  std::map<std::string, std::function<void()>, std::less<>> actions;

  std::optional<GeoPos> controller_pos;  // the controller's reported point, this update
  // Where a rotctld daemon last said the rotator points: the rotor page and the dials
  // show it instead of the position computed for it.
  struct Readback {
    double azim = 0, elev = 0;  // degrees
    bool stale = false;
  };
  std::optional<Readback> readback;
  std::optional<PickedPassMarks> picked;

  MainWindowStats stats;
};

// main_window.cpp
void run_update(MainWindow& mw);
// Switches on the "Sel" of the followed satellite's row (running the row's handler).
void show_followed_row(MainWindow& mw);
void set_toggle_quietly(MainWindow& mw, const char* id, bool on);

// main_cycle.cpp: the "Run" timer, the tick, the time fields.
void start_stop_run(MainWindow& mw, bool on);
void time_field_changed(GtkAdjustment* adj, char* id);
void set_time_fields(MainWindow& mw, const TimeRec& utc);
TimeRec to_local(const TimeRec& utc, float offset_hours);
TimeRec from_local(const TimeRec& local, float offset_hours);

// rotor_surroundings.cpp: dials "as"/"el", polar plot "kp", the status-entry handler.
GtkWidget* build_surroundings(MainWindow& mw);
GtkWidget* build_rotor_page();
void status_entry_changed(GtkWidget* entry, char* id);
void draw_surroundings(MainWindow& mw, std::string_view changed);

// sat_rows.cpp: the rows of "!Satselect" and "Kepler age".
void build_sat_rows(GtkWidget* wnd, const char* panel, AppState& app, const Settings& s);
void remove_sat_rows(GtkWidget* wnd, const char* panel, const AppState& app);
void sat_row_toggled(GtkWidget* button, char* id);
void show_kepler_age(GtkWidget* wnd, std::int32_t days, std::int32_t max_age);
// "Kepler age" for the followed satellite at the shown time, when it changed (or always
// with `force`).
void show_followed_kepler_age(MainWindow& mw, bool force);

}  // namespace tarvex::gui
