#include "elements/gui/keped_window.h"

#include <cstring>

#include "elements/kepler_edit.h"
#include "qwid/qwid.h"

namespace {

using tarvex::Satellite;

constexpr const char* kTitle = "Kepler data";

struct EditorWindow {
  GtkWidget* window = nullptr;
  ElementWindowsHost* host = nullptr;
  tarvex::SatId sat = tarvex::kNoSat;
  // Set while the window writes its own fields: their change is no edit.
  bool updating = false;
};
EditorWindow g_ed;

Satellite* edited_sat() { return g_ed.host ? sat_by_id(g_ed.host->app.sats, g_ed.sat) : nullptr; }

void show_height(const Satellite& s, const char* format) {
  Set_Entry(g_ed.window, "Height", format, s.orbit.height / 1000.0);
}

void editor_changed(GtkAdjustment* adj, gpointer data) {
  const char* id = static_cast<const char*>(data);
  Satellite* s = edited_sat();
  if (g_ed.updating || !id || !s) return;
  tarvex::kepler_field_edit(*s, id, gtk_adjustment_get_value(adj), element_host_now(*g_ed.host));
  show_height(*s, "%f");
  if (g_ed.host->elements_edited) g_ed.host->elements_edited();
}

void editor_button(GtkWidget* button, gpointer data) {
  const char* id = static_cast<const char*>(data);
  if (!id) return;
  if (std::strcmp(id, "Close") == 0) {
    Close_Window(button);
  } else if (std::strcmp(id, "Retore keps") == 0) {
    Satellite* s = edited_sat();
    if (!s) return;
    tarvex::kepler_restore(*s, element_host_now(*g_ed.host));
    kepler_editor_update(g_ed.window, *s);
    show_height(*s, "%f");
    if (g_ed.host->elements_edited) g_ed.host->elements_edited();
  }
}

void editor_destroyed(GtkWidget* w, gpointer) {
  destroy_window(w);
  if (g_ed.window == w) g_ed = {};
}

double field(const Satellite& s, const char* id) { return tarvex::kepler_field_value(s.kepler, id).value_or(0); }

GtkWidget* build_editor(ElementWindowsHost& host, const Satellite& s) {
  GtkWidget* wnd = Create_Window(host.parent, 0, 0, kTitle, editor_destroyed);
  if (!wnd) return nullptr;
  element_window_attach(wnd, host.parent);
  g_ed.window = wnd;
  g_ed.host = &host;
  g_ed.sat = s.id;
  const auto& f = tarvex::kKeplerEditFields;
  GtkWidget* spins = Create_ButtonArray(
      nullptr, editor_changed, 3,  //
      SPIN, f[0].id, f[0].format, static_cast<int>(field(s, f[0].id)), static_cast<int>(f[0].lower),
      static_cast<int>(f[0].upper),  //
      SPIN, f[1].id, f[1].format, field(s, f[1].id), f[1].lower, f[1].upper,  //
      SPIN, f[2].id, f[2].format, field(s, f[2].id), f[2].lower, f[2].upper,  //
      SPIN, f[3].id, f[3].format, field(s, f[3].id), f[3].lower, f[3].upper,  //
      SPIN, f[4].id, f[4].format, field(s, f[4].id), f[4].lower, f[4].upper,  //
      SPIN, f[5].id, f[5].format, field(s, f[5].id), f[5].lower, f[5].upper,  //
      SPIN, f[6].id, f[6].format, field(s, f[6].id), f[6].lower, f[6].upper,  //
      SPIN, f[7].id, f[7].format, field(s, f[7].id), f[7].lower, f[7].upper,  //
      SPIN, f[8].id, f[8].format, field(s, f[8].id), f[8].lower, f[8].upper,  //
      ENTRY_NOFUNC, "BSTAR", "%f", static_cast<double>(s.kepler.bstar), 0);
  GtkWidget* about = Create_ButtonArray(nullptr, nullptr, 3,  //
                                        ENTRY_NOFUNC, "Sat:", "%8s", s.name.c_str(),  //
                                        ENTRY_NOFUNC, "Height", "%.3f", s.orbit.height / 1000.0,  //
                                        ENTRY_NOFUNC, "days", "%d", static_cast<int>(s.orbit.age_days), 0);
  GtkWidget* buttons = SPack(nullptr, "hH2", Create_Button("Retore keps", editor_button), "ef1",
                             Create_Button("Close", editor_button), "ef1", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', spins, 2, about, 2, buttons, 2, NULL));
  gtk_widget_show_all(wnd);
  return wnd;
}

}  // namespace

GtkWidget* kepler_editor(ElementWindowsHost& host) {
  const Satellite* s = tarvex::followed_sat(host.app);
  if (!s || (s->kind != tarvex::SAT_NORMAL && s->kind != tarvex::SAT_GEO)) return nullptr;
  if (g_ed.window) {
    g_ed.host = &host;
    kepler_editor_update(g_ed.window, *s);
    gtk_window_present(GTK_WINDOW(g_ed.window));
    return g_ed.window;
  }
  return build_editor(host, *s);
}

void kepler_editor_update(GtkWidget* window, const Satellite& sat) {
  if (!window || window != g_ed.window) return;
  g_ed.sat = sat.id;
  g_ed.updating = true;
  for (const tarvex::KeplerEditField& f : tarvex::kKeplerEditFields)
    Set_Adjust(window, f.id, "%f", field(sat, f.id));
  g_ed.updating = false;
  Set_Entry(window, "BSTAR", "%f", static_cast<double>(sat.kepler.bstar));
  Set_Entry(window, "Sat:", "%8s", sat.name.c_str());
  Set_Entry(window, "Height", "%.3f", sat.orbit.height / 1000.0);
  Set_Entry(window, "days", "%d", static_cast<int>(sat.orbit.age_days));
}
