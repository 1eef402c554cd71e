// The Sky window. Its state (the axis, the passes found, the search thread and what it
// shares with the window) lives in one record hung on the window. The search works on
// copies of the satellites, so the thread touches nothing the main loop uses; the
// window hears its progress and result through atomics polled by a timer.
#include "views/gui/sky_window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "orbit/timeconv.h"
#include "predict/local_time.h"
#include "predict/predict_run.h"
#include "qwid/qwid.h"
#include "views/gui/pass_details_window.h"
#include "views/sky_chart.h"

namespace tarvex::gui {
namespace {

// Key under which the window carries its SkyRecord. record_of finds the record through it from any
// widget in the window, and g_object_set_data_full ties the record's lifetime to the window.
constexpr const char* kStateKey = "sky_window_record";
// Every 100 ms the timer shows the search's progress, collects a finished result, or checks
// whether the axis or the shown satellites changed.
constexpr guint kPollMs = 100;

// Progress and cancel between the search thread and the window.
class ThreadProgress : public UiSink {
 public:
  // Holds references only. Both atomics live in the SkyRecord, and on_destroy joins the thread
  // through stop_search before the record is freed.
  ThreadProgress(std::atomic<double>& fraction, std::atomic<bool>& cancel) : fraction_(fraction), cancel_(cancel) {}
  // Runs on the search thread. The fraction goes where poll reads it, and the return value is the
  // cancel flag, so true asks the search to stop.
  bool progress_update(double f) override {
    fraction_.store(f);
    return cancel_.load();
  }

 private:
  std::atomic<double>& fraction_;
  std::atomic<bool>& cancel_;
};

// The shown fields are used only on the main loop. Of the search fields, the thread writes
// fraction, found, found_cancelled and done, and reads cancel. The rest are set by start_search
// before the thread exists.
struct SkyRecord {
  SkyRecord(Run& r, MainWindowPort& p) : run(r), port(p) {}
  Run& run;
  MainWindowPort& port;
  GtkWidget* wnd = nullptr;
  GtkWidget* parent = nullptr;  // the main window; this window goes with it
  GtkWidget* canvas = nullptr;
  guint timer = 0;
  // Length of the axis in hours; on_hours keeps it within kSkyHoursMin to kSkyHoursMax.
  int hours = kSkyHoursDefault;

  // What is shown.
  std::vector<SkyRowName> rows;
  SkyLayout layout;
  PassList passes;
  std::vector<SkyBox> boxes;
  RGBI picture;
  std::string searched_key;  // axis start, hours and satellites the passes are for

