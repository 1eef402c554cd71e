// Lists, double lists and tree lists on GTK's column lists.
#include "qwid/listtree.h"

#include <cstring>
#include <string>
#include <vector>

#include "qwid/buttons.h"
#include "qwid/identity.h"
#include "qwid/packing.h"
#include "qwid/windows.h"

namespace {

// A width of 10 characters gives 80 pixels.
constexpr int kCharWidth = 8;  // pixels per character of a column width

struct Column {
  const char* title;
  int width;
};

// Builds the list inside a new scrolled window with automatic bars and returns the list, not the
// window; the window is the list's parent. Each given callback gets the list's own copy of `name`
// as data, or NULL when `name` is NULL.
GtkWidget* make_clist(const char* name, QwidCallback funcsel, QwidCallback funcunsel, QwidCallback funccolsel,
                      const std::vector<Column>& cols, QArgs* rows) {
  const int ncol = static_cast<int>(cols.size());
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  GtkWidget* list = gtk_clist_new(ncol);
  gtk_container_add(GTK_CONTAINER(scrolled), list);
  // The copy belongs to the list and lives as long as it does, so it stays valid as callback data
  // for every signal.
  const char* id = name ? qwid_keep_copy(list, QWID_ID, name) : nullptr;
  if (funcsel) g_signal_connect(list, "select_row", funcsel.f, const_cast<char*>(id));
  if (funcunsel) g_signal_connect(list, "unselect_row", funcunsel.f, const_cast<char*>(id));
  if (funccolsel) g_signal_connect(list, "click_column", funccolsel.f, const_cast<char*>(id));
  for (int i = 0; i < ncol; ++i) {
    gtk_clist_set_column_width(GTK_CLIST(list), i, cols[i].width * kCharWidth);
    if (cols[i].title) gtk_clist_set_column_title(GTK_CLIST(list), i, cols[i].title);
  }
  gtk_clist_column_titles_show(GTK_CLIST(list));
  // Headings stay passive, so clicks on them do nothing, unless a column callback is given; they
  // are made active at the end.
  gtk_clist_column_titles_passive(GTK_CLIST(list));
  // Rows are read `ncol` texts at a time until the texts end; e.g. with two columns and texts "a",
  // "b", "c", the row ("a", "b") is appended and "c" is dropped.
  if (rows && ncol > 0) {
    std::vector<gchar*> texts(static_cast<std::size_t>(ncol));
    for (;;) {
      bool complete = true;
      for (int i = 0; i < ncol; ++i) {
        const char* t = rows->next_str("row text");
        if (!t) {
          complete = false;  // a partly read row is dropped
          break;
        }
        texts[i] = const_cast<gchar*>(t);
      }
      if (!complete) break;
      gtk_clist_append(GTK_CLIST(list), texts.data());
    }
  }
  gtk_clist_set_shadow_type(GTK_CLIST(list), GTK_SHADOW_OUT);
  gtk_widget_show(list);
  gtk_widget_show(scrolled);
  if (funccolsel) gtk_clist_column_titles_active(GTK_CLIST(list));
  return list;
}

Dlist_data* dlist_record(GtkWidget* list) {
  return list ? static_cast<Dlist_data*>(g_object_get_data(G_OBJECT(list), QWID_DLIST_ID)) : nullptr;
}

// Select handler of both sides: stores the row and pointers to its texts in the first Dlist_ncol
// columns, the rest NULL, so a non-NULL [0] marks a selection.
void dlist_select(GtkWidget* list, gint row, gint, GdkEvent*, gpointer) {
  Dlist_data* d = dlist_record(list);
  if (!d) return;
  for (int i = 0; i < QWID_DLIST_MAXCOL; ++i) {
    d->Dlist_text[i] = nullptr;
    if (i < d->Dlist_ncol) gtk_clist_get_text(GTK_CLIST(list), row, i, &d->Dlist_text[i]);
  }
  d->Dlist_row = row;
}

void dlist_unselect(GtkWidget* list, gint row, gint, GdkEvent*, gpointer) {
  Dlist_data* d = dlist_record(list);
  if (!d) return;
  // All texts cleared marks this side as having no selection, so dlist_move does nothing.
  for (char*& t : d->Dlist_text) t = nullptr;
  d->Dlist_row = row;
}

void delete_dlist(gpointer p) { delete static_cast<Dlist_data*>(p); }

// Moves the selected row of `from` to the end of `to`. The texts are read from the
// list again: the pointers of the record may be stale once the list changed.
void dlist_move(GtkWidget* from, GtkWidget* to) {
  Dlist_data* d = dlist_record(from);
  if (!d || !d->Dlist_text[0]) return;
  const int row = d->Dlist_row;
  // The stored row may no longer exist, e.g. row 5 recorded while the list now has 3 rows.
  if (row < 0 || row >= GTK_CLIST(from)->rows) return;
  // Copied into owned strings so they survive the append and the removal of the source row.
  std::vector<std::string> keep;
  for (int i = 0; i < d->Dlist_ncol; ++i) {
    gchar* t = nullptr;
    gtk_clist_get_text(GTK_CLIST(from), row, i, &t);
    keep.emplace_back(t ? t : "");
  }
  std::vector<gchar*> texts;
  for (std::string& s : keep) texts.push_back(s.data());
  gtk_clist_append(GTK_CLIST(to), texts.data());
  gtk_clist_remove(GTK_CLIST(from), row);
  // The row is gone, so a second click without a new selection does nothing.
  for (char*& t : d->Dlist_text) t = nullptr;
}

}  // namespace

