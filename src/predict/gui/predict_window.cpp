// The prediction window. Its own values (thresholds, simulation timer and accumulator,
// re-entrancy guards) live in one record hung on the window and freed with it; the
// start, range, prediction list and picked pass live in AppState, so they outlast the
// window. Every control is reached by its identifier.
#include "predict/gui/predict_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "orbit/angles.h"
#include "orbit/clock.h"
#include "orbit/timeconv.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "predict/calendar.h"
#include "predict/local_time.h"
#include "predict/pass_table.h"
#include "predict/predict_run.h"
#include "predict/track.h"
#include "qwid/qwid.h"
#include "rotor/remote_calc.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "Predict ";
constexpr const char* kStateKey = "predict_window_record";
constexpr const char* kPassesFile = "passes.txt";
constexpr int kColumns = 9;
constexpr int kIndexColumn = 8;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 20;

struct PredictWindowRecord {
  PredictWindowRecord(Run& r, MainWindowPort& p) : run(r), port(p) {}
  Run& run;
  MainWindowPort& port;
  GtkWidget* wnd = nullptr;
  float horizon = 0;         // rad, "^Horizon"
  float detect = 0;          // rad, "^Detect"
  guint timer = 0;           // simulation timer, 0 = none
  double accumulator = 0;    // simulated seconds not yet added to the time
  int tick_counter = 0;
  bool predicting = false;   // "Predict" runs (events are pumped meanwhile)
  bool syncing = false;      // the start spins are being set from the stored start
  bool starting_sim = false; // "Simulate " is switching "Run" off
  std::vector<int> min_widths;  // pixels, the list's columns as built
};

PredictWindowRecord* record_of(gpointer widget) {
  GtkWidget* wnd = Find_Parent_Window(widget);
  return wnd ? static_cast<PredictWindowRecord*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}



// The inverse of local_time: the whole hours and the minutes of the fraction are taken
// off again, so a start edited in local time lands on the UTC moment it shows.
TimeRec utc_of_local(TimeRec local, float offset_hours) {
  const int whole = tarvex::trunc_to_int32(offset_hours);
  local.hour -= whole;
  local.min -= tarvex::trunc_to_int32(60.0f * (offset_hours - static_cast<float>(whole)));
  tarvex::tm_to_unix(local);
  return local;
}

// ---- the sink of a prediction run: the GUI layer's progress window with Cancel -------

class PredictProgressSink : public tarvex::UiSink {
 public:
  PredictProgressSink(tarvex::UiSink& outer, GtkWidget* wnd) : outer_(outer), wnd_(wnd) {}
  ~PredictProgressSink() override { progress_close(); }

  void message_box(std::string_view title, std::string_view text) override { outer_.message_box(title, text); }
  void console(std::string_view text) override { outer_.console(text); }
  void diag(std::string_view text) override { outer_.diag(text); }

  void progress_open(std::string_view title, bool) override {
    progress_close();
    bar_ = Create_Progress(wnd_, std::string(title).c_str(), TRUE);
  }
  bool progress_update(double fraction) override {
    if (!bar_) return false;
    const int pos = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0);
    return Update_Progress(bar_, pos, 1000);
  }
  void progress_close() override {
    if (bar_) Close_Progress(bar_);
    bar_ = nullptr;
  }

 private:
  tarvex::UiSink& outer_;
  GtkWidget* wnd_;
  GtkWidget* bar_ = nullptr;
};

// ---- showing the state ---------------------------------------------------------------

// "%10s" of the followed satellite's name, or "more than 1" when more than one
// satellite is selected or shown (all of them are predicted).
std::string satellite_text(const AppState& app) {
  int chosen = 0;
  for (const Satellite& s : app.sats)
    if (s.sel || s.vis) ++chosen;
  if (chosen > 1) return "more than 1";
  const Satellite* f = tarvex::sat_by_id(app.sats, app.followed);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10s", f ? f->name.c_str() : "");
  return buf;
}

void show_satellite_entry(PredictWindowRecord& r) {
  Set_Entry(r.wnd, "Satellite", "%s", satellite_text(r.run.app()).c_str());
}