  // The search in progress.
  std::thread search;
  // True from start_search until take_result or stop_search has joined the thread. Only the main
  // loop reads or writes it.
  bool searching = false;
  // Key of the search running or last started. poll also compares against it, so a search for the
  // same axis and rows is neither restarted while it runs nor retried after a cancel.
  std::string search_key;
  std::vector<SkyRowName> search_rows;
  SkyLayout search_layout;
  std::atomic<double> fraction{0};
  std::atomic<bool> cancel{false};
  // The thread's last store. Only after poll reads true are found and found_cancelled taken.
  std::atomic<bool> done{false};
  PassList found;           // written by the thread before `done`
  bool found_cancelled = false;
};

// Climbs from a widget or adjustment to its top-level window. Returns null when there is no window
// or when on_destroy has already removed the record.
SkyRecord* record_of(gpointer widget) {
  GtkWidget* wnd = Find_Parent_Window(widget);
  return wnd ? static_cast<SkyRecord*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

// The axis and its red line follow the application's shown time, not the wall clock.
TimeRec shown_time(const SkyRecord& r) { return r.run.app().now; }

// Satellites that are visible or selected and of kind SAT_NORMAL, in the order of app.sats.
std::vector<SkyRowName> shown_rows(const AppState& app) {
  std::vector<SkyRowName> rows;
  for (const Satellite& sat : app.sats)
    if ((sat.vis || sat.sel) && sat.kind == SAT_NORMAL) rows.push_back({sat.id, sat.name});
  return rows;
}

// An axis of 1000 to 87400 with satellite 5 (valid elements) and satellite 9 (invalid) gives
// "1000/87400,5+,9-". A change in the axis ends, the rows or their order, or the validity of
// elements gives a new key.
std::string key_of(const SkyLayout& l, const std::vector<SkyRowName>& rows, const AppState& app) {
  std::string k = std::to_string(l.start_unix) + "/" + std::to_string(l.end_unix);
  for (const SkyRowName& row : rows) {
    const Satellite* s = sat_by_id(app.sats, row.sat);
    k += "," + std::to_string(row.sat) + (s && s->kepler.valid ? "+" : "-");
  }
  return k;
}

// Does nothing when the window has no "Status" label.
void set_status(SkyRecord& r, const std::string& text) {
  if (GtkWidget* l = Find_Widget(r.wnd, "Status")) gtk_label_set_text(GTK_LABEL(l), text.c_str());
}

// Rebuilds the layout for the current time and hours, but draws r.passes against r.rows, the rows
// those passes were searched for. The canvas is sized to the picture so the scrolled window can
// scroll it.
void redraw(SkyRecord& r) {
  r.layout = sky_layout(r.rows, shown_time(r), r.hours, utc_offset_at(r.run.settings(), unix_seconds(shown_time(r))));
  r.boxes = sky_boxes(r.layout, r.rows, r.passes);
  draw_sky(r.picture, r.layout, r.rows, r.boxes);
  if (r.canvas) {
    gtk_widget_set_size_request(r.canvas, r.picture.width, r.picture.height);
    gtk_widget_queue_draw(r.canvas);
  }
}

// Blocks the main loop until sky_passes notices the flag through progress_update. Does nothing
// when no search runs, so repeated calls are harmless.
void stop_search(SkyRecord& r) {
  if (!r.searching) return;
  r.cancel.store(true);
  r.search.join();
  r.searching = false;
}

// The earlier thread must be joined first, because assigning to a still joinable std::thread calls
// std::terminate.
void start_search(SkyRecord& r) {
  stop_search(r);
  const AppState& app = r.run.app();
  r.search_rows = shown_rows(app);
  r.search_layout = sky_layout(r.search_rows, shown_time(r), r.hours, utc_offset_at(r.run.settings(), unix_seconds(shown_time(r))));
  r.search_key = key_of(r.search_layout, r.search_rows, app);
  // The thread gets copies of the satellites, the layout and the parameters. It shares only the
  // atomics and result fields reached through rp.
  SatList work;
  for (const SkyRowName& row : r.search_rows)
    if (const Satellite* s = sat_by_id(app.sats, row.sat)) work.push_back(*s);
  const PredictParams params = predict_params(r.run.settings());
  // Reset before the thread starts, so a done or cancel left from the last search cannot end this
  // one.
  r.fraction.store(0);
  r.cancel.store(false);
  r.done.store(false);
  r.searching = true;
  if (GtkWidget* c = Find_Widget(r.wnd, "Cancel")) gtk_widget_set_sensitive(c, TRUE);
  set_status(r, "Searching passes...");
  SkyRecord* rp = &r;
  r.search = std::thread([rp, work = std::move(work), layout = r.search_layout, params]() mutable {
    ThreadProgress progress(rp->fraction, rp->cancel);
    bool cancelled = false;
    PassList passes = sky_passes(work, layout, params, progress, &cancelled);
    rp->found = std::move(passes);
    rp->found_cancelled = cancelled;
    rp->done.store(true);
  });
}

// poll calls this only after done is true, so the join returns at once. The result is moved into
// passes and found is left empty. rows become the searched rows so the boxes line up with them.
void take_result(SkyRecord& r) {
  r.search.join();
  r.searching = false;
  r.rows = r.search_rows;
  r.passes = std::move(r.found);
  r.found = PassList{};
  r.searched_key = r.search_key;
  if (GtkWidget* c = Find_Widget(r.wnd, "Cancel")) gtk_widget_set_sensitive(c, FALSE);
  if (GtkWidget* bar = Find_Widget(r.wnd, "Progress")) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), 1.0);
  char b[160];
  if (r.found_cancelled)
    std::snprintf(b, sizeof b, "Cancelled: %zu passes found so far (\"Search\" looks again)", r.passes.size());
  else
    std::snprintf(b, sizeof b, "%zu passes of %zu satellites in %d hours", r.passes.size(), r.rows.size(), r.hours);
  set_status(r, b);
  redraw(r);
}

// While a search runs, only its progress and completion are handled. Otherwise the layout is
// recomputed for now and its key compared. Returning TRUE keeps the timer.
gboolean poll(gpointer data) {
  auto* r = static_cast<SkyRecord*>(data);
  if (r->searching) {
    if (GtkWidget* bar = Find_Widget(r->wnd, "Progress"))
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), std::clamp(r->fraction.load(), 0.0, 1.0));
    if (r->done.load()) take_result(*r);
    return TRUE;
  }
  const AppState& app = r->run.app();
  const std::vector<SkyRowName> rows = shown_rows(app);
  const SkyLayout l = sky_layout(rows, shown_time(*r), r->hours, utc_offset_at(r->run.settings(), unix_seconds(shown_time(*r))));
  // A cancelled search is not repeated by itself: "Search" asks for it.
  const std::string key = key_of(l, rows, app);
  if (key != r->searched_key && key != r->search_key) {
    start_search(*r);
  } else if (l.now_unix != r->layout.now_unix) {
    redraw(*r);
  }
  return TRUE;
}

// ---- events ----------------------------------------------------------------------------

gboolean on_expose(GtkWidget* w, GdkEventExpose*, gpointer) {
  // Draws the picture unscaled at the origin as packed RGB with a stride of width*3. Before the
  // first picture exists, nothing is drawn.
  SkyRecord* r = record_of(w);
  if (!r || r->picture.width <= 0) return FALSE;
  gdk_draw_rgb_image(w->window, w->style->fg_gc[GTK_STATE_NORMAL], 0, 0, r->picture.width, r->picture.height,
                     GDK_RGB_DITHER_NONE, r->picture.rgbbuf.data(), r->picture.width * 3);
  return FALSE;
}

