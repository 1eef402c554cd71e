// Multi-column lists, the double list that moves rows between two lists with
// "Add ==>" and "<== Remove", and tree lists.
//
// A list lives inside its own scrolled window; the packers and notebooks pack that
// window when given the list.
#pragma once

#include <gtk/gtk.h>

#include "qwid/qwid_args.h"

#define QWID_DLIST_ID "Dlist_ID"
#define QWID_DLIST_LEFT "Dlist_LeftID"
#define QWID_DLIST_RIGHT "Dlist_RightID"
#define QWID_DLIST_MAXCOL 10

// Selection record of one side of a double list.
struct Dlist_data {
  char* Dlist_text[QWID_DLIST_MAXCOL] = {};  // texts of the selected row; [0] NULL when none
  int Dlist_row = 0;                          // selected (or last unselected) row
  int Dlist_ncol = 0;
};

// Create_Clist(name, funcsel, funcunsel, funccolsel, ncol, title1, width1, ...,
//              row texts (ncol at a time)..., NULL). Widths in characters; a NULL
// title leaves its heading empty. Returns the list (its parent is the scrolled window).
GtkWidget* Create_Clist_v(const char* name, QwidCallback funcsel, QwidCallback funcunsel, QwidCallback funccolsel,
                          int ncol, QArgs rest);
template <class... A>
GtkWidget* Create_Clist(const char* name, QwidCallback funcsel, QwidCallback funcunsel, QwidCallback funccolsel,
                        int ncol, A... rest) {
  const QArg list[] = {QArg(rest)..., QArg(nullptr)};
  return Create_Clist_v(name, funcsel, funcunsel, funccolsel, ncol, QArgs(list, sizeof...(A)));
}

GList* get_selected_first(GtkWidget* list);
void Deselect_Clist(GtkWidget* window, const char* wid, const char* lid);
// 1-based number of the first row whose first column is `str`, 0 if none.
int find_clistitem(GtkWidget* list, const char* str);

// Create_Dlist(name, funccolsel, title1, width1, ..., NULL): at most 10 columns.
GtkWidget* Create_Dlist_v(const char* name, QwidCallback funccolsel, QArgs columns);
template <class... A>
GtkWidget* Create_Dlist(const char* name, QwidCallback funccolsel, A... columns) {
  const QArg list[] = {QArg(columns)..., QArg(nullptr)};
  return Create_Dlist_v(name, funccolsel, QArgs(list, sizeof...(A)));
}
void Dlist_Commands(GtkWidget* button, gpointer id);

// Tree list with `nrcol` columns headed by `colhdr` (may be NULL). `sf` holds "h"
// and/or "v" for automatic scroll bars.
GtkWidget* Create_CTree_s(const char* name, QwidCallback func_sel, QwidCallback func_unsel, QwidCallback func_colsel,
                          QwidCallback func_clicked, QwidCallback func_expand, QwidCallback func_collapse,
                          const char* sf, int nrcol, const char* const* colhdr);
GtkWidget* Create_CTree(const char* name, QwidCallback func_sel, QwidCallback func_unsel, QwidCallback func_colsel,
                        QwidCallback func_expand, QwidCallback func_collapse, int nrcol, const char* const* colhdr);
// Appends a collapsed node under `parent` (NULL: top level) with one text per column.
GtkCTreeNode* Add_CLeaf(GtkWidget* ctree, GtkCTreeNode* parent, const char* const* text);
// The node under a button-1 press, or NULL; *double_click tells a double click.
GtkCTreeNode* ctree_get_buttonpress_info(GtkWidget* widget, GdkEventButton* event, gboolean* double_click);
