// The Satellites window. Its state (sort, the rows as shown, the moment they are for)
// lives in one record hung on the window; the rows come from the same core routine as
// tarvex-cli look, on copies of the satellites so the live records stay as the
// tracking cycle left them.
#include "views/gui/satellites_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/numbers.h"
#include "qwid/qwid.h"
#include "raster/guistate_file.h"
#include "views/sat_rows.h"

namespace tarvex::gui {
namespace {

// Lists every shown or followed ordinary or geostationary satellite with its look, range rate,
// Doppler and next event, from a SatellitesRecord hung on the window. A 200 ms poll compares the
// run's time (second and millisecond) and the set of listed satellites with what the rows were
// built for and calls refresh on any change; refresh builds the rows from copies and fill sorts
// them and updates the list. Sort order and column widths are read from a state file beside the
// preference file when the window opens and written back on each sort change and on close. A
// double click or Enter on a row asks the port to follow its satellite.
constexpr const char* kStateKey = "satellites_window_record";
constexpr const char* kListId = "Satellite list";
// The column count comes from SatColumn, and kTitles and cells_of follow its order, so sort value
// c names column c.
constexpr int kColumns = static_cast<int>(SatColumn::Count);
constexpr const char* kTitles[kColumns] = {"Satellite", "Azim",      "Elev",       "Range km",
                                           "Rate km/s", "Doppler Hz", "Next event", "Max elev"};
constexpr guint kPollMs = 200;     // how soon a new shown time is noticed
constexpr int kMaxColumnWidth = 2000;  // pixels: a state file is outside input

struct SatellitesRecord {
  SatellitesRecord(Run& r, MainWindowPort& p) : run(r), port(p) {}
  Run& run;
  MainWindowPort& port;
  GtkWidget* wnd = nullptr;
  GtkWidget* list = nullptr;
  guint timer = 0;
  SatColumn sort = SatColumn::Name;
  bool descending = false;
  std::vector<SatRow> rows;        // as shown, top first
  std::int64_t shown_unix = -1;    // the moment the rows are for
  int shown_msec = -1;
  std::string shown_set;           // the satellites they are for
  std::string state_file;
  std::map<SatId, HeldEvent> held;  // each row's pass, searched again only where it lapsed
};

SatellitesRecord* record_of(gpointer widget) {
  GtkWidget* wnd = Find_Parent_Window(widget);
  return wnd ? static_cast<SatellitesRecord*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

// Formats one number; text longer than 47 characters is cut off.
std::string fmt(const char* f, double v) {
  char b[48];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The texts of a row, one per column.
std::vector<std::string> cells_of(const SatRow& r) {
  // Every cell starts as "-"; a failed row shows its reason in the Azim column and keeps "-" in
  // the other measured ones.
  std::vector<std::string> c(kColumns, "-");
  c[0] = r.name;
  if (r.failed) {
    c[1] = r.why;
  } else {
    c[1] = fmt("%.2f", rad_to_deg(r.azim));
    c[2] = fmt("%.2f", rad_to_deg(r.elev));
    c[3] = fmt("%.1f", r.range_km);
    c[4] = fmt("%.3f", r.closing_kms);
    if (r.doppler_hz) c[5] = fmt("%.0f", *r.doppler_hz);
  }
  c[6] = next_event_text(r.next);
  // Max elevation is given only when the next event is an AOS or a LOS.
  if (r.next.kind == NextEvent::Kind::Aos || r.next.kind == NextEvent::Kind::Los)
    c[7] = fmt("%.2f", rad_to_deg(r.next.max_elev));
  return c;
}

// A row for each shown satellite (the sun and the moon are not in the list), as
// tarvex-cli chooses them.
bool listed(const Satellite& sat) { return (sat.vis || sat.sel) && (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO); }

// The shown satellites, which decide the rows.
std::string shown_set(const AppState& app) {
  std::string s;
  for (const Satellite& sat : app.sats)
    if (listed(sat)) s += std::to_string(sat.id) + (sat.kepler.valid ? "+" : "-") + ",";
  return s;
}

void show_titles(SatellitesRecord& r) {
  for (int c = 0; c < kColumns; ++c) {
    std::string t = kTitles[c];
    // An arrow after the sort column's title shows the direction.
    if (static_cast<int>(r.sort) == c) t += r.descending ? " v" : " ^";
    gtk_clist_set_column_title(GTK_CLIST(r.list), c, t.c_str());
  }
}

void fill(SatellitesRecord& r) {
  std::sort(r.rows.begin(), r.rows.end(),
            [&r](const SatRow& a, const SatRow& b) { return row_before(a, b, r.sort, r.descending); });
  GtkCList* cl = GTK_CLIST(r.list);
  gtk_clist_freeze(cl);
  // Texts are set in place while the number of rows stays: the scroll position and the
  // selection stay with them.
  if (cl->rows != static_cast<int>(r.rows.size())) {
    gtk_clist_clear(cl);
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      // Empty placeholder texts; the loop below sets the real ones.
      gchar* none[kColumns] = {};
      std::string empty;
      for (int c = 0; c < kColumns; ++c) none[c] = const_cast<gchar*>(empty.c_str());
      gtk_clist_append(cl, none);
    }
  }
  const GdkColor up = qwid_color8(190, 240, 190);
  const GdkColor white = qwid_color8(255, 255, 255);
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const std::vector<std::string> cells = cells_of(r.rows[i]);
    const int row = static_cast<int>(i);
    for (int c = 0; c < kColumns; ++c) {
      gchar* old = nullptr;
      gtk_clist_get_text(cl, row, c, &old);
      // Only texts that differ are set, so unchanged cells are not redrawn.
      if (!old || cells[static_cast<std::size_t>(c)] != old) gtk_clist_set_text(cl, row, c, cells[static_cast<std::size_t>(c)].c_str());
    }
    // Rows whose satellite is up get a light green background, others white.
    GdkColor bg = r.rows[i].up ? up : white;
    gtk_clist_set_background(cl, row, &bg);
  }
  gtk_clist_thaw(cl);
}

// Copies are passed to sat_row so the live records stay untouched; held[sat.id] creates an entry
// for a newly listed satellite and keeps each pass between refreshes.
void refresh(SatellitesRecord& r) {
  AppState& app = r.run.app();
  TimeRec now = app.now;
  r.shown_unix = tm_to_unix(now);
  r.shown_msec = app.now.msec;
  r.shown_set = shown_set(app);
  r.rows.clear();
  for (const Satellite& sat : app.sats) {
    if (!listed(sat)) continue;
    Satellite copy = sat;
    r.rows.push_back(sat_row(copy, app.now, r.run.settings(), app.fixed_point, &r.run.radio.freqs, &r.held[sat.id]));
  }
  fill(r);
}

gboolean poll(gpointer data) {
  auto* r = static_cast<SatellitesRecord*>(data);
  const AppState& app = r->run.app();
  TimeRec now = app.now;
  // The millisecond is compared too, so a clock stepped within one second still refreshes the
  // rows.
  if (tm_to_unix(now) != r->shown_unix || app.now.msec != r->shown_msec || shown_set(app) != r->shown_set) refresh(*r);
  return TRUE;
}

// ---- the state file --------------------------------------------------------------------

void load_state(SatellitesRecord& r) {
  for (const GUISTATE& g : read_guistate(r.state_file)) {
    // Records of other windows, or lacking a button or a state, are skipped.
    if (!g.window || *g.window != kSatellitesTitle || !g.button || !g.state) continue;
    if (*g.button == "sort") {
      int col = 0, desc = 0;
      // The sort is taken only when both numbers parse and the column is in range; otherwise the
      // default stays.
      if (std::sscanf(g.state->c_str(), "%d %d", &col, &desc) == 2 && col >= 0 && col < kColumns) {
        r.sort = static_cast<SatColumn>(col);
        r.descending = desc != 0;
      }
    } else if (g.button->rfind("width ", 0) == 0) {
      const auto col = parse_long(std::string_view(*g.button).substr(6));
      const auto w = parse_long(*g.state);
      // A width is applied only for a real column and within 1 to kMaxColumnWidth pixels.
      if (col && w && *col >= 0 && *col < kColumns && *w > 0 && *w <= kMaxColumnWidth)
        gtk_clist_set_column_width(GTK_CLIST(r.list), static_cast<int>(*col), static_cast<int>(*w));
    }
  }
}

// Replaces this window's records in the file, keeping every other window's.
void save_state(SatellitesRecord& r) {
  GuistateList all = read_guistate(r.state_file);
  all.remove_if([](const GUISTATE& g) { return g.window && *g.window == kSatellitesTitle; });
  Create_Guistate(all, kSatellitesTitle, "sort", "%d %d", static_cast<int>(r.sort), r.descending ? 1 : 0);
  for (int c = 0; c < kColumns; ++c)
    Create_Guistate(all, kSatellitesTitle, ("width " + std::to_string(c)).c_str(), "%d",
                    GTK_CLIST(r.list)->column[c].width);
  // A failed write is only reported on the message line; the window goes on as before.
  if (!write_guistate_file(all, r.state_file, false))
    r.port.sink().message_line("Can't write " + r.state_file + "\n", false);
}

// ---- events ----------------------------------------------------------------------------

void on_column(GtkWidget* list, gint column, gpointer) {
  SatellitesRecord* r = record_of(list);
  if (!r || column < 0 || column >= kColumns) return;
  const auto col = static_cast<SatColumn>(column);
  // Clicking the current sort column reverses its direction; another column starts ascending.
  r->descending = col == r->sort ? !r->descending : false;
  r->sort = col;
  show_titles(*r);
  fill(*r);
  // The new order is saved at once, so it survives a crash before closing.
  save_state(*r);
}

void follow_row(SatellitesRecord& r, int row) {
  if (row < 0 || row >= static_cast<int>(r.rows.size())) return;
  // The row index matches r.rows because fill sorted the rows into list order.
  r.port.select_sat(r.rows[static_cast<std::size_t>(row)].sat);
}

void on_row(GtkWidget* list, gint row, gint, GdkEventButton* event, gpointer) {
  SatellitesRecord* r = record_of(list);
  // Only a double click follows; a single click just selects.
  if (r && event && event->type == GDK_2BUTTON_PRESS) follow_row(*r, row);
}

gboolean on_key(GtkWidget* list, GdkEventKey* event, gpointer) {
  SatellitesRecord* r = record_of(list);
  // Other keys return FALSE so the list still handles them, e.g. for moving the focus.
  if (!r || (event->keyval != GDK_Return && event->keyval != GDK_KP_Enter)) return FALSE;
  follow_row(*r, GTK_CLIST(list)->focus_row);
  return TRUE;
}

void on_close(GtkWidget* w, gpointer) {
  if (GtkWidget* wnd = Find_Parent_Window(w)) gtk_widget_destroy(wnd);
}

void on_destroy(GtkWidget* wnd, gpointer) {
  if (SatellitesRecord* r = record_of(wnd)) {
    if (r->timer) g_source_remove(r->timer);
    r->timer = 0;
    // State is saved before the record is freed, keeping the widths the user dragged.
    save_state(*r);
  }
  destroy_window(wnd);
  g_object_set_data(G_OBJECT(wnd), kStateKey, nullptr);  // frees the record
}

void free_record(gpointer p) { delete static_cast<SatellitesRecord*>(p); }

}  // namespace

std::string views_state_file(MainWindowPort& port) {
  const std::string pref = port.preference_file();
  const std::size_t slash = pref.rfind('/');
  // Uses the preference file's directory, e.g. "/h/u/.tarvex/prefs" gives
  // "/h/u/.tarvex/tarvex.gui"; with no slash the name is relative to the working directory.
  return (slash == std::string::npos ? std::string() : pref.substr(0, slash + 1)) + "tarvex.gui";
}

GtkWidget* open_satellites_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  GtkWidget* wnd = Create_Window(parent, 900, 260, kSatellitesTitle, on_destroy);
  // A null window means none was made; nothing else is set up.
  if (!wnd) return nullptr;
  auto* r = new SatellitesRecord(run, port);
  r->wnd = wnd;
  r->state_file = views_state_file(port);
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, r, free_record);
  if (parent) g_signal_connect_object(parent, "destroy", G_CALLBACK(gtk_widget_destroy), wnd, G_CONNECT_SWAPPED);
  r->list = Create_Clist(kListId, on_row, nullptr, on_column, kColumns,  //
                         kTitles[0], 12, kTitles[1], 8, kTitles[2], 8, kTitles[3], 11, kTitles[4], 11, kTitles[5], 12,
                         kTitles[6], 16, kTitles[7], 9);
  // Browse mode keeps a row selected, so Enter has a row to follow.
  gtk_clist_set_selection_mode(GTK_CLIST(r->list), GTK_SELECTION_BROWSE);
  for (int c = 1; c < kColumns; ++c)
    if (c != 6) gtk_clist_set_column_justification(GTK_CLIST(r->list), c, GTK_JUSTIFY_RIGHT);
  g_signal_connect(r->list, "key-press-event", G_CALLBACK(on_key), nullptr);
  // Loading runs after the list exists, so widths can apply, and before show_titles, so the arrow
  // marks the loaded sort.
  load_state(*r);
  show_titles(*r);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', r->list, -1, Create_Button("Close", on_close), 1, NULL));
  // The first rows are built before the timer starts, so the window never opens empty.
  refresh(*r);
  r->timer = g_timeout_add(kPollMs, poll, r);
  gtk_widget_show(wnd);
  return wnd;
}

}  // namespace tarvex::gui