// Only the left button counts. The hit test uses the boxes from the last redraw. A double click
// also delivers single presses first, so the pass is already picked when the details open.
gboolean on_press(GtkWidget* w, GdkEventButton* event, gpointer) {
  SkyRecord* r = record_of(w);
  if (!r || event->button != 1) return FALSE;
  const SkyBox* b = sky_box_at(r->boxes, static_cast<int>(event->x), static_cast<int>(event->y));
  if (!b) return FALSE;
  // Looking at a pass is no command: the pass becomes the one "Pass details" shows,
  // while "Run", the followed satellite and the rotor carry on with live tracking.
  r->run.app().picked_pass = b->pass;
  if (event->type == GDK_2BUTTON_PRESS) open_pass_details_window(r->run, r->port, r->parent);
  return TRUE;
}

void on_hours(GtkAdjustment* adj, gpointer data) {
  SkyRecord* r = record_of(adj);
  (void)data;
  if (!r) return;
  // The spin value is compared before it is clamped. A change starts a new search at once rather
  // than waiting for poll.
  const int h = static_cast<int>(gtk_adjustment_get_value(adj));
  if (h == r->hours) return;
  r->hours = std::clamp(h, kSkyHoursMin, kSkyHoursMax);
  start_search(*r);
}

void on_button(GtkWidget* button, gpointer data) {
  SkyRecord* r = record_of(button);
  const char* id = static_cast<const char*>(data);
  if (!r || !id) return;
  const std::string what = id;
  if (what == "Search") {
    // The current result no longer counts as searched. start_search also stops any search in
    // progress.
    r->searched_key.clear();
    start_search(*r);
  } else if (what == "Cancel") {
    // Only raises the flag. The thread returns what it found so far, and poll takes that result
    // with found_cancelled set.
    r->cancel.store(true);
  } else if (what == "Pass details") {
    open_pass_details_window(r->run, r->port, r->parent);
  } else if (what == "Close") {
    // on_destroy then stops the timer and the search.
    gtk_widget_destroy(r->wnd);
  }
}

// Order matters. The timer goes first so poll cannot run during teardown, then the thread is
// joined, and removing the data last runs free_record.
void on_destroy(GtkWidget* wnd, gpointer) {
  if (SkyRecord* r = record_of(wnd)) {
    if (r->timer) g_source_remove(r->timer);
    r->timer = 0;
    stop_search(*r);
  }
  destroy_window(wnd);
  g_object_set_data(G_OBJECT(wnd), kStateKey, nullptr);  // frees the record
}

void free_record(gpointer p) { delete static_cast<SkyRecord*>(p); }

}  // namespace

// False for a widget whose window carries no record.
bool sky_window_searching(GtkWidget* wnd) {
  const SkyRecord* r = record_of(wnd);
  return r && r->searching;
}

GtkWidget* open_sky_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  // Null here means the window was only raised, so no second record is made.
  GtkWidget* wnd = Create_Window(parent, 880, 240, kSkyTitle, on_destroy);
  if (!wnd) return nullptr;
  auto* r = new SkyRecord(run, port);
  r->wnd = wnd;
  r->parent = parent;
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, r, free_record);
  // The swapped connection destroys wnd along with parent, and the connection itself is dropped
  // when wnd goes.
  if (parent) g_signal_connect_object(parent, "destroy", G_CALLBACK(gtk_widget_destroy), wnd, G_CONNECT_SWAPPED);

  r->canvas = gtk_drawing_area_new();
  Add_WidgetID(r->canvas, kSkyCanvasId);
  gtk_widget_add_events(r->canvas, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(r->canvas, "expose-event", G_CALLBACK(on_expose), nullptr);
  g_signal_connect(r->canvas, "button-press-event", G_CALLBACK(on_press), nullptr);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroll), r->canvas);

  GtkWidget* bar = gtk_progress_bar_new();
  Add_WidgetID(bar, "Progress");
  GtkWidget* status = gtk_label_new("");
  Add_WidgetID(status, "Status");
  GtkWidget* controls = Pack(nullptr, 'h',  //
                             Create_Spin("Hours", on_hours, "%2d%d%d", kSkyHoursDefault, kSkyHoursMin, kSkyHoursMax), 1,
                             Create_Button("Search", on_button), 1, bar, 1, Create_Button("Cancel", on_button), 1,
                             Create_Button("Pass details", on_button), 1, Create_Button("Close", on_button), 1, NULL);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', scroll, -1, status, 1, controls, 1, NULL));
  // Rows are set before the first drawing, so the axis shows the satellite names while the first
  // search runs.
  r->rows = shown_rows(run.app());
  redraw(*r);
  start_search(*r);
  r->timer = g_timeout_add(kPollMs, poll, r);
  gtk_widget_show_all(wnd);
  return wnd;
}

}  // namespace tarvex::gui