void show_start(PredictWindowRecord& r) {
  const TimeRec l = tarvex::local_time(r.run.app().predict_start,
                                      tarvex::utc_offset_at(r.run.settings(), unix_seconds(r.run.app().predict_start)));
  GtkWidget* box = Find_Widget(r.wnd, "Start prediction");
  r.syncing = true;
  Set_Adjust(box, "/^year", "%d", l.year + 1900);
  Set_Adjust(box, "/^month", "%d", l.mon + 1);
  Set_Adjust(box, "/^day", "%d", l.mday);
  Set_Adjust(box, "/^hour", "%d", l.hour);
  r.syncing = false;
}

void fill_list(PredictWindowRecord& r) {
  GtkWidget* list = Find_Widget(r.wnd, "Updown");
  if (!list) return;
  const AppState& app = r.run.app();
  const std::vector<tarvex::PassRow> rows =
      tarvex::prediction_rows(app.predictions, app.sats,
                              tarvex::utc_offset_at(r.run.settings(), unix_seconds(app.predictions_start)),
                              r.run.settings().freq_high);
  GtkCList* cl = GTK_CLIST(list);
  gtk_clist_freeze(cl);
  gtk_clist_clear(cl);
  // The times are local: the first time column names the zone they are in.
  const std::string zone = tarvex::zone_label_at(r.run.settings(), unix_seconds(app.predictions_start));
  gtk_clist_set_column_title(cl, 1, ("Uptime (" + zone + ")").c_str());
  // The widths in characters are a minimum: a proportional font needs more for the
  // times, and a time cut short would misread. Separator rows are left to be clipped.
  std::vector<int> widths = r.min_widths;
  PangoLayout* layout = gtk_widget_create_pango_layout(list, nullptr);
  for (const tarvex::PassRow& row : rows) {
    gchar* texts[kColumns];
    for (int c = 0; c < kColumns; ++c) texts[c] = const_cast<gchar*>(row[c].c_str());
    gtk_clist_append(cl, texts);
    if (row[kIndexColumn] == "0") continue;
    for (int c = 0; c < kIndexColumn; ++c) {
      int w = 0, h = 0;
      pango_layout_set_text(layout, row[c].c_str(), -1);
      pango_layout_get_pixel_size(layout, &w, &h);
      widths[c] = std::max(widths[c], w);
    }
  }
  g_object_unref(layout);
  for (int c = 0; c < kIndexColumn; ++c) gtk_clist_set_column_width(cl, c, widths[c]);
  gtk_clist_thaw(cl);
}

// ---- simulation ------------------------------------------------------------------------

gboolean simulation_tick(gpointer data) {
  auto* r = static_cast<PredictWindowRecord*>(data);
  AppState& app = r->run.app();
  r->accumulator += r->run.rep_time();
  std::int64_t t = unix_seconds(app.now);
  if (r->accumulator >= 1.0) {
    const double whole = std::floor(r->accumulator);
    t += static_cast<std::int64_t>(whole);
    r->accumulator -= whole;
  }
  // The time is kept in UTC: the main window's time fields take it from there, so a
  // fractional hour offset does not pull it back on every tick.
  const int msec = tarvex::trunc_to_int32(r->accumulator * 1000.0);
  app.now = tarvex::unix_to_tm(t);
  app.now.msec = msec;
  const int every = r->run.settings().calc_remote ? 5 : 1;
  r->tick_counter = (r->tick_counter + 1) % every;
  if (r->tick_counter == 0) r->port.set_time(t, msec);
  return TRUE;
}

void stop_simulation(PredictWindowRecord& r) {
  if (r.timer) g_source_remove(r.timer);
  r.timer = 0;
  r.run.app().simulating = false;
}

void start_simulation(PredictWindowRecord& r) {
  if (r.timer) return;
  const int speed = std::clamp(tarvex::trunc_to_int32(Get_Adjust(r.wnd, "^Speed")), kMinSpeed, kMaxSpeed);
  const int period = tarvex::trunc_to_int32(r.run.rep_time() * 1000.0 / speed);
  r.accumulator = 0;
  r.tick_counter = 0;
  r.timer = g_timeout_add(static_cast<guint>(std::max(1, period)), simulation_tick, &r);
  r.run.app().simulating = true;
}

