// Widget identity and lookup: the identifiers controls carry, finding a control again
// by its identifier, and adding or removing whole units by name.
#include "qwid/identity.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qwid/windows.h"

namespace {

// Shared between calls: Add_WidgetID(NULL, name) makes a copy that a later Add_WidgetID(widget,
// NULL) attaches. It is cleared when that copy is freed.
char* last_copy = nullptr;  // most recent Add_WidgetID copy, for the two-step use

char* copy_text(const char* name) {
  const std::size_t len = std::strlen(name);
  // One byte past the terminator is allocated and zeroed, so the buffer ends in two NUL bytes.
  char* c = new char[len + 2];
  std::memcpy(c, name, len + 1);
  c[len + 1] = '\0';
  return c;
}

// Matches copy_text's new[], so GObject's destroy notify frees the text with delete[].
void delete_text(gpointer p) { delete[] static_cast<char*>(p); }

const char* data_text(GtkWidget* w, const char* key) {
  return static_cast<const char*>(gtk_object_get_data(GTK_OBJECT(w), key));
}

}  // namespace

char* Add_WidgetID(GtkWidget* widget, const char* name) {
  // A NULL name keeps the last copy, so the same text can be attached to the widget given now.
  if (name) last_copy = copy_text(name);
  if (widget && last_copy) {
    // The widget holds this pointer, not a copy of it; the handler connected next frees it.
    gtk_object_set_data(GTK_OBJECT(widget), QWID_ID, last_copy);
    // After the application's own destroy handlers, which may still read the name.
    g_signal_connect_after(widget, "destroy", G_CALLBACK(Remove_WidgetID), last_copy);
  }
  return last_copy;
}

void Remove_WidgetID(GtkWidget* widget, char* copy) {
  if (!copy) return;
  // Data is removed only while it still points at this copy, so a widget since given another
  // identifier keeps that one.
  if (widget) {
    // Leave no dangling identifier on a widget that is still being torn down.
    if (data_text(widget, QWID_ID) == copy) gtk_object_remove_data(GTK_OBJECT(widget), QWID_ID);
    if (data_text(widget, "TOGGLAB") == copy) gtk_object_remove_data(GTK_OBJECT(widget), "TOGGLAB");
  }
  // last_copy is forgotten, so a later Add_WidgetID(widget, NULL) cannot attach freed memory.
  if (last_copy == copy) last_copy = nullptr;
  delete[] copy;
}

char* qwid_keep_copy(GtkWidget* widget, const char* key, const char* text) {
  if (!widget || !key || !text) return nullptr;
  char* c = copy_text(text);
  // g_object_set_data_full frees the copy through delete_text when the key is replaced or the
  // widget goes away. The returned pointer stays owned by the widget.
  g_object_set_data_full(G_OBJECT(widget), key, c, delete_text);
  return c;
}

const char* qwid_get_id(GtkWidget* widget) {
  // Gives NULL for NULL, for a pointer that is not a GTK object, and for a widget with no
  // identifier.
  return (widget && GTK_IS_OBJECT(widget)) ? data_text(widget, QWID_ID) : nullptr;
}

GtkWidget* add_label(const char* name) {
  // A leading '!' means no label. With '^' the rest of the text sits top-left in a vertical box;
  // otherwise it is right-aligned with 10 pixels of padding in a horizontal box. Only the label is
  // shown; the caller shows the box.
  if (!name || name[0] == '!') return nullptr;
  GtkWidget* box;
  GtkWidget* label;
  if (name[0] == '^') {
    box = gtk_vbox_new(FALSE, 0);
    label = gtk_label_new(name + 1);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.0);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 1);
  } else {
    box = gtk_hbox_new(FALSE, 0);
    label = gtk_label_new(name);
    gtk_misc_set_alignment(GTK_MISC(label), 1.0, 0.5);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 10);
  }
  gtk_widget_show(label);
  return box;
}

// ==== lookup ========================================================================

namespace {

// A class name lets a lookup find a widget that has no identifier. "GTK_BOX" matches both box
// kinds, so the first box in traversal order wins.
bool type_matches(GtkWidget* w, const char* id) {
  if (!std::strcmp(id, "GTK_DRAWING_AREA")) return GTK_IS_DRAWING_AREA(w);
  if (!std::strcmp(id, "GTK_VBOX")) return GTK_IS_VBOX(w);
  if (!std::strcmp(id, "GTK_HBOX")) return GTK_IS_HBOX(w);
  if (!std::strcmp(id, "GTK_BOX")) return GTK_IS_BOX(w);
  return false;
}

}  // namespace

