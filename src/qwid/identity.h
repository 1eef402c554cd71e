// Widget identity and lookup.
//
// The application keeps no widget pointers: every control carries a string identifier
// as object data ("qwid_id" on the working widget, "qwid_top_id" on the outermost
// wrapper of a labelled or framed unit), and every operation finds its control again
// by that identifier, starting from any widget of the same window.
#pragma once

#include <gtk/gtk.h>

// Object-data keys.
#define QWID_ID "qwid_id"
#define QWID_TOP_ID "qwid_top_id"

// ---- lookup ------------------------------------------------------------------------
// Depth-first, pre-order search below `wdgt` (never `wdgt` itself). With `top`, a
// child's "qwid_top_id" wins over its "qwid_id". A NULL `id` prints every identifier of
// the tree and returns NULL. "GTK_DRAWING_AREA", "GTK_VBOX", "GTK_HBOX" and "GTK_BOX"
// match the first widget of that kind.
GtkWidget* Find_Widget1(GtkWidget* wdgt, const char* id, gboolean top);
GtkWidget* Find_Local_Widget(GtkWidget* wdgt, const char* id);
// Searches the whole toplevel window of `wdgt`; an `id` starting with "/" searches
// only below `wdgt` for the rest of the text.
GtkWidget* Find_Widget(GtkWidget* wdgt, const char* id);
GtkWidget* Find_Top_Widget(GtkWidget* wdgt, const char* id);
// Accepts an adjustment or a menu item as well: climbs out through "ADJ" and through
// the widgets that popup and option menus are attached to.
GtkWidget* Find_Parent_Window(gpointer widget);
GtkWidget* Find_cw_Widget(GtkWidget* wdgt, const char* id);
GtkWidget* Find_aw_Widget(GtkWidget* iwdgt, const char* id);
GtkWidget* Find_iw_Widget(GtkWidget* iwdgt, const char* idw, const char* idb);

// ---- identifiers and units -----------------------------------------------------------
// Packs `w_add` at the start of the box `name` (or `w` itself when `name` is NULL).
// Option letters: "f" expand, "e" fill, digits padding. 1, or 0 without such a box.
int Add_Widget(GtkWidget* w, GtkWidget* w_add, const char* name, const char* option);
// Destroys the whole unit that Find_Top_Widget finds below `w`; 1, or 0 if none.
int Remove_Widget(GtkWidget* w, const char* name);
// Attaches a private copy of `name` as "qwid_id"; freed when the widget is destroyed.
// Two-step use: (NULL, name) makes the copy, a later (widget, NULL) attaches it.
char* Add_WidgetID(GtkWidget* widget, const char* name);
void Remove_WidgetID(GtkWidget* widget, char* copy);
// Stores a private copy of `text` under `key`, freed with the widget.
char* qwid_keep_copy(GtkWidget* widget, const char* key, const char* text);
// Label box for a control by the placement rule: NULL for "!" names, the label above
// for "^" names, else to the left. Returned unshown; the label inside is shown.
GtkWidget* add_label(const char* name);
// The identifier of a widget ("qwid_id"), or NULL.
const char* qwid_get_id(GtkWidget* widget);
// The first run of decimal digits in an option text (a padding or spacing), or `dflt`.
int qwid_first_number(const char* s, int dflt);