void on_simulate(GtkWidget* button, gpointer) {
  PredictWindowRecord* r = record_of(button);
  if (!r || r->starting_sim) return;
  const bool on = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button));
  if (!on) {
    stop_simulation(*r);
    return;
  }
  // The main window's "Run" handler switches a running simulation off; this is the
  // start of one, so the toggle stays on whatever that handler did.
  r->starting_sim = true;
  if (r->port.run_on()) r->port.set_run(false);
  r->starting_sim = false;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
  start_simulation(*r);
}

// ---- buttons -------------------------------------------------------------------------

// Writes `text` to `path` in the working directory through the atomic replacement.
bool save_text(const std::string& path, const std::string& text) { return tarvex::replace_file(path, text) == 0; }

// Runs `write` on a memory stream and returns what it wrote; false when the stream failed.
template <class Write>
bool build_text(std::string& out, Write write) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buf, &size);
  if (!mem) return false;
  const bool ok = write(mem);
  const bool clean = std::ferror(mem) == 0;
  std::fclose(mem);
  out.assign(buf ? buf : "", size);
  std::free(buf);
  return ok && clean;
}

void do_predict(PredictWindowRecord& r) {
  if (r.predicting) return;
  AppState& app = r.run.app();
  show_satellite_entry(r);
  // The search runs on copies: events are handled while the progress window is up, and
  // an element reload then must not pull the satellites from under it; nor may the
  // passes it leaves in each record disturb the tracking of the live ones.
  tarvex::SatList work;
  for (const Satellite& s : app.sats)
    if (s.kind != tarvex::SAT_GEO && (s.sel || s.vis)) work.push_back(s);
  tarvex::PredictParams params = tarvex::predict_params(r.run.settings());
  params.horizon = r.horizon;
  params.detect = r.detect;
  params.threads = std::max(1, r.port.search_threads());
  r.predicting = true;
  Sense_Button(r.wnd, "Close", 0);
  Sense_Button(r.wnd, "Predict", 0);
  // Copies too: the start spins stay live while the search threads read the start.
  const TimeRec start = app.predict_start;
  const TimeRec range = app.predict_range;
  tarvex::PassList passes;
  {
    PredictProgressSink progress(r.port.sink(), r.wnd);
    passes = tarvex::predict_all(work, true, start, range, params, progress);
  }
  Sense_Button(r.wnd, "Close", 1);
  Sense_Button(r.wnd, "Predict", 1);
  r.predicting = false;
  app.predictions = std::move(passes);
  app.predictions_start = start;
  app.picked_pass.reset();
  fill_list(r);
}

void save_track_selected(PredictWindowRecord& r) {
  AppState& app = r.run.app();
  if (!app.picked_pass) return;
  const PassInfo pass = *app.picked_pass;
  const Satellite* sat = tarvex::sat_by_id(app.sats, pass.sat);
  if (!sat) return;  // gone with an element reload
  const std::string name = predict_track_file_name(sat->name);
  std::string text;
  int samples = -1;
  const bool built = build_text(text, [&](std::FILE* f) {
    samples = tarvex::write_track(f, *sat, pass.aos_tm, pass.los_tm, r.run.settings(), tarvex::track_inputs(app),
                                  nullptr, r.port.sink());
    return true;
  });
  if (samples < 0) return;  // a length the track refuses has been reported
  if (!built || !save_text(name, text)) {
    r.port.sink().message_box("Error", "Can't create '" + name + "'.");
    return;
  }
  r.port.sink().message_box("Info", "Saved track of selected in " + name);
}

void save_as_txt(PredictWindowRecord& r) {
  const AppState& app = r.run.app();
  std::string text;
  const bool built = build_text(text, [&](std::FILE* f) {
    tarvex::write_pass_table(f, app.predictions, app.sats, tarvex::local_zone(r.run.settings()));
    return true;
  });
  if (!built || !save_text(kPassesFile, text)) {
    r.port.sink().message_box("Error", std::string("Can't create '") + kPassesFile + "'.");
    return;
  }
  r.port.sink().message_box("Info", std::string("Saved passes of selected in '") + kPassesFile + "'");
}

