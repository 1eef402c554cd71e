// The Pass details window. Its state (the pass shown, the step, the pictures) lives in
// one record hung on the window; it follows the run's picked pass, so a pass picked in
// the prediction window or the Sky window while it is open is shown at once.
#include "views/gui/pass_details_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "platform/fs.h"
#include "predict/local_time.h"
#include "platform/name_text.h"
#include "qwid/qwid.h"
#include "views/pass_details.h"

namespace tarvex::gui {
namespace {

// Shows one pass as a table, a polar picture and an elevation picture, with all state in a
// DetailsRecord hung on the window under kStateKey and freed through free_record when on_destroy
// clears that data. open_pass_details_window builds the widgets, copies the run's picked pass,
// calls fill and starts a 250 ms timer. poll compares the picked pass with the shown one and calls
// fill when they differ; on_step calls fill at a new step, and save writes the rows fill built.
// Every handler reaches the record by climbing from its widget to the window, and does nothing
// when it finds none.
constexpr const char* kStateKey = "pass_details_record";
constexpr const char* kNoPass = "No pass picked: pick one in the Predict or Sky window.";
constexpr int kColumns = 6;
constexpr int kPolarSize = 220;
constexpr int kElevWidth = 320, kElevHeight = 130;
// Polling period in milliseconds, so a pass picked elsewhere appears within about a quarter
// second.
constexpr guint kPollMs = 250;

// Per-window state, owned by the window's data slot; run and port are held by reference, not
// owned.
struct DetailsRecord {
  DetailsRecord(Run& r, MainWindowPort& p) : run(r), port(p) {}
  Run& run;
  MainWindowPort& port;
  GtkWidget* wnd = nullptr;
  PassInfo pass;
  std::string sat_name;
  // Seconds between rows; on_step keeps it within kDetailStepMin to kDetailStepMax.
  int step = kDetailStepDefault;
  // The rows the list, both pictures and Save all use, so a saved file holds exactly what is
  // shown.
  std::vector<DetailRow> rows;
  RGBI polar, elevation;
  // The poll source id; 0 once removed, so on_destroy never removes it twice.
  guint timer = 0;
};

// Climbs from any widget to its window and reads the record; null when either is missing.
DetailsRecord* record_of(gpointer widget) {
  GtkWidget* wnd = Find_Parent_Window(widget);
  return wnd ? static_cast<DetailsRecord*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

// A pass is identified by satellite, AOS and LOS only, so a fresh search that finds the same pass
// does not trigger a refill.
bool same_pass(const PassInfo& a, const PassInfo& b) {
  return a.sat == b.sat && a.aos_time == b.aos_time && a.los_time == b.los_time;
}

void fill(DetailsRecord& r) {
  const Settings& s = r.run.settings();
  // One offset, taken at AOS, is used for every time of the pass.
  const float off = utc_offset_at(s, r.pass.aos_time);
  const Satellite* sat = sat_by_id(r.run.app().sats, r.pass.sat);
  r.rows.clear();
  // When the satellite has left the list the name and the rows stay empty, while the header still
  // shows the pass.
  r.sat_name = sat ? sat->name : std::string();
  if (sat) r.rows = pass_detail_rows(*sat, r.pass, r.step, s, r.run.app().fixed_point, &r.run.radio.freqs);
  if (GtkWidget* l = Find_Widget(r.wnd, "Pass")) {
    const std::string head = pass_details_text(r.sat_name, r.pass, {}, off);
    // Keeps the first line of the full text from its third character; with no newline the count
    // wraps to a huge value and substr takes the whole rest.
    gtk_label_set_text(GTK_LABEL(l), head.substr(2, head.find('\n') - 2).c_str());
  }
  GtkCList* cl = GTK_CLIST(Find_Widget(r.wnd, "Details"));
  // Freeze and thaw bracket the rebuild so the list redraws once.
  gtk_clist_freeze(cl);
  gtk_clist_clear(cl);
  for (const DetailRow& row : r.rows) {
    const std::vector<std::string> c = detail_cells(row, off);
    gchar* texts[kColumns];
    // detail_cells must give at least kColumns texts; the const is cast away for the GTK call, and
    // the strings stay alive in c until the append returns.
    for (int i = 0; i < kColumns; ++i) texts[i] = const_cast<gchar*>(c[static_cast<std::size_t>(i)].c_str());
    gtk_clist_append(cl, texts);
  }
  gtk_clist_thaw(cl);
  draw_pass_polar(r.polar, kPolarSize, r.rows, off);
  draw_pass_elevation(r.elevation, kElevWidth, kElevHeight, r.rows, off);
  for (const char* id : {"Polar plot", "Elevation"})
    if (GtkWidget* w = Find_Widget(r.wnd, id)) gtk_widget_queue_draw(w);
  // Suggests a file name from the satellite's name; with no satellite it is just "_pass.txt".
  Set_Entry(r.wnd, "File", "%s", (file_name_part(r.sat_name) + "_pass.txt").c_str());
}

// Returning TRUE keeps the timer running; when the picked pass is cleared the last one stays
// shown.
gboolean poll(gpointer data) {
  auto* r = static_cast<DetailsRecord*>(data);
  const std::optional<PassInfo>& picked = r->run.app().picked_pass;
  if (picked && !same_pass(*picked, r->pass)) {
    r->pass = *picked;
    fill(*r);
  }
  return TRUE;
}

gboolean on_expose(GtkWidget* w, GdkEventExpose*, gpointer data) {
  DetailsRecord* r = record_of(w);
  if (!r) return FALSE;
  // A non-null user data marks the elevation area (picture passes the area itself), otherwise the
  // polar one is drawn.
  const RGBI& pic = data ? r->elevation : r->polar;
  // Width 0 or less means the picture has not been drawn yet.
  if (pic.width <= 0) return FALSE;
  gdk_draw_rgb_image(w->window, w->style->fg_gc[GTK_STATE_NORMAL], 0, 0, pic.width, pic.height, GDK_RGB_DITHER_NONE,
                     pic.rgbbuf.data(), pic.width * 3);
  return FALSE;
}

void on_step(GtkAdjustment* adj, gpointer) {
  DetailsRecord* r = record_of(adj);
  if (!r) return;
  // The spin value is clamped, and an unchanged step skips the refill.
  const int step = std::clamp(static_cast<int>(gtk_adjustment_get_value(adj)), kDetailStepMin, kDetailStepMax);
  if (step == r->step) return;
  r->step = step;
  fill(*r);
}

// Writes the text of the rows as shown; an empty name or a failed write is reported in a message
// box and nothing else changes.
void save(DetailsRecord& r) {
  const char* name = Get_Entry(r.wnd, "File");
  const std::string path = name ? name : "";
  if (path.empty()) {
    r.port.sink().message_box("Error", "No file name given.");
    return;
  }
  const std::string text = pass_details_text(r.sat_name, r.pass, r.rows, utc_offset_at(r.run.settings(), r.pass.aos_time));
  // replace_file gives an errno-style code, 0 on success, which strerror turns into text.
  if (const int err = replace_file(path, text); err != 0) {
    r.port.sink().message_box("Error", "Can't write " + path + ": " + std::strerror(err));
    return;
  }
  r.port.sink().message_line("Saved " + path + "\n", false);
}

void on_button(GtkWidget* button, gpointer data) {
  DetailsRecord* r = record_of(button);
  // The button's id string arrives as user data and picks the action.
  const char* id = static_cast<const char*>(data);
  if (!r || !id) return;
  if (!std::strcmp(id, "Save")) save(*r);
  else if (!std::strcmp(id, "Close")) gtk_widget_destroy(r->wnd);
}

void on_destroy(GtkWidget* wnd, gpointer) {
  if (DetailsRecord* r = record_of(wnd)) {
    // The timer goes first so poll never runs on a freed record; clearing the data below then
    // calls free_record.
    if (r->timer) g_source_remove(r->timer);
    r->timer = 0;
  }
  destroy_window(wnd);
  g_object_set_data(G_OBJECT(wnd), kStateKey, nullptr);  // frees the record
}

void free_record(gpointer p) { delete static_cast<DetailsRecord*>(p); }

GtkWidget* picture(const char* id, int w, int h, bool elevation) {
  GtkWidget* area = gtk_drawing_area_new();
  Add_WidgetID(area, id);
  gtk_widget_set_size_request(area, w, h);
  // The elevation flag travels as non-null user data for on_expose.
  g_signal_connect(area, "expose-event", G_CALLBACK(on_expose), elevation ? area : nullptr);
  return area;
}

}  // namespace

GtkWidget* open_pass_details_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  const std::optional<PassInfo>& picked = run.app().picked_pass;
  // A picked pass whose satellite is no longer in the list is refused like no pick.
  if (!picked || !sat_by_id(run.app().sats, picked->sat)) {
    port.sink().message_box("Error", kNoPass);
    return nullptr;
  }
  GtkWidget* wnd = Create_Window(parent, 900, 440, kPassDetailsTitle, on_destroy);
  if (!wnd) {
    // Open already: it follows the picked pass by itself; show it now.
    if (GtkWidget* open = Find_Window(parent, kPassDetailsTitle))
      if (DetailsRecord* r = record_of(open)) poll(r);
    return nullptr;
  }
  auto* r = new DetailsRecord(run, port);
  r->wnd = wnd;
  r->pass = *picked;
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, r, free_record);
  // The window closes with its parent; the connection is dropped if the window goes first.
  if (parent) g_signal_connect_object(parent, "destroy", G_CALLBACK(gtk_widget_destroy), wnd, G_CONNECT_SWAPPED);