// For each child in turn, the search tries its key, then its type, then its subtree, then a menu
// item's submenu, all before the next sibling, and the first match wins. With top set, QWID_TOP_ID
// comes first and QWID_ID is used only when a child has none. A NULL id matches nothing and prints
// every key found.
GtkWidget* Find_Widget1(GtkWidget* wdgt, const char* id, gboolean top) {
  if (!wdgt || !GTK_IS_CONTAINER(wdgt)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(wdgt));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    const char* key = nullptr;
    if (top) key = data_text(child, QWID_TOP_ID);
    if (!key) key = data_text(child, QWID_ID);
    if (key) {
      if (!id) {
        std::printf("ID=0! Debug-mode! name=%s (%lx)\n", key,
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(child)));
      } else if (!std::strcmp(id, key)) {
        found = child;
        break;
      }
    }
    if (id && type_matches(child, id)) {
      found = child;
      break;
    }
    if (GTK_IS_CONTAINER(child)) {
      found = Find_Widget1(child, id, top);
      if (found) break;
    }
    // A submenu is not a child of its item, so it is searched separately, but only under items
    // that carry a key.
    if (key && GTK_IS_MENU_ITEM(child)) {
      GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child));
      if (sub) found = Find_Widget1(sub, id, top);
    }
  }
  g_list_free(children);
  return found;
}

GtkWidget* Find_Local_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget1(wdgt, id, FALSE); }

GtkWidget* Find_Top_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget1(wdgt, id, TRUE); }

GtkWidget* Find_Parent_Window(gpointer widget) {
  if (!widget || !GTK_IS_OBJECT(widget)) return nullptr;
  GtkObject* obj = GTK_OBJECT(widget);
  // An adjustment is not a widget, so its widget is reached through the "ADJ" data.
  if (GTK_IS_ADJUSTMENT(obj)) {
    obj = static_cast<GtkObject*>(gtk_object_get_data(obj, "ADJ"));
    if (!obj || !GTK_IS_OBJECT(obj)) return nullptr;
  }
  // A menu item climbs to the widget its menu is attached to, repeating for nested menus, so the
  // result is the window that owns the menu.
  while (GTK_IS_MENU_ITEM(obj)) {
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(obj));
    if (!parent || !GTK_IS_MENU(parent)) break;
    GtkWidget* attach = gtk_menu_get_attach_widget(GTK_MENU(parent));
    if (!attach) break;
    obj = GTK_OBJECT(attach);
  }
  if (!GTK_IS_WIDGET(obj)) return nullptr;
  // gtk_widget_get_toplevel returns the widget itself when it is not inside a window.
  return gtk_widget_get_toplevel(GTK_WIDGET(obj));
}

GtkWidget* Find_Widget(GtkWidget* wdgt, const char* id) {
  // A leading '/' searches below wdgt only, not its whole window; "/ok" looks for "ok" within
  // wdgt.
  if (id && id[0] == '/') return Find_Widget1(wdgt, id + 1, FALSE);
  return Find_Widget1(Find_Parent_Window(wdgt), id, FALSE);
}

GtkWidget* Find_cw_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget(wdgt, id); }

GtkWidget* Find_aw_Widget(GtkWidget* iwdgt, const char* id) {
  if (GtkWidget* w = Find_Widget(iwdgt, id)) return w;
  // Other windows, in First_window/Next_window order, are tried only when the own window lacks the
  // id.
  for (GtkWidget* wnd = First_window(Find_Parent_Window(iwdgt)); wnd; wnd = Next_window(wnd)) {
    if (GtkWidget* w = Find_Widget(wnd, id)) return w;
  }
  return nullptr;
}

GtkWidget* Find_iw_Widget(GtkWidget* iwdgt, const char* idw, const char* idb) {
  // Gives NULL when no window idw is found.
  GtkWidget* wnd = Find_Window(iwdgt, idw);
  return wnd ? Find_Widget(wnd, idb) : nullptr;
}

// ==== units =========================================================================

int qwid_first_number(const char* s, int dflt) {
  if (!s) return dflt;
  while (*s && !std::isdigit(static_cast<unsigned char>(*s))) ++s;
  if (!*s) return dflt;
  int v = 0;
  while (std::isdigit(static_cast<unsigned char>(*s)) && v < 100000) v = v * 10 + (*s++ - '0');
  return v;
}

int Add_Widget(GtkWidget* w, GtkWidget* w_add, const char* name, const char* option) {
  // 'f' turns on expand and 'e' turns on fill, so the option "fe3" packs expanded and filled with
  // 3 pixels of padding.
  const gboolean expand = option && std::strchr(option, 'f');
  const gboolean fill = option && std::strchr(option, 'e');
  const int pad = qwid_first_number(option, 0);
  // A NULL name packs into w itself; otherwise the box is looked up in w's window. Returns 0 when
  // the target is not a box or w_add is NULL.
  GtkWidget* box = name ? Find_Widget(w, name) : w;
  if (!box || !GTK_IS_BOX(box) || !w_add) return 0;
  gtk_box_pack_start(GTK_BOX(box), w_add, expand, fill, pad);
  return 1;
}

int Remove_Widget(GtkWidget* w, const char* name) {
  // The unit is found with QWID_TOP_ID preferred over QWID_ID. Destroying it also destroys
  // everything inside it.
  GtkWidget* unit = Find_Top_Widget(w, name);
  if (!unit) return 0;
  gtk_widget_destroy(unit);
  return 1;
}
