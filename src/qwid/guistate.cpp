// Collecting control states from a window and putting them back.
#include "qwid/guistate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/numbers.h"
#include "qwid/adjust.h"
#include "qwid/buttons.h"
#include "qwid/identity.h"
#include "qwid/menus.h"
#include "qwid/windows.h"

namespace {

// The title comes from the window record of w's top-level and is "" when w is NULL or there is no
// title. States of all untitled windows therefore share the empty title.
std::string window_title(GtkWidget* w) {
  const char* t = w ? get_wndtitle(Find_Parent_Window(w)) : nullptr;
  return t ? t : "";
}

// A state text without the blanks around it: hand-edited state files may pad values.
std::string_view trimmed(std::string_view s) {
  const auto start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  // Both ends are inclusive, so for "  12 " the start is 2 and the last is 3, giving length 2
  // ("12").
  return s.substr(start, s.find_last_not_of(" \t") - start + 1);
}

// Whole number of a state text (0 when it is none); out-of-range values are clamped,
// not undefined.
int state_int(const std::string& s) {
  // Text with no number gives 0 through value_or. For example " 7" gives 7, "abc" gives 0 and
  // 5000000000 becomes INT_MAX.
  return static_cast<int>(std::clamp<long>(tarvex::parse_long(trimmed(s)).value_or(0), INT_MIN, INT_MAX));
}

// The walk is depth first, and a container's descendants are stored before the container's own
// state. Controls without an identifier are skipped, but their children are still visited. Branch
// order decides the kind: a check button is a toggle button, and a QWID_ADJ widget that is also an
// entry is stored as a number.
void store_tree(GtkWidget* w, const std::string& title, GuistateList& gs) {
  if (!GTK_IS_CONTAINER(w)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* c = GTK_WIDGET(l->data);
    if (GTK_IS_CONTAINER(c)) store_tree(c, title, gs);
    const char* id = qwid_get_id(c);
    if (!id) continue;
    const char* t = title.c_str();
    if (GTK_IS_TOGGLE_BUTTON(c)) {
      tarvex::Create_Guistate(gs, t, id, "%d", gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c)) ? 1 : 0);
    } else if (g_object_get_data(G_OBJECT(c), QWID_ADJ)) {
      tarvex::Create_Guistate(gs, t, id, "%f", static_cast<double>(Get_Adjustc(c)));
    } else if (GTK_IS_ENTRY(c)) {
      // Entry texts may be longer than a formatted state; keep them whole.
      GUISTATE& g = tarvex::Create_Guistate(gs, t, id, nullptr);
      // The text is assigned after creation, with no format, so it is kept whole.
      g.state = gtk_entry_get_text(GTK_ENTRY(c));
    } else if (GTK_IS_COMBO_BOX(c)) {
      tarvex::Create_Guistate(gs, t, id, "%d", gtk_combo_box_get_active(GTK_COMBO_BOX(c)));
    } else if (GTK_IS_CHECK_MENU_ITEM(c)) {
      tarvex::Create_Guistate(gs, t, id, "%d", gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(c)) ? 1 : 0);
    }
  }
  // Only the list belongs to the caller of gtk_container_get_children; the children do not.
  g_list_free(children);
}

}  // namespace

GuistateList& store_guistate(GtkWidget* wnd, GtkWidget* wdgt, GuistateList& gs) {
  // wnd only chooses the window title; the tree that is stored is always wdgt's.
  GtkWidget* window = Find_Parent_Window(wnd ? wnd : wdgt);
  if (!wdgt || !window) return gs;
  store_tree(wdgt, window_title(window), gs);
  return gs;
}

void restore_guistate(GtkWidget* wnd, const GuistateList& gs) {
  if (!wnd) return;
  const std::string title = window_title(wnd);
  for (const GUISTATE& g : gs) {
    // Records without a state or an identifier, or titled for another window, are skipped. A
    // record with no window matches only a window titled "".
    if (!g.state || !g.button || g.window.value_or("") != title) continue;
    GtkWidget* w = Find_Widget(wnd, g.button->c_str());
    if (!w) continue;
    const std::string& s = *g.state;
    if (GTK_IS_TOGGLE_BUTTON(w)) {
      // Any nonzero number counts as on. Set_Button is called only when the value differs, so an
      // unchanged button is left alone.
      const int v = state_int(s) != 0;
      if (v != Get_Button(w, nullptr)) Set_Button(w, nullptr, v);
    } else if (g_object_get_data(G_OBJECT(w), QWID_ADJ)) {
      const std::optional<double> v = tarvex::parse_double(trimmed(s));
      // Text that is not a number, NaN or an infinite value leaves the adjuster unchanged.
      if (v && std::isfinite(*v)) Set_Adjustc(w, "%f", *v);
    } else if (GTK_IS_ENTRY(w)) {
      Set_Entry1(w, nullptr, s.c_str());
    } else if (GTK_IS_COMBO_BOX(w)) {
      // Text with no number selects item 0.
      qwid_combo_set_active(w, state_int(s));
    } else if (GTK_IS_CHECK_MENU_ITEM(w)) {
      Set_Button(w, nullptr, state_int(s) != 0);
    }
  }
}

void restore_guistate_fromfile(GtkWidget* wnd, const std::string& file) {
  // The whole file is read first, then applied.
  restore_guistate(wnd, tarvex::read_guistate(file));
}

int save_guistate(GtkWidget* wnd, GtkWidget* wdgt, const std::string& file, gboolean append) {
  GuistateList gs;
  store_guistate(wnd, wdgt, gs);
  // Whatever was collected is written, even when nothing was.
  return tarvex::write_guistate_file(gs, file, append);
}