  GtkWidget* head = gtk_label_new("");
  Add_WidgetID(head, "Pass");
  GtkWidget* list = Create_Clist("Details", nullptr, nullptr, nullptr, kColumns,  //
                                 "Time", 10, "Azim", 8, "Elev", 8, "Range km", 11, "Rate km/s", 11,
                                 "Doppler Hz", 12);
  // Every column but Time holds numbers and is right-justified.
  for (int c = 1; c < kColumns; ++c) gtk_clist_set_column_justification(GTK_CLIST(list), c, GTK_JUSTIFY_RIGHT);
  GtkWidget* plots = Pack(nullptr, 'v', picture("Polar plot", kPolarSize, kPolarSize, false), 1,
                          picture("Elevation", kElevWidth, kElevHeight, true), 1, NULL);
  GtkWidget* controls = Pack(nullptr, 'h',  //
                             Create_Spin("Step", on_step, "%3d%d%d", kDetailStepDefault, kDetailStepMin, kDetailStepMax),
                             1, Create_Entry("File", nullptr, "%-24s", ""), 1, Create_Button("Save", on_button), 1,
                             Create_Button("Close", on_button), 1, NULL);
  gtk_container_add(GTK_CONTAINER(wnd),
                    Pack(nullptr, 'v', head, 1, Pack(nullptr, 'h', list, -1, plots, 1, NULL), -1, controls, 1, NULL));
  // fill runs before the timer starts so the window opens with its rows and pictures.
  fill(*r);
  r->timer = g_timeout_add(kPollMs, poll, r);
  gtk_widget_show_all(wnd);
  return wnd;
}

}  // namespace tarvex::gui