GtkWidget* Create_Clist_v(const char* name, QwidCallback funcsel, QwidCallback funcunsel, QwidCallback funccolsel,
                          int ncol, QArgs rest) {
  // Zero or a negative count becomes 1; whatever follows the title and width pairs is taken as row
  // texts.
  if (ncol < 1) ncol = 1;
  std::vector<Column> cols;
  for (int i = 0; i < ncol; ++i) {
    const char* title = rest.next_str("column title");
    const int width = static_cast<int>(rest.next_int("column width"));
    cols.push_back({title, width});
  }
  return make_clist(name, funcsel, funcunsel, funccolsel, cols, &rest);
}

GList* get_selected_first(GtkWidget* list) {
  if (!list || !GTK_IS_CLIST(list)) return nullptr;
  return GTK_CLIST(list)->selection;
}

// With `wid`, the window of that name is found first, then the list `lid` in it; if either is
// missing, nothing changes.
void Deselect_Clist(GtkWidget* window, const char* wid, const char* lid) {
  if (wid) window = Find_Window(window, wid);
  GtkWidget* list = window ? Find_Widget(window, lid) : nullptr;
  if (list && GTK_IS_CLIST(list)) gtk_clist_unselect_all(GTK_CLIST(list));
}

int find_clistitem(GtkWidget* list, const char* str) {
  if (!list || !GTK_IS_CLIST(list) || !str) return 0;
  const int rows = GTK_CLIST(list)->rows;
  for (int r = 0; r < rows; ++r) {
    gchar* text = nullptr;
    // Only column 0 is compared; r + 1 keeps 0 free for no match, so a match on the first row
    // returns 1.
    if (gtk_clist_get_text(GTK_CLIST(list), r, 0, &text) && text && std::strcmp(text, str) == 0) return r + 1;
  }
  return 0;
}

// The name is not used. Both sides get the same columns and handlers, and each its own record
// sized by the column count.
GtkWidget* Create_Dlist_v(const char*, QwidCallback funccolsel, QArgs columns) {
  std::vector<Column> cols;
  // At most QWID_DLIST_MAXCOL columns, the size of the record's text array; no titles at all gives
  // one untitled column of width 10.
  while (cols.size() < QWID_DLIST_MAXCOL) {
    const char* title = columns.next_str("column title");
    if (!title) break;
    cols.push_back({title, static_cast<int>(columns.next_int("column width"))});
  }
  if (cols.empty()) cols.push_back({nullptr, 10});
  // The fixed identifiers let Dlist_Commands find both sides from either button.
  GtkWidget* left = make_clist(QWID_DLIST_LEFT, G_CALLBACK(dlist_select), G_CALLBACK(dlist_unselect), funccolsel,
                               cols, nullptr);
  GtkWidget* right = make_clist(QWID_DLIST_RIGHT, G_CALLBACK(dlist_select), G_CALLBACK(dlist_unselect), funccolsel,
                                cols, nullptr);
  for (GtkWidget* l : {left, right}) {
    auto* d = new Dlist_data();
    d->Dlist_ncol = static_cast<int>(cols.size());
    g_object_set_data_full(G_OBJECT(l), QWID_DLIST_ID, d, delete_dlist);
  }
  // Both buttons run Dlist_Commands, which tells them apart by comparing its data with these two
  // labels.
  GtkWidget* buttons = Pack("", 'V', Create_Button("Add ==>", G_CALLBACK(Dlist_Commands)), 2,
                            Create_Button("<== Remove", G_CALLBACK(Dlist_Commands)), 2, nullptr);
  return Pack(nullptr, 'h', left, 2, buttons, 2, right, 2, nullptr);
}