void save_as_ps(PredictWindowRecord& r) {
  AppState& app = r.run.app();
  const Satellite* f = tarvex::followed_sat(app);
  if (!f) return;
  tarvex::CalendarParams cp;
  cp.sat = f->id;
  cp.sat_name = f->name;
  // The months are counted from the start the list was searched from, whatever the
  // start spins show now.
  cp.start = app.predictions_start;
  cp.utc_offset = tarvex::utc_offset_at(r.run.settings(), unix_seconds(app.predictions_start));
  cp.observer = r.run.settings().observer;
  tarvex::save_calendar("", app.predictions, cp, r.port.sink());
}

void reset_daynr(PredictWindowRecord& r) {
  const float off = tarvex::utc_offset_at(r.run.settings(), unix_seconds(r.run.app().predict_start));
  TimeRec l = tarvex::local_time(r.run.app().predict_start, off);
  l.mday = 1;
  l.hour = 0;
  l.min = 0;
  l.sec = 0;
  r.run.app().predict_start = utc_of_local(l, off);
  show_start(r);
}

// The full hour (in local display time) of the time the main window shows: passes are
// looked for where the operator is looking, not at the present.
TimeRec shown_hour(const tarvex::Run& run) {
  const float off = tarvex::utc_offset_at(run.settings(), unix_seconds(run.app().now));
  TimeRec l = tarvex::local_time(run.app().now, off);
  l.min = 0;
  l.sec = 0;
  l.msec = 0;
  return utc_of_local(l, off);
}

void set_daynr(PredictWindowRecord& r) {
  r.run.app().predict_start = shown_hour(r.run);
  show_start(r);
}

void set_time(PredictWindowRecord& r) {
  const AppState& app = r.run.app();
  const TimeRec base = app.picked_pass ? app.picked_pass->aos_tm : r.port.clock_now();
  const std::int64_t t = unix_seconds(base) - 2;
  r.port.set_time(t, 0);
  if (r.run.settings().calc_remote) r.port.send_remote_time(unix_to_tm(t));
}

void on_button(GtkWidget* button, gpointer data) {
  PredictWindowRecord* r = record_of(button);
  const char* id = static_cast<const char*>(data);
  if (!r || !id) return;
  if (!std::strcmp(id, "Predict")) {
    do_predict(*r);
  } else if (!std::strcmp(id, "Save track selected")) {
    save_track_selected(*r);
  } else if (!std::strcmp(id, "Reset daynr")) {
    reset_daynr(*r);
  } else if (!std::strcmp(id, "Set daynr")) {
    set_daynr(*r);
  } else if (!std::strcmp(id, "Save as ps")) {
    save_as_ps(*r);
  } else if (!std::strcmp(id, "Save as txt")) {
    save_as_txt(*r);
  } else if (!std::strcmp(id, "Set time")) {
    set_time(*r);
  } else if (!std::strcmp(id, "Close")) {
    if (!r->predicting) gtk_widget_destroy(r->wnd);
  }
}

// ---- spins -----------------------------------------------------------------------------

int spin_value(GtkAdjustment* adj) { return static_cast<int>(std::lround(gtk_adjustment_get_value(adj))); }

void on_start_spin(GtkAdjustment* adj, gpointer data) {
  PredictWindowRecord* r = record_of(adj);
  const char* id = static_cast<const char*>(data);
  if (!r || !id || r->syncing) return;
  const float off = tarvex::utc_offset_at(r->run.settings(), unix_seconds(r->run.app().predict_start));
  TimeRec l = tarvex::local_time(r->run.app().predict_start, off);
  const int v = spin_value(adj);
  if (!std::strcmp(id, "^year")) l.year = v - 1900;
  else if (!std::strcmp(id, "^month")) l.mon = v - 1;
  else if (!std::strcmp(id, "^day")) l.mday = v;
  else if (!std::strcmp(id, "^hour")) l.hour = v;
  r->run.app().predict_start = utc_of_local(l, off);
  // A day beyond the month's end moves into the next month: show where it landed.
  show_start(*r);
}

