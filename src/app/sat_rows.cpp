// The rows of the selection panel "!Satselect" (one per satellite of the main list, a
// "Vis" check and a "Sel" radio under the satellite's name) and the "Kepler age" field.
#include <string>

#include "app/main_window_impl.h"
#include "elements/kepler_age.h"
#include "orbit/timeconv.h"
#include "qwid/qwid.h"

namespace tarvex::gui {
namespace {

struct KeplerAgeLater {
  GtkWidget* window;
  std::int32_t days, max_age;
};

gboolean kepler_age_later(gpointer data) {
  auto* k = static_cast<KeplerAgeLater*>(data);
  show_kepler_age(k->window, k->days, k->max_age);
  return FALSE;
}

void forget_window(gpointer data, GObject*) { static_cast<KeplerAgeLater*>(data)->window = nullptr; }

}  // namespace

void show_followed_kepler_age(MainWindow& mw, bool force) {
  TimeRec shown = mw.app.now;
  const std::int32_t days = followed_age(followed_sat(mw.app), tm_to_unix(shown));
  if (!force && days == mw.shown_kepler_age) return;
  mw.shown_kepler_age = days;
  show_kepler_age(mw.window, days, mw.s.nor_elem_max_age);
}

void show_kepler_age(GtkWidget* wnd, std::int32_t days, std::int32_t max_age) {
  if (!wnd) return;
  const KeplerAgeView v = kepler_age_view(days, max_age);
  Set_Entry1(wnd, "Kepler age", v.text.c_str());
  if (GtkWidget* e = Find_Widget(wnd, "Kepler age")) {
    // The base colour goes back to white when the text colour is the one that speaks.
    if (v.selector != 10) Set_Widgetcolor4(e, 8, 0xFFF);
    Set_Widgetcolor4(e, v.selector, v.rgb);
  }
}

void build_sat_rows(GtkWidget* wnd, const char* panel, AppState& app, const Settings& s) {
  GtkWidget* box = Find_Widget(wnd, panel);
  if (!box) return;
  const bool bottom = s.buttonsatsel_bottom;
  bool first = true;
  for (Satellite& sat : app.sats) {
    GtkWidget* vis = Create_Check("Vis", sat_row_toggled, sat.vis != 0);
    GtkWidget* sel = Create_Radio("Sel", first, sat_row_toggled);
    first = false;
    GtkWidget* row = Pack(sat.name.c_str(), bottom ? 'v' : 'h', vis, 1, sel, 1, NULL);
    Add_Widget(wnd, row, panel, nullptr);
    gtk_widget_show_all(row);
    if (sat.sel) app.followed = sat.id;
    if (sat.kind == SAT_FIXED) {
      // Shown only while the debug window forces output to it.
      if (!app.force_output) gtk_widget_hide(row);
    }
  }
  for (Satellite& sat : app.sats) {
    GtkWidget* row = Find_Widget(wnd, sat.name.c_str());
    GtkWidget* sel = row ? Find_Widget(row, "/Sel") : nullptr;
    // Through the row's handler: the followed satellite's pass is shown at once.
    if (sel && sat.sel && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(sel)))
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sel), TRUE);
  }
}

void remove_sat_rows(GtkWidget* wnd, const char* panel, const AppState&) {
  GtkWidget* box = Find_Widget(wnd, panel);
  if (!box || !GTK_IS_CONTAINER(box)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* l = children; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(children);
}

void sat_row_toggled(GtkWidget* button, char* id) {
  MainWindow* mwp = main_window_of(button);
  if (!mwp || mwp->setting_toggle) return;
  MainWindow& mw = *mwp;
  SatId chosen = kNoSat;
  for (Satellite& sat : mw.app.sats) {
    GtkWidget* row = Find_Widget(mw.window, sat.name.c_str());
    if (!row) continue;
    GtkWidget* vis = Find_Widget(row, "/Vis");
    GtkWidget* sel = Find_Widget(row, "/Sel");
    if (vis) sat.vis = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(vis)) ? 1 : 0;
    if (sel) sat.sel = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(sel)) ? 1 : 0;
    if (sel == button && sat.sel) chosen = sat.id;
  }
  if (!id || std::string_view(id) != "Sel" || chosen == kNoSat) return;
  mw.app.followed = chosen;
  Satellite* f = followed_sat(mw.app);
  if (!f) return;
  if (!map_rendering(mw.map.flags)) {
    if (!mw.sel_for_picked_pass) mw.run.find_followed_pass();
    // The status fields, the ground track and the radio horizon follow the new choice
    // now, not at the next change of the time.
    main_window_redraw(mw);
    // A millisecond later, so that the field is set after the events of this click.
    TimeRec shown = mw.app.now;
    mw.shown_kepler_age = followed_age(f, tm_to_unix(shown));
    auto* later = new KeplerAgeLater{mw.window, mw.shown_kepler_age, mw.s.nor_elem_max_age};
    g_object_weak_ref(G_OBJECT(mw.window), forget_window, later);
    g_timeout_add_full(G_PRIORITY_DEFAULT, 1, kepler_age_later, later, [](gpointer data) {
      auto* k = static_cast<KeplerAgeLater*>(data);
      if (k->window) g_object_weak_unref(G_OBJECT(k->window), forget_window, k);
      delete k;
    });
  } else {
    // The update that searches its pass and shows it runs when the rendering is done.
    mw.update_skipped = true;
  }
}

void main_window_follow_picked(MainWindow& mw, SatId id) {
  const Satellite* sat = sat_by_id(mw.app.sats, id);
  GtkWidget* row = sat && mw.window ? Find_Widget(mw.window, sat->name.c_str()) : nullptr;
  if (!row) return;
  mw.sel_for_picked_pass = true;
  Set_Button(row, "/Sel", 1);
  mw.sel_for_picked_pass = false;
}

void main_window_select(MainWindow& mw, SatId id) {
  const Satellite* sat = sat_by_id(mw.app.sats, id);
  GtkWidget* row = sat && mw.window ? Find_Widget(mw.window, sat->name.c_str()) : nullptr;
  if (row) Set_Button(row, "/Sel", 1);
}

}  // namespace tarvex::gui
