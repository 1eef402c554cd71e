/*
 * Builds and refreshes the "Kepler data" editor window for the followed satellite. An EditorRecord
 * hung on the window under kRecordKey holds the run, the port and the edited satellite's id. Every
 * callback finds that record again through the widget's parent window and looks the satellite up
 * by id each time. Spin changes go through kepler_field_edit, "Retore keps" through
 * kepler_restore; after either, the height entry is rewritten and the port told.
 * kepler_editor_update raises the updating flag while it writes the spins, so editor_changed
 * ignores those writes.
 */
#include "elements/gui/keped_window.h"

#include <cstring>

#include "elements/kepler_edit.h"
#include "qwid/qwid.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "Kepler data";
constexpr const char* kRecordKey = "kepler_editor_record";

// What the editor keeps, on the window and freed with it.
struct EditorRecord {
  Run* run = nullptr;
  MainWindowPort* port = nullptr;
  SatId sat = kNoSat;
  // Set while the window writes its own fields: their change is no edit.
  bool updating = false;
};

// Null when `any` is null, has no parent window, or that window carries no editor record.
EditorRecord* editor_record(GtkWidget* any) {
  GtkWidget* wnd = any ? Find_Parent_Window(any) : nullptr;
  return wnd ? static_cast<EditorRecord*>(g_object_get_data(G_OBJECT(wnd), kRecordKey)) : nullptr;
}

void drop_record(gpointer p) { delete static_cast<EditorRecord*>(p); }

// The satellite is found by id on every call; callers treat a null result as nothing to edit.
Satellite* edited_sat(const EditorRecord& rec) { return sat_by_id(rec.run->app().sats, rec.sat); }

void show_height(GtkWidget* wnd, const Satellite& s, const char* format) {
  Set_Entry(wnd, "Height", format, s.orbit.height / 1000.0);
}

void editor_changed(GtkAdjustment* adj, gpointer data) {
  const char* id = static_cast<const char*>(data);
  // The adjustment carries its spin widget under QWID_ADJ, which leads to the window and its
  // record.
  GtkWidget* wnd = Find_Parent_Window(static_cast<GtkWidget*>(gtk_object_get_data(GTK_OBJECT(adj), QWID_ADJ)));
  EditorRecord* rec = editor_record(wnd);
  Satellite* s = rec ? edited_sat(*rec) : nullptr;
  // While kepler_editor_update writes the spins, updating is set, so those writes are not taken as
  // edits.
  if (!rec || rec->updating || !id || !s) return;
  // The field's identifier came in as the callback data given to the spin at build time.
  kepler_field_edit(*s, id, gtk_adjustment_get_value(adj), element_ages_at(*rec->run));
  show_height(wnd, *s, "%f");
  rec->port->elements_edited();
}

void editor_button(GtkWidget* button, gpointer data) {
  const char* id = static_cast<const char*>(data);
  if (!id) return;
  if (std::strcmp(id, "Close") == 0) {
    Close_Window(button);
  } else if (std::strcmp(id, "Retore keps") == 0) {
    GtkWidget* wnd = Find_Parent_Window(button);
    EditorRecord* rec = editor_record(wnd);
    Satellite* s = rec ? edited_sat(*rec) : nullptr;
    if (!s) return;
    kepler_restore(*s, element_ages_at(*rec->run));
    kepler_editor_update(wnd, *s);
    show_height(wnd, *s, "%f");
    rec->port->elements_edited();
  }
}

void editor_destroyed(GtkWidget* w, gpointer) { destroy_window(w); }

double field(const Satellite& s, const char* id) { return kepler_field_value(s.kepler, id).value_or(0); }

GtkWidget* build_editor(Run& run, MainWindowPort& port, GtkWidget* parent, const Satellite& s) {
  GtkWidget* wnd = Create_Window(parent, 0, 0, kTitle, editor_destroyed);
  if (!wnd) return nullptr;
  element_window_attach(wnd, parent);
  // The record lives as long as the window: drop_record frees it when the window is destroyed.
  g_object_set_data_full(G_OBJECT(wnd), kRecordKey, new EditorRecord{&run, &port, s.id, false}, drop_record);
  const auto& f = kKeplerEditFields;
  // Each spin's identifier comes from kKeplerEditFields, and editor_changed receives it as its
  // data.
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
  // These entries are built with no handler; kepler_editor_update and show_height rewrite them
  // directly.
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

GtkWidget* kepler_editor(Run& run, MainWindowPort& port, GtkWidget* parent) {
  const Satellite* s = followed_sat(run.app());
  // Only SAT_NORMAL and SAT_GEO satellites open the editor; with nothing followed, or any other
  // kind, the result is null.
  if (!s || (s->kind != SAT_NORMAL && s->kind != SAT_GEO)) return nullptr;
  // A window with this title but no editor record is not reused; a new editor is built instead.
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr; open && editor_record(open)) {
    kepler_editor_update(open, *s);
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  return build_editor(run, port, parent, *s);
}

void kepler_editor_update(GtkWidget* window, const Satellite& sat) {
  EditorRecord* rec = editor_record(window);
  if (!rec) return;
  // The window now edits this satellite, so later spin changes and restores apply to it.
  rec->sat = sat.id;
  rec->updating = true;
  for (const KeplerEditField& f : kKeplerEditFields)
    Set_Adjust(window, f.id, "%f", field(sat, f.id));
  // The flag is cleared before the remaining entries are written, since none of them has a change
  // handler.
  rec->updating = false;
  Set_Entry(window, "BSTAR", "%f", static_cast<double>(sat.kepler.bstar));
  Set_Entry(window, "Sat:", "%8s", sat.name.c_str());
  Set_Entry(window, "Height", "%.3f", sat.orbit.height / 1000.0);
  Set_Entry(window, "days", "%d", static_cast<int>(sat.orbit.age_days));
}

}  // namespace tarvex::gui
