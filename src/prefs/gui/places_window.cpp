// The places list. The selected row's texts are kept on the window, so the button
// handler finds them without a global.
#include "prefs/gui/places_window.h"

#include <cstdlib>
#include <string>

#include "platform/strformat.h"
#include "prefs/places.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"

namespace tarvex::gui {

namespace {

// Keys under which open_places_window stores the selection record and the port on the window;
// on_select and on_set_location find them again through Find_Parent_Window of the widget that
// called them.
constexpr const char* kSelKey = "places_selection";
constexpr const char* kPortKey = "places_port";

// The texts of the last row clicked, as the list shows them: lat and lon are the "%f" strings
// built when the rows were appended, not the waypoint's numbers.
struct PlacesSelection {
  std::string name, lat, lon;  // all empty until a row is selected
};

// The destroy function handed to g_object_set_data_full, so the record is deleted together with
// the window's data.
void delete_selection(gpointer p) { delete static_cast<PlacesSelection*>(p); }

// Null when the widget has no parent window or that window carries no record under kSelKey.
PlacesSelection* selection_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<PlacesSelection*>(g_object_get_data(G_OBJECT(wnd), kSelKey)) : nullptr;
}

// Row-select handler: copies the three cells of the chosen row into the record; a null cell
// becomes "", so the record never holds a null.
void on_select(GtkWidget* list, gint row, gint, GdkEvent*, gpointer) {
  PlacesSelection* sel = selection_of(list);
  if (!sel) return;
  auto text = [&](int col) {
    gchar* t = nullptr;
    gtk_clist_get_text(GTK_CLIST(list), row, col, &t);
    return std::string(t ? t : "");
  };
  sel->name = text(0);
  sel->lat = text(1);
  sel->lon = text(2);
}

// Copies the selection into the open "Preferences" window; does nothing when the port or record is
// missing, warns when no row has been picked yet, and returns quietly when no "Preferences" window
// is found.
void on_set_location(GtkWidget* button, gpointer) {
  PlacesSelection* sel = selection_of(button);
  GtkWidget* wnd = Find_Parent_Window(button);
  auto* port = wnd ? static_cast<MainWindowPort*>(g_object_get_data(G_OBJECT(wnd), kPortKey)) : nullptr;
  if (!sel || !port) return;
  GtkWidget* prefs = Find_Window(wnd, "Preferences");
  // The record starts with empty texts, so both empty means no row has been clicked since the
  // window opened.
  if (sel->name.empty() && sel->lat.empty()) {
    port->sink().message_box("Warning", "Nothing slected");
    return;
  }
  if (!prefs) return;
  // The dialog's own handlers take the values over into the observer position.
  Set_Entry1(prefs, "!Name       ", sel->name.c_str());
  // The shown texts are parsed back with strtod, e.g. "12.500000" gives 12.5; a text that does not
  // parse gives 0.
  Set_Adjust(prefs, "!Longitude     ", "%f", std::strtod(sel->lon.c_str(), nullptr));
  Set_Adjust(prefs, "!Latitude   ", "%f", std::strtod(sel->lat.c_str(), nullptr));
}

}  // namespace

// Returns 1 when no places file is set, when it resolves to no path in the search directories, or
// when reading fails (read errors go to the port's sink).
int open_places_window(Run& run, MainWindowPort& port, GtkWidget* prefs_wnd) {
  const Settings& s = run.settings();
  const std::string path = resolve_data_file(s.places_file, run.app().dirs);
  if (s.places_file.empty() || path.empty()) return 1;
  std::optional<std::vector<Waypoint>> places = read_places_file(path, port.sink());
  if (!places) return 1;

  GtkWidget* wnd = Create_Window(prefs_wnd, 300, 200, "", nullptr);
  // The record is owned by the window and freed by delete_selection when the window goes.
  g_object_set_data_full(G_OBJECT(wnd), kSelKey, new PlacesSelection, delete_selection);
  // Only a pointer is kept: the port passed in must outlive this window.
  g_object_set_data(G_OBJECT(wnd), kPortKey, &port);
  GtkWidget* list = Create_Clist("Places", on_select, nullptr, nullptr, 3, "Name", 15, "lat", 12, "lon", 12, NULL);
  for (const Waypoint& w : *places) {
    // Six decimals, as "%f" writes them: 51.5 is shown as "51.500000".
    const std::string lat = strprintf("%f", w.lat), lon = strprintf("%f", w.lon);
    const gchar* row[3] = {w.name.c_str(), lat.c_str(), lon.c_str()};
    // lat and lon end with this iteration; the list keeps its own copies of the row's texts.
    gtk_clist_append(GTK_CLIST(list), const_cast<gchar**>(row));
  }
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", list, "ef1",
                                              Create_Button("Set User location", on_set_location), "1", NULL));
  gtk_widget_show_all(wnd);
  return 0;
}

}  // namespace tarvex::gui
