/*
 * Builds and runs the "Select satellite" window. select_sat_window raises an already open one, or
 * builds the rows from the loaded element files and the main list and fills a two-list Dlist whose
 * column titles sort. A SelectRecord hung on the window under kRecordKey carries the run and port
 * to every handler. select_record climbs from any widget to its window to find the record, so the
 * buttons and the lists reach it alike. "Accept" rebuilds the main list from the right-hand names
 * and tells the port; "Save" writes the preferences.
 */
#include "elements/gui/satsel_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "elements/sat_select.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "Select satellite";
constexpr const char* kRecordKey = "select_sat_record";
constexpr const char* kColumn[2] = {"Satellite", "Ref time"};
constexpr int kColumnWidth[2] = {12, 16};

// What the window keeps, on the window and freed with it.
struct SelectRecord {
  Run* run = nullptr;
  MainWindowPort* port = nullptr;
  int sort_column = 0;
  bool ascending = false;  // the first click on a title sorts ascending
};

// Null when `any` is null, when no window is found above it, or when that window carries no
// record; every caller then does nothing.
SelectRecord* select_record(gpointer any) {
  GtkWidget* wnd = any ? Find_Parent_Window(any) : nullptr;
  return wnd ? static_cast<SelectRecord*>(g_object_get_data(G_OBJECT(wnd), kRecordKey)) : nullptr;
}

// Destroy notifier of g_object_set_data_full: the record is deleted together with the window's
// data, so it never outlives the window.
void drop_record(gpointer p) { delete static_cast<SelectRecord*>(p); }

// A `sorted` of -1 matches no column, so no title gets a sort mark.
void set_titles(GtkWidget* list, int sorted, SortMark mark) {
  for (int c = 0; c < 2; ++c) {
    const std::string t = sat_select_title(kColumn[c], c, c == sorted ? mark : SortMark::None);
    gtk_clist_set_column_title(GTK_CLIST(list), c, t.c_str());
  }
}

void sort_list(GtkWidget* list, int column, bool ascending) {
  // GtkCList's own comparison: the texts as byte strings.
  gtk_clist_set_sort_column(GTK_CLIST(list), column);
  gtk_clist_set_sort_type(GTK_CLIST(list), ascending ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
  gtk_clist_sort(GTK_CLIST(list));
  set_titles(list, column, ascending ? SortMark::Ascending : SortMark::Descending);
}

// One flag serves both lists and every column and flips on each click: from false, the first click
// sorts ascending, the next one descending, whichever column is clicked.
void column_clicked(GtkCList* list, gint column, gpointer) {
  SelectRecord* rec = select_record(list);
  if (!rec) return;
  rec->sort_column = column;
  rec->ascending = !rec->ascending;
  sort_list(GTK_WIDGET(list), column, rec->ascending);
}

// Column 0 of each right-hand row, in display order; a row whose text cannot be read is skipped.
// The result is empty without a right list.
std::vector<std::string> right_names(GtkWidget* window) {
  std::vector<std::string> names;
  GtkWidget* right = Find_Widget(window, QWID_DLIST_RIGHT);
  if (!right) return names;
  for (int r = 0; r < GTK_CLIST(right)->rows; ++r) {
    gchar* text = nullptr;
    if (gtk_clist_get_text(GTK_CLIST(right), r, 0, &text) && text) names.emplace_back(text);
  }
  return names;
}

void save_selection(SelectRecord& rec) {
  // Writes the main list as it stands, so names moved to the right list but not yet accepted are
  // not saved.
  save_preferences(rec.run->settings(), rec.run->app().sats, true, rec.port->preference_file(), rec.port->sink());
}

// Each button's data is its identifier string; any other identifier is ignored.
void select_handler(GtkWidget* button, gpointer data) {
  const char* id = static_cast<const char*>(data);
  SelectRecord* rec = select_record(button);
  if (!id || !rec) return;
  if (std::strcmp(id, "Accept") == 0) accept_selection(button);
  else if (std::strcmp(id, "Save") == 0) save_selection(*rec);
  else if (std::strcmp(id, "Close") == 0) Close_Window(button);
}

void select_destroyed(GtkWidget* w, gpointer) { destroy_window(w); }

void append_rows(GtkWidget* list, const std::vector<SatSelectRow>& rows) {
  // Freezing defers the redraw until thaw, so the list is drawn once rather than after every
  // appended row.
  gtk_clist_freeze(GTK_CLIST(list));
  for (const SatSelectRow& r : rows) {
    const gchar* texts[2] = {r.name.c_str(), r.ref_time.c_str()};
    gtk_clist_append(GTK_CLIST(list), const_cast<gchar**>(texts));
  }
  gtk_clist_thaw(GTK_CLIST(list));
}

}  // namespace

GtkWidget* select_sat_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  // Only a window of this title that carries a record counts as open; with a null parent no lookup
  // is made.
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr; open && select_record(open)) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  const AppState& app = run.app();
  if (app.kepler_files.empty()) {
    port.sink().message_box("Warning1", "No kepler files loaded.");
    return nullptr;
  }
  const SatSelectRows rows = sat_select_rows(app.kepler_files, app.sats);
  if (rows.listed == 0) {
    port.sink().message_box("Warning", "No Kepler-data found.\n");
    return nullptr;
  }
  GtkWidget* wnd = Create_Window(parent, 600, 200, kTitle, select_destroyed);
  // When no new window is made, the one found by title is returned, which may be null.
  if (!wnd) return Find_Window(parent, kTitle);
  element_window_attach(wnd, parent);
  // Attached before the handlers can run, so every handler finds it.
  g_object_set_data_full(G_OBJECT(wnd), kRecordKey, new SelectRecord{&run, &port, 0, false}, drop_record);
  GtkWidget* dlist = Create_Dlist(nullptr, column_clicked, kColumn[0], kColumnWidth[0], kColumn[1], kColumnWidth[1],
                                  NULL);
  GtkWidget* buttons = SPack(nullptr, "hH2", Create_Button("Accept", select_handler), "ef1",
                             Create_Button("Save", select_handler), "ef1", Create_Button("Close", select_handler), "ef1",
                             NULL);
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", dlist, "ef1", buttons, "1", NULL));
  GtkWidget* left = Find_Widget(wnd, QWID_DLIST_LEFT);
  GtkWidget* right = Find_Widget(wnd, QWID_DLIST_RIGHT);
  append_rows(left, rows.left);
  append_rows(right, rows.right);
  // The right list keeps the main list's order and shows no sort mark; the left list starts sorted
  // ascending by name.
  set_titles(right, -1, SortMark::None);
  sort_list(left, 0, true);
  gtk_widget_show_all(wnd);
  return wnd;
}

void accept_selection(GtkWidget* window) {
  SelectRecord* rec = select_record(window);
  if (!rec) return;
  AppState& app = rec->run->app();
  // The names go in their on-screen order, and ages count to the run's tracking time.
  SatList fresh = accepted_sats(app.kepler_files, right_names(Find_Parent_Window(window)), element_ages_at(*rec->run));
  replace_elements(app.sats, std::move(fresh));
  rec->port->elements_changed();
}

}  // namespace tarvex::gui