void on_range_spin(GtkAdjustment* adj, gpointer data) {
  PredictWindowRecord* r = record_of(adj);
  const char* id = static_cast<const char*>(data);
  if (!r || !id) return;
  if (!std::strcmp(id, "^month")) r->run.app().predict_range.mon = spin_value(adj);
  else if (!std::strcmp(id, "^day")) r->run.app().predict_range.mday = spin_value(adj);
}

void on_elevation_spin(GtkAdjustment* adj, gpointer data) {
  PredictWindowRecord* r = record_of(adj);
  const char* id = static_cast<const char*>(data);
  if (!r || !id) return;
  const float v = tarvex::predict_window_angle(gtk_adjustment_get_value(adj));
  if (!std::strcmp(id, "^Horizon")) r->horizon = v;
  else if (!std::strcmp(id, "^Detect")) r->detect = v;
}

// ---- the list --------------------------------------------------------------------------

void on_row_picked(GtkWidget* list, gint row, gint, GdkEventButton*, gpointer) {
  PredictWindowRecord* r = record_of(list);
  if (!r) return;
  gchar* text = nullptr;
  if (!gtk_clist_get_text(GTK_CLIST(list), row, kIndexColumn, &text) || !text) return;
  const long index = tarvex::parse_long(text).value_or(0);
  AppState& app = r->run.app();
  if (index <= 0 || index > static_cast<long>(app.predictions.size())) {
    r->port.clear_pass();
    return;
  }
  pick_pass(r->run, r->port, *std::next(app.predictions.begin(), index - 1));
}

// ---- window life -----------------------------------------------------------------------

gboolean on_delete(GtkWidget* wnd, GdkEvent*, gpointer) {
  PredictWindowRecord* r = record_of(wnd);
  return r && r->predicting;  // closed once the prediction has ended
}

void on_destroy(GtkWidget* wnd, gpointer) {
  if (PredictWindowRecord* r = record_of(wnd)) stop_simulation(*r);
  destroy_window(wnd);
  g_object_set_data(G_OBJECT(wnd), kStateKey, nullptr);  // frees the record
}

void free_record(gpointer p) { delete static_cast<PredictWindowRecord*>(p); }

