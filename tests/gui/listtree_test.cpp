/*
 * Tests the list widgets built by the qwid helpers: Create_Clist with its rows and the lookup,
 * selection and deselection calls; the two-sided Dlist, whose buttons move the selected rows; and
 * Create_CTree with nodes added by Add_CLeaf. rows_of turns a list into one "a|b|c" string per
 * row, so a test can compare the whole contents with one vector. Each test builds its own window,
 * and a WindowGuard destroys it when the test ends.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

std::vector<std::string> rows_of(GtkWidget* list) {
  std::vector<std::string> out;
  GtkCList* cl = GTK_CLIST(list);
  // The row and column counts are read from the GtkCList struct fields.
  for (int r = 0; r < cl->rows; ++r) {
    std::string row;
    for (int c = 0; c < cl->columns; ++c) {
      gchar* t = nullptr;
      gtk_clist_get_text(cl, r, c, &t);
      // A cell with no text becomes an empty field, so it cannot be told apart from an empty
      // string.
      row += (c ? "|" : "") + std::string(t ? t : "");
    }
    out.push_back(row);
  }
  return out;
}

TEST(Clist, ColumnsRowsAndLookup) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "clist test", nullptr);
  WindowGuard guard(wnd);
  // Eight cell texts for three columns: two full rows, then a row of only two cells, which the
  // expected contents below show is dropped.
  GtkWidget* list = Create_Clist("sats", nullptr, nullptr, nullptr, 3, "Sat", 12, "Elev", 8, nullptr, 1,
                                 "AO-7", "12", "a", "ISS", "40", "b", "partial", "row", nullptr);
  GtkWidget* box = Pack(nullptr, 'v', list, 1, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), box);
  ASSERT_TRUE(GTK_IS_CLIST(list));
  // The list sits inside a scrolled window, which is what the packer puts in the box.
  EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(gtk_widget_get_parent(list)));
  EXPECT_EQ(gtk_widget_get_parent(gtk_widget_get_parent(list)), Find_Widget(wnd, "GTK_VBOX"))
      << "the packer packs the list's scrolled window";
  EXPECT_EQ(rows_of(list), (std::vector<std::string>{"AO-7|12|a", "ISS|40|b"})) << "a partly given row is dropped";
  EXPECT_EQ(GTK_CLIST(list)->column[0].width, 96);
  EXPECT_STREQ(gtk_clist_get_column_title(GTK_CLIST(list), 1), "Elev");
  EXPECT_EQ(Find_Widget(wnd, "sats"), list);

  // Row numbers come back counted from 1: AO-7 is in row 0 and gives 1, so 0 can only mean no
  // match.
  EXPECT_EQ(find_clistitem(list, "AO-7"), 1);
  EXPECT_EQ(find_clistitem(list, "ISS"), 2);
  EXPECT_EQ(find_clistitem(list, "12"), 0) << "only the first column is compared";
  EXPECT_EQ(find_clistitem(list, "none"), 0);

  gtk_clist_select_row(GTK_CLIST(list), 1, 0);
  ASSERT_NE(get_selected_first(list), nullptr);
  // The selection holds row numbers stored as pointers; row 1 is ISS.
  EXPECT_EQ(GPOINTER_TO_INT(get_selected_first(list)->data), 1);
  // Deselect_Clist is given the window, its title and the list name.
  Deselect_Clist(wnd, "clist test", "sats");
  EXPECT_EQ(get_selected_first(list), nullptr);
}

TEST(Dlist, RowsMoveBetweenTheSides) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "dlist test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* dl = Create_Dlist("choose", nullptr, "Name", 10, "Group", 6, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), dl);
  GtkWidget* left = Find_Widget(wnd, "Dlist_LeftID");
  GtkWidget* right = Find_Widget(wnd, "Dlist_RightID");
  ASSERT_TRUE(left && right);
  const char* r1[] = {"AO-7", "amateur"};
  const char* r2[] = {"NOAA 19", "weather"};
  gtk_clist_append(GTK_CLIST(left), const_cast<gchar**>(r1));
  gtk_clist_append(GTK_CLIST(left), const_cast<gchar**>(r2));
  GtkWidget* add = Find_Widget(wnd, "Add ==>");
  GtkWidget* remove = Find_Widget(wnd, "<== Remove");
  ASSERT_TRUE(add && remove);

  gtk_button_clicked(GTK_BUTTON(add));  // nothing selected: nothing moves
  EXPECT_EQ(rows_of(left).size(), 2u);
  EXPECT_TRUE(rows_of(right).empty());

  // Row 1 is NOAA 19; Add moves only that row, so AO-7 stays alone on the left.
  gtk_clist_select_row(GTK_CLIST(left), 1, 0);
  gtk_button_clicked(GTK_BUTTON(add));
  EXPECT_EQ(rows_of(left), (std::vector<std::string>{"AO-7|amateur"}));
  EXPECT_EQ(rows_of(right), (std::vector<std::string>{"NOAA 19|weather"}));
  gtk_button_clicked(GTK_BUTTON(add));  // the selection went with the row
  EXPECT_EQ(rows_of(right).size(), 1u);

  gtk_clist_select_row(GTK_CLIST(right), 0, 0);
  gtk_button_clicked(GTK_BUTTON(remove));
  // The row removed from the right comes back after AO-7, which restores the order the left side
  // started with.
  EXPECT_EQ(rows_of(left), (std::vector<std::string>{"AO-7|amateur", "NOAA 19|weather"}));
  EXPECT_TRUE(rows_of(right).empty());
}

TEST(CTree, NodesUnderParents) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "ctree test", nullptr);
  WindowGuard guard(wnd);
  const char* hdr[] = {"Group", "Count"};
  GtkWidget* tree = Create_CTree("groups", nullptr, nullptr, nullptr, nullptr, nullptr, 2, hdr);
  // The window gets the tree's parent, the container the tree was packed into, and not the tree
  // itself.
  gtk_container_add(GTK_CONTAINER(wnd), gtk_widget_get_parent(tree));
  const char* top[] = {"weather", "2"};
  const char* leaf[] = {"NOAA 19", ""};
  GtkCTreeNode* t = Add_CLeaf(tree, nullptr, top);
  GtkCTreeNode* l = Add_CLeaf(tree, t, leaf);
  ASSERT_TRUE(t && l);
  EXPECT_EQ(GTK_CTREE_ROW(l)->parent, t);
  // A node that was just given a child has not been expanded.
  EXPECT_FALSE(GTK_CTREE_ROW(t)->expanded);
  EXPECT_EQ(Find_Widget(wnd, "groups"), tree);

  GdkEventButton ev{};
  ev.type = GDK_BUTTON_PRESS;
  ev.button = 3;
  // Preset to TRUE so the check below shows the call wrote FALSE even though it found no node.
  gboolean dbl = TRUE;
  // With the coordinates left at zero, this right-button press finds no node.
  EXPECT_EQ(ctree_get_buttonpress_info(tree, &ev, &dbl), nullptr);
  EXPECT_FALSE(dbl);
}

}  // namespace
