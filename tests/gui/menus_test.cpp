/*
 * Checks the menu, option-menu, notebook and toolbar builders of the widget helpers by walking the
 * GTK widget trees they return and by firing their items. Menus are built from path lists and
 * found again by path, and option menus keep a separate list that caps how many texts count as
 * real options. Each callback records its user data in a vector shared by every test of that kind,
 * so each test clears the vector right before it activates anything. Windows are closed through
 * WindowGuard at the end of each scope.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

// Holds the user data of each activated menu item in order; the menu tests pass the item's path as
// that data.
std::vector<std::string> activated;
void on_menu(GtkWidget*, gpointer id) { activated.emplace_back(static_cast<const char*>(id)); }

// Copies the container's children into a vector and frees only the GList, not the widgets it
// points to.
std::vector<GtkWidget*> children_of(GtkWidget* w) {
  std::vector<GtkWidget*> out;
  GList* l = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* p = l; p; p = p->next) out.push_back(GTK_WIDGET(p->data));
  g_list_free(l);
  return out;
}

// Gives an empty string for items with no label child, such as tearoffs and separators.
std::string item_label(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  return (child && GTK_IS_LABEL(child)) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// The main window's menu list.
GtkWidget* main_menu() {
  // Entries come as path, callback, kind triples ended by nullptr. "/Name" opens a top-level menu,
  // and "Name/" with nothing after the slash adds a separator (Edit's fourth child below).
  return Create_Menu(nullptr,
                     "/File", nullptr, 0,
                     "File/Keplerfile...", on_menu, BUTTON,
                     "File/Quit", on_menu, BUTTON,
                     "/Edit", nullptr, 0,
                     "Edit/Select sat...", on_menu, BUTTON,
                     "Edit/Show Kepler...", on_menu, BUTTON,
                     "Edit/", nullptr, 0,
                     "Edit/Preferences...", on_menu, BUTTON,
                     "/Zoom", nullptr, 0,
                     "Zoom/100% (f)", on_menu, BUTTON,
                     "Zoom/In pos (i)", on_menu, BUTTON,
                     "Zoom/Out pos (o)", on_menu, BUTTON,
                     "Zoom/In (I)", on_menu, BUTTON,
                     "Zoom/Out (O)", on_menu, BUTTON,
                     "/Predict", nullptr, 0,
                     "Predict/Predict...", on_menu, BUTTON,
                     "/Help", nullptr, 0,
                     "Help/Prog info...", on_menu, BUTTON,
                     "Help/Debug...", on_menu, BUTTON,
                     "Help/Search port", on_menu, BUTTON,
                     "Help/Calibrate", on_menu, BUTTON,
                     "Help/Upload time", on_menu, BUTTON,
                     nullptr);
}

TEST(Menus, MainMenuBarWithTearOffsSeparatorAndPaths) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "menu test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* bar = main_menu();
  ASSERT_NE(bar, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), bar);

  std::vector<std::string> tops;
  for (GtkWidget* item : children_of(bar)) tops.push_back(item_label(item));
  EXPECT_EQ(tops, (std::vector<std::string>{"File", "Edit", "Zoom", "Predict", "Help"}));

  for (GtkWidget* item : children_of(bar)) {
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    ASSERT_NE(sub, nullptr);
    const auto entries = children_of(sub);
    ASSERT_FALSE(entries.empty());
    // Every submenu, whatever its entries, must begin with a tearoff item.
    EXPECT_TRUE(GTK_IS_TEAROFF_MENU_ITEM(entries.front())) << item_label(item);
  }
  GtkWidget* edit = gtk_menu_item_get_submenu(GTK_MENU_ITEM(children_of(bar)[1]));
  const auto e = children_of(edit);
  // Edit holds five children: tearoff, "Select sat...", "Show Kepler...", the separator and
  // "Preferences...". The tearoff at index 0 shifts each entry up by one.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(item_label(e[2]), "Show Kepler...");
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(e[3]));
  EXPECT_EQ(item_label(e[4]), "Preferences...");

  // Lookups descend into submenus; the item passes its whole path to the callback.
  GtkWidget* in = Find_Widget(bar, "Zoom/In (I)");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(item_label(in), "In (I)");
  // A bare top-level name finds the menu bar item itself, here the third one.
  EXPECT_EQ(Find_Widget(bar, "Zoom"), children_of(bar)[2]);
  activated.clear();
  // Activation runs on_menu synchronously, so the vector is filled before the next check.
  gtk_menu_item_activate(GTK_MENU_ITEM(in));
  EXPECT_EQ(activated, (std::vector<std::string>{"Zoom/In (I)"}));
}

// A six-segment path is one level too deep. The whole build returns nullptr, and the valid "A/ok"
// entry after it does not rescue it.
TEST(Menus, TooDeepStopsTheBuild) {
  testing::internal::CaptureStderr();
  GtkWidget* bar = Create_Menu(nullptr, "/A", nullptr, 0, "A/b/c/d/e/f", on_menu, BUTTON, "A/ok", on_menu, BUTTON,
                               nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(err, "ERROR in CreateMenu: Too deep: A/b/c/d/e/f!\n");
}

TEST(Menus, CheckAndRadioItemsGroupAndSetByPath) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "menu check test", nullptr);
  WindowGuard guard(wnd);
  // The separator between Large and Red ends one radio group, so the two pairs form separate
  // groups.
  GtkWidget* bar = Create_Menu(nullptr, "/View", nullptr, 0, "View/Grid", on_menu, CHECK, "View/Small", on_menu, RADIO,
                               "View/Large", on_menu, RADIO, "View/", nullptr, 0, "View/Red", on_menu, RADIO,
                               "View/Blue", on_menu, RADIO, "tearoff", nullptr, 0, nullptr);
  ASSERT_NE(bar, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), bar);
  GtkWidget* small = Find_Widget(bar, "View/Small");
  GtkWidget* large = Find_Widget(bar, "View/Large");
  GtkWidget* red = Find_Widget(bar, "View/Red");
  GtkWidget* blue = Find_Widget(bar, "View/Blue");
  ASSERT_TRUE(small && large && red && blue);
  GSList* g1 = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(small));
  EXPECT_EQ(g1, gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(large)));
  EXPECT_EQ(g_slist_length(g1), 2u) << "the separator starts a new group";
  EXPECT_EQ(gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(red)),
            gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(blue)));

  activated.clear();
  // Set_Button returns 1 here. Checking the item also fires its callback once, with the item's
  // path.
  EXPECT_EQ(Set_Button(wnd, "View/Grid", 1), 1);
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Find_Widget(wnd, "View/Grid"))));
  EXPECT_EQ(Get_Button(wnd, "View/Grid"), 1);
  EXPECT_EQ(activated, (std::vector<std::string>{"View/Grid"}));
}

// Fifty-two texts against a limit of fifty: items 0 to 49 become options. Items 50 and 51 each
// print an error yet still take a row, so the model and the option list both count 52.
TEST(OptionMenus, FiftyTextsThenTooMuchItems) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "option test", nullptr);
  WindowGuard guard(wnd);
  std::vector<std::string> texts;
  for (int i = 0; i < 52; ++i) texts.push_back("item " + std::to_string(i));
  std::vector<const char*> ptrs;
  for (auto& t : texts) ptrs.push_back(t.c_str());
  GtkWidget* om = Create_Optionmenu("Choice", nullptr, 3);
  gtk_container_add(GTK_CONTAINER(wnd), om);
  testing::internal::CaptureStderr();
  Add_Options(wnd, "Choice", nullptr, 3, ptrs.data(), 52, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "ERROR: TOO MUCH Option items! Ignored item 50\nERROR: TOO MUCH Option items! Ignored item 51\n");

  GtkWidget* combo = Find_Widget(wnd, "Choice");
  ASSERT_TRUE(combo && GTK_IS_COMBO_BOX(combo));
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 52);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 51);
  gchar* shown = gtk_combo_box_get_active_text(GTK_COMBO_BOX(combo));
  // An ignored item's row shows this placeholder in place of its own text.
  EXPECT_STREQ(shown, "(too much items)");
  g_free(shown);
  // No option text is reported while a placeholder row is the active one.
  EXPECT_EQ(soption_menu_get_history(combo), nullptr);
  EXPECT_TRUE(Has_Option(wnd, "Choice", "item 49"));
  EXPECT_FALSE(Has_Option(wnd, "Choice", "item 50"));
  EXPECT_FALSE(Has_Option(wnd, "Choice", "item 51"));
  EXPECT_EQ(qwid_options_list(combo)->n, 52);

  // Index 7 is inside the fifty accepted items, so it becomes the history and can be read back by
  // text.
  Set_Optionsmenu(wnd, "Choice", 7);
  EXPECT_EQ(Get_Optionsmenu(wnd, "Choice"), 7);
  EXPECT_STREQ(soption_menu_get_history(combo), "item 7");
  EXPECT_TRUE(Get_Options(wnd, "item 7", "Choice"));
  // An index past the end is ignored rather than clamped to the last item.
  Set_Optionsmenu(wnd, "Choice", 500);  // no such item: nothing changes
  EXPECT_EQ(Get_Optionsmenu(wnd, "Choice"), 7);

  // A start index of 0 removes every row and also empties the side list, so later Has_Option
  // lookups fail.
  Remove_Options(combo, 0);
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 0);
  EXPECT_EQ(qwid_options_list(combo)->n, 0);
  EXPECT_FALSE(Has_Option(wnd, "Choice", "item 1"));
}

std::vector<std::string> option_calls;
void on_option(GtkWidget*, gpointer text) { option_calls.emplace_back(static_cast<const char*>(text)); }

TEST(OptionMenus, CallbackRunsOncePerItemWithItsText) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "option cb test", nullptr);
  WindowGuard guard(wnd);
  // The callback receives each item's own text as its data.
  GtkWidget* unit = Create_Optionmenu("^Mode", on_option, 0, "FM", "USB", "CW", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), unit);
  // Option menus set no top identifier, so the top-level lookup gives the same widget as the plain
  // lookup.
  EXPECT_EQ(Find_Top_Widget(wnd, "^Mode"), Find_Widget(wnd, "^Mode")) << "option menus set no top identifier";
  option_calls.clear();
  Set_Optionsmenu(wnd, "^Mode", 2);
  // Selecting index 2 runs the callback for every item in list order, not only for the chosen one.
  EXPECT_EQ(option_calls, (std::vector<std::string>{"FM", "USB", "CW"}));
  EXPECT_TRUE(Get_Option(wnd, "CW", "^Mode", "CW"));
}

TEST(Notebooks, PagesByTabText) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "notebook test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* empty = Create_Notebook(nullptr, 2, nullptr);
  EXPECT_EQ(Notebook_Get_Tabnr(empty, "track"), -1);
  // The empty notebook was never packed, so sinking the floating reference and dropping it frees
  // it.
  g_object_ref_sink(empty);
  g_object_unref(empty);

  GtkWidget* list = Create_Clist("passes", nullptr, nullptr, nullptr, 1, "Sat", 10, nullptr);
  GtkWidget* nb = Create_Notebook(nullptr, 2, "track", Create_Label("t"), "rotor", Create_Label("r"), "list", list,
                                  nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), nb);
  gtk_widget_show_all(wnd);
  EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(nb)), 3);
  // A list is packed inside a scrolled window, so the page is the list's parent, not the list.
  EXPECT_EQ(gtk_notebook_get_nth_page(GTK_NOTEBOOK(nb), 2), gtk_widget_get_parent(list)) << "a list goes in with its scrolled window";
  EXPECT_EQ(Notebook_Get_Tabnr(nb, "rotor"), 1);
  // Tab texts match case-sensitively.
  EXPECT_EQ(Notebook_Get_Tabnr(nb, "Rotor"), -1);
  EXPECT_TRUE(Notebook_Current_Is(nb, "track"));
  Notebook_Current_Set(nb, "rotor");
  EXPECT_TRUE(Notebook_Current_Is(nb, "rotor"));
  // Removing a tab text that is not there leaves all three pages.
  Notebook_Remove_Tab(nb, "no such tab");
  EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(nb)), 3);
  Notebook_Remove_Tab(nb, "track");
  EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(nb)), 2);
  // After "track" is removed, the later pages move down by one, so "list" goes from 2 to 1.
  EXPECT_EQ(Notebook_Get_Tabnr(nb, "list"), 1);
}

// Collects buttons tagged with toolbar text and does not descend into them. forall also visits
// internal children, which plain foreach would skip.
void collect_buttons(GtkWidget* w, std::vector<GtkWidget*>& out) {
  if (GTK_IS_BUTTON(w) && g_object_get_data(G_OBJECT(w), "qwid_toolbar_text")) {
    out.push_back(w);
    return;
  }
  if (!GTK_IS_CONTAINER(w)) return;
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* c, gpointer data) { collect_buttons(c, *static_cast<std::vector<GtkWidget*>*>(data)); }, &out);
}

std::vector<std::string> tool_calls;
void on_tool(GtkWidget*, gpointer text) { tool_calls.emplace_back(static_cast<const char*>(text)); }

TEST(Toolbar, ButtonsPassTheirText) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, "toolbar test", nullptr);
  WindowGuard guard(wnd);
  // Texts come in text, tooltip pairs. The "Last" pair has no tooltip, so it is built and then
  // ends the list, and the "Never"/"made" pair is never made.
  GtkWidget* tb = Create_Toolbar(on_tool, "Open", "Open a file", "Last", nullptr, "Never", "made", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), tb);
  std::vector<GtkWidget*> buttons;
  collect_buttons(tb, buttons);
  ASSERT_EQ(buttons.size(), 2u) << "the list ends after a pair without tooltip";
  tool_calls.clear();
  // Clicking each button runs on_tool with that button's text, in toolbar order.
  for (GtkWidget* b : buttons) gtk_button_clicked(GTK_BUTTON(b));
  EXPECT_EQ(tool_calls, (std::vector<std::string>{"Open", "Last"}));
}

}  // namespace