GtkWidget* build_content(PredictWindowRecord& r) {
  const Settings& s = r.run.settings();
  const AppState& app = r.run.app();
  const TimeRec l = tarvex::local_time(app.predict_start, tarvex::utc_offset_at(s, unix_seconds(app.predict_start)));
  const int horizon_deg = static_cast<int>(std::lround(tarvex::rad_to_deg(s.elev_horizon)));
  const int detect_deg = static_cast<int>(std::lround(tarvex::rad_to_deg(s.elev_detect)));

  GtkWidget* sat = Create_Entry("Satellite", nullptr, "%10s", satellite_text(app).c_str());
  GtkWidget* start = Pack("Start prediction", 'h',                                          //
                          Create_Spin("^year", on_start_spin, "%4d%d%d", l.year + 1900, 1980, 2080), 1,
                          Create_Spin("^month", on_start_spin, "%2d%d%d", l.mon + 1, 1, 12), 1,
                          Create_Spin("^day", on_start_spin, "%2d%d%d", l.mday, 1, 31), 1,
                          Create_Spin("^hour", on_start_spin, "%2d%d%d", l.hour, 0, 23), 1, NULL);
  GtkWidget* range = Pack("Prediction range", 'h',  //
                          Create_Spin("^month", on_range_spin, "%3d%d%d", app.predict_range.mon, -12, 12), 1,
                          Create_Spin("^day", on_range_spin, "%3d%d%d", app.predict_range.mday, -31, 31), 1, NULL);
  GtkWidget* elevation = Pack("Elevation", 'h',  //
                              Create_Spin("^Horizon", on_elevation_spin, "%2d%d%d", horizon_deg, 0, 50), 1,
                              Create_Spin("^Detect", on_elevation_spin, "%2d%d%d", detect_deg, -1, 80), 1, NULL);
  GtkWidget* actions = Pack(nullptr, 'h', Create_Button("Predict", on_button), 1,
                            Create_Button("Save track selected", on_button), 1, NULL);
  GtkWidget* overview = Pack("Generate Prediction overview", 'H',  //
                             Create_Button("Reset daynr", on_button), 1, Create_Button("Set daynr", on_button), 1,
                             Create_Button("Save as ps", on_button), 1, Create_Button("Save as txt", on_button), 1,
                             NULL);
  GtkWidget* simulate = Pack("Simulate", 'h',  //
                             Create_Toggle("Simulate ", on_simulate, FALSE), 1, Create_Button("Set time", on_button), 1,
                             Create_Spin("^Speed", nullptr, "%2d%d%d", 1, kMinSpeed, kMaxSpeed), 1, NULL);
  GtkWidget* left = Pack(nullptr, 'v', sat, 1, start, 1, Pack(nullptr, 'h', range, 1, elevation, 1, NULL), 1,
                         actions, 1, overview, 1, simulate, 1, NULL);

  GtkWidget* list = Create_Clist("Updown", on_row_picked, nullptr, nullptr, kColumns,  //
                                 "Sat", 12, "Uptime", 14, "Downtime", 14, "Maxtime", 14, "Max elev", 8, "pos", 3,
                                 "dir", 5, s.freq_high ? "Freq H" : "Freq L", 8, "nr", 3);
  gtk_clist_set_column_visibility(GTK_CLIST(list), kIndexColumn, FALSE);
  for (int c = 0; c < kIndexColumn; ++c) r.min_widths.push_back(GTK_CLIST(list)->column[c].width);
  gtk_clist_set_selection_mode(GTK_CLIST(list), GTK_SELECTION_SINGLE);

  return Pack(nullptr, 'v', Pack(nullptr, 'h', left, 1, list, -1, NULL), -1, Create_Button("Close", on_button), 1,
              NULL);
}

}  // namespace

std::string predict_track_file_name(std::string_view sat_name) {
  return tarvex::file_name_part(sat_name) + "_track.txt";
}

void pick_pass(Run& run, MainWindowPort& port, const PassInfo& pass) {
  AppState& app = run.app();
  app.picked_pass = pass;
  const bool was_running = port.run_on();
  if (was_running) port.set_run(false);
  port.show_pass(pass);
  // Said where the person looks: the rotor and the rig now hold still until "Run" is
  // pressed again.
  if (was_running)
    port.sink().message_line("\"Run\" is off to show this pass: rotor and rig hold still until \"Run\" is on again.\n",
                             false);
  if (Satellite* sat = tarvex::sat_by_id(app.sats, pass.sat)) sat->sel_pass_maxelev = pass.max_elev;
  // The main window shows the pass (its text and polar track) when told of it; following
  // the satellite searches no pass of its own.
  port.follow(pass.sat);
  port.track_changed();
}

GtkWidget* open_predict_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (!followed_sat(run.app())) {
    port.sink().message_box("Error", "No satellite selected.");
    return nullptr;
  }
  GtkWidget* wnd = Create_Window(parent, 1000, 240, kTitle, on_destroy);
  if (!wnd) return nullptr;
  auto* r = new PredictWindowRecord(run, port);
  r->wnd = wnd;
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, r, free_record);
  r->horizon = run.settings().elev_horizon;
  r->detect = run.settings().elev_detect;
  run.app().predict_start = shown_hour(run);
  g_signal_connect(wnd, "delete-event", G_CALLBACK(on_delete), nullptr);
  // The window and its clock go with the main window (the connection ends with either).
  if (parent) g_signal_connect_object(parent, "destroy", G_CALLBACK(gtk_widget_destroy), wnd, G_CONNECT_SWAPPED);
  gtk_container_add(GTK_CONTAINER(wnd), build_content(*r));
  show_satellite_entry(*r);
  fill_list(*r);
  gtk_widget_show(wnd);
  return wnd;
}

}  // namespace tarvex::gui