void Dlist_Commands(GtkWidget* button, gpointer id) {
  const char* cmd = static_cast<const char*>(id);
  if (!cmd) return;
  // Both sides are found from the pressed button; without a record on each side nothing happens,
  // and any text other than the two labels is ignored.
  GtkWidget* left = Find_Widget(button, QWID_DLIST_LEFT);
  GtkWidget* right = Find_Widget(button, QWID_DLIST_RIGHT);
  if (!dlist_record(left) || !dlist_record(right)) return;
  if (std::strcmp(cmd, "Add ==>") == 0) dlist_move(left, right);
  else if (std::strcmp(cmd, "<== Remove") == 0) dlist_move(right, left);
}

GtkWidget* Create_CTree_s(const char* name, QwidCallback func_sel, QwidCallback func_unsel, QwidCallback func_colsel,
                          QwidCallback func_clicked, QwidCallback func_expand, QwidCallback func_collapse,
                          const char* sf, int nrcol, const char* const* colhdr) {
  // A count below 1 becomes 1. `sf` picks the bars: e.g. "v" gives an automatic vertical bar and
  // no horizontal one; NULL gives neither.
  if (nrcol < 1) nrcol = 1;
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled),
                                 (sf && std::strchr(sf, 'h')) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                 (sf && std::strchr(sf, 'v')) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
  // Column 0 holds the tree lines; with `colhdr` it must hold `nrcol` titles.
  GtkWidget* tree = colhdr ? gtk_ctree_new_with_titles(nrcol, 0, const_cast<gchar**>(colhdr)) : gtk_ctree_new(nrcol, 0);
  gtk_container_add(GTK_CONTAINER(scrolled), tree);
  for (int i = 0; i < nrcol; ++i) gtk_clist_set_column_auto_resize(GTK_CLIST(tree), i, TRUE);
  const char* id = name ? qwid_keep_copy(tree, QWID_ID, name) : nullptr;
  gpointer data = const_cast<char*>(id);
  if (func_sel) g_signal_connect(tree, "tree_select_row", func_sel.f, data);
  if (func_unsel) g_signal_connect(tree, "tree_unselect_row", func_unsel.f, data);
  if (func_colsel) g_signal_connect(tree, "click_column", func_colsel.f, data);
  if (func_clicked) g_signal_connect(tree, "button_press_event", func_clicked.f, data);
  if (func_expand) g_signal_connect(tree, "tree_expand", func_expand.f, data);
  if (func_collapse) g_signal_connect(tree, "tree_collapse", func_collapse.f, data);
  gtk_widget_show(tree);
  gtk_widget_show(scrolled);
  return tree;
}

GtkWidget* Create_CTree(const char* name, QwidCallback func_sel, QwidCallback func_unsel, QwidCallback func_colsel,
                        QwidCallback func_expand, QwidCallback func_collapse, int nrcol, const char* const* colhdr) {
  return Create_CTree_s(name, func_sel, func_unsel, func_colsel, QwidCallback(), func_expand, func_collapse, "hv",
                        nrcol, colhdr);
}

GtkCTreeNode* Add_CLeaf(GtkWidget* ctree, GtkCTreeNode* parent, const char* const* text) {
  if (!ctree || !GTK_IS_CTREE(ctree) || !text) return nullptr;
  // Sibling NULL appends at the end of `parent`'s children; spacing 1, no pixmaps, not a leaf and
  // not expanded.
  return gtk_ctree_insert_node(GTK_CTREE(ctree), parent, nullptr, const_cast<gchar**>(text), 1, nullptr, nullptr,
                               nullptr, nullptr, FALSE, FALSE);
}

GtkCTreeNode* ctree_get_buttonpress_info(GtkWidget* widget, GdkEventButton* event, gboolean* double_click) {
  // Cleared first so callers see FALSE on every early return, including presses of other buttons.
  if (double_click) *double_click = FALSE;
  if (!widget || !GTK_IS_CTREE(widget) || !event || event->button != 1) return nullptr;
  gint row = -1, col = -1;
  // Turns the press position into a row and column; fails when the press is outside any row.
  if (!gtk_clist_get_selection_info(GTK_CLIST(widget), static_cast<gint>(event->x), static_cast<gint>(event->y), &row,
                                    &col))
    return nullptr;
  GtkCTreeNode* node = gtk_ctree_node_nth(GTK_CTREE(widget), static_cast<guint>(row));
  if (node && double_click && event->type == GDK_2BUTTON_PRESS) *double_click = TRUE;
  return node;
}
