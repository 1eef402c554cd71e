#include "elements/gui/satsel_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "elements/sat_select.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"

namespace {

using tarvex::SortMark;

constexpr const char* kTitle = "Select satellite";
constexpr const char* kColumn[2] = {"Satellite", "Ref time"};
constexpr int kColumnWidth[2] = {12, 16};

struct SelectWindow {
  GtkWidget* window = nullptr;
  ElementWindowsHost* host = nullptr;
  int sort_column = 0;
  bool ascending = false;  // the first click on a title sorts ascending
};
SelectWindow g_sw;

void set_titles(GtkWidget* list, int sorted, SortMark mark) {
  for (int c = 0; c < 2; ++c) {
    const std::string t = tarvex::sat_select_title(kColumn[c], c, c == sorted ? mark : SortMark::None);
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

void column_clicked(GtkCList* list, gint column, gpointer) {
  g_sw.sort_column = column;
  g_sw.ascending = !g_sw.ascending;
  sort_list(GTK_WIDGET(list), column, g_sw.ascending);
}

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

void save_selection(ElementWindowsHost& host) {
  if (host.save_preferences) host.save_preferences();
  else tarvex::save_preferences(host.settings, host.app.sats, true, host.sink);
}

void select_handler(GtkWidget* button, gpointer data) {
  const char* id = static_cast<const char*>(data);
  if (!id || !g_sw.host) return;
  if (std::strcmp(id, "Accept") == 0) accept_selection(button);
  else if (std::strcmp(id, "Save") == 0) save_selection(*g_sw.host);
  else if (std::strcmp(id, "Close") == 0) Close_Window(button);
}

void select_destroyed(GtkWidget* w, gpointer) {
  destroy_window(w);
  if (g_sw.window == w) g_sw = {};
}

void append_rows(GtkWidget* list, const std::vector<tarvex::SatSelectRow>& rows) {
  gtk_clist_freeze(GTK_CLIST(list));
  for (const tarvex::SatSelectRow& r : rows) {
    const gchar* texts[2] = {r.name.c_str(), r.ref_time.c_str()};
    gtk_clist_append(GTK_CLIST(list), const_cast<gchar**>(texts));
  }
  gtk_clist_thaw(GTK_CLIST(list));
}

}  // namespace

GtkWidget* select_sat_window(ElementWindowsHost& host) {
  if (g_sw.window) {
    g_sw.host = &host;
    gtk_window_present(GTK_WINDOW(g_sw.window));
    return g_sw.window;
  }
  if (host.app.kepler_files.empty()) {
    host.sink.message_box("Warning1", "No kepler files loaded.");
    return nullptr;
  }
  const tarvex::SatSelectRows rows = tarvex::sat_select_rows(host.app.kepler_files, host.app.sats);
  if (rows.listed == 0) {
    host.sink.message_box("Warning", "No Kepler-data found.\n");
    return nullptr;
  }
  GtkWidget* wnd = Create_Window(host.parent, 600, 200, kTitle, select_destroyed);
  if (!wnd) return Find_Window(host.parent, kTitle);
  element_window_attach(wnd, host.parent);
  g_sw = {wnd, &host, 0, false};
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
  set_titles(right, -1, SortMark::None);
  sort_list(left, 0, true);
  gtk_widget_show_all(wnd);
  return wnd;
}

void accept_selection(GtkWidget* window) {
  if (!g_sw.host || !window) return;
  ElementWindowsHost& host = *g_sw.host;
  tarvex::SatList fresh =
      tarvex::accepted_sats(host.app.kepler_files, right_names(window), element_host_now(host));
  tarvex::replace_elements(host.app.sats, std::move(fresh));
  if (host.elements_changed) host.elements_changed();
}
