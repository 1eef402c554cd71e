// Controls: labels, buttons, toggles, radios, entries, LEDs, Create_ButtonArray and
// the setters and getters by identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

// Records every callback as "identifier" strings.
std::vector<std::string> calls;
// Every control's handler has this shape; the identifier arrives as user data, and a null one is
// stored as "(null)" so a string is never built from a null pointer and the vector comparisons
// still work.
void record(GtkWidget*, char* id) { calls.emplace_back(id ? id : "(null)"); }

// Wraps each test's packed content in a toplevel, so that lookups by identifier starting from wnd
// reach every control. calls is cleared only after the content is built, so any callback fired
// while a control was created or packed is dropped before the test body reads calls.
struct Window {
  GtkWidget* wnd;
  explicit Window(GtkWidget* content) : wnd(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    gtk_container_add(GTK_CONTAINER(wnd), content);
    calls.clear();
  }
  // Destroying the toplevel also destroys all the packed content, so no widgets are carried into
  // the next test.
  ~Window() { gtk_widget_destroy(wnd); }
};

const char* button_label(GtkWidget* b) { return gtk_button_get_label(GTK_BUTTON(b)); }

// A label formats its printf-style arguments, and the formatted text becomes its identifier: "%d
// sats" with 12 gives "12 sats". A null format gives a label with no identifier. A leading '!' on
// a button gives it no label child, yet clicking still passes the full identifier, '!' included,
// to the callback.
TEST(Buttons, LabelsAndPushButtons) {
  GtkWidget* l = Create_Label("%d sats", 12);
  GtkWidget* empty = Create_Label(nullptr);
  GtkWidget* b = Create_Button("Download", record);
  GtkWidget* bare = Create_Button("!pos cursor", record);
  Window w(Pack(nullptr, 'v', l, 0, empty, 0, b, 0, bare, 0, NULL));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(l)), "12 sats");
  EXPECT_STREQ(qwid_get_id(l), "12 sats");
  EXPECT_EQ(qwid_get_id(empty), nullptr);
  EXPECT_STREQ(button_label(b), "Download");
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(bare)), nullptr) << "no label for !";
  gtk_button_clicked(GTK_BUTTON(b));
  gtk_button_clicked(GTK_BUTTON(bare));
  EXPECT_EQ(calls, (std::vector<std::string>{"Download", "!pos cursor"}));
  // Controls are expected to be visible at creation, before the window itself is shown.
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(b));
}

// An "A/B" toggle identifier shows A when off and B when on. Update_Togglelabel rewrites the label
// from the current state and returns TRUE for an active A/B toggle. In "a//b" the doubled slash is
// no separator, so the label stays whole and the call returns FALSE.
TEST(Buttons, ToggleLabelsFollowState) {
  GtkWidget* t = Create_Toggle("L Freq/H Freq", record, FALSE);
  GtkWidget* plain = Create_Toggle("a//b", record, FALSE);
  GtkWidget* on = Create_Toggle("Disabled/Enabled", record, TRUE);
  Window w(Pack(nullptr, 'v', t, 0, plain, 0, on, 0, NULL));
  EXPECT_TRUE(calls.empty()) << "no callback at creation";
  EXPECT_STREQ(button_label(t), "L Freq");
  EXPECT_STREQ(button_label(plain), "a//b") << "// is no separator";
  // Creating the toggle active leaves the off half on its label; only the Update_Togglelabel call
  // below switches it.
  EXPECT_STREQ(button_label(on), "Disabled") << "the label is not switched at creation";
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(on)));
  EXPECT_TRUE(Update_Togglelabel(on));
  EXPECT_STREQ(button_label(on), "Enabled");
  EXPECT_FALSE(Update_Togglelabel(plain)) << "no A/B data";
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(t), TRUE);
  EXPECT_TRUE(Update_Togglelabel(t));
  EXPECT_STREQ(button_label(t), "H Freq");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(t), FALSE);
  EXPECT_FALSE(Update_Togglelabel(t));
  EXPECT_STREQ(button_label(t), "L Freq");
}

// Set_Button looks up the identifier in the whole window, not only under the widget passed (p
// here). It returns 1 when the identifier is found and 0 otherwise. It sets the state and runs the
// callback even when the state already matches, as "Run/Stop" was created TRUE.
TEST(Buttons, SetButtonRunsCallbackEvenWhenUnchanged) {
  GtkWidget* t = Create_Toggle("Run/Stop", record, TRUE);
  GtkWidget* c = Create_Check("Auto sel", record, FALSE);
  GtkWidget* p = Create_Button("Go", record);
  Window w(Pack(nullptr, 'v', t, 0, c, 0, p, 0, NULL));
  ASSERT_EQ(Set_Button(p, "Run/Stop", TRUE), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Run/Stop"}));
  EXPECT_STREQ(button_label(t), "Stop") << "the label is updated";
  EXPECT_EQ(Get_Button(p, "Run/Stop"), 1);
  calls.clear();
  // Reading through w.wnd instead of p gives the same control, since the lookup spans the window.
  Set_Button(p, "Auto sel", TRUE);
  EXPECT_EQ(Get_Button(w.wnd, "Auto sel"), 1);
  // A push button has no state: Set_Button still runs its callback, but Get_Button reads 0 for it.
  Set_Button(p, "Go", FALSE);
  EXPECT_EQ(calls, (std::vector<std::string>{"Auto sel", "Go"}));
  EXPECT_EQ(Set_Button(p, "missing", 1), 0);
  EXPECT_EQ(Get_Button(p, "missing"), 0);
  EXPECT_EQ(Get_Button(p, "Go"), 0) << "a push button has no state";
  calls.clear();
  // Set_All_Buttons turns off the toggle and the check and switches the toggle label back to its
  // off half; exactly two callbacks are expected.
  Set_All_Buttons(w.wnd, FALSE);
  EXPECT_EQ(Get_Button(p, "Run/Stop"), 0);
  EXPECT_EQ(Get_Button(p, "Auto sel"), 0);
  EXPECT_STREQ(button_label(t), "Run");
  EXPECT_EQ(calls.size(), 2u);
}

// Giving Pack the identifier "!grp" makes the box itself findable. Set_Local_Button searches only
// under the widget passed and changes state without running the callback. "U" is in the same
// window but outside grp, so it is not found.
TEST(Buttons, LocalButtonsStaySilent) {
  GtkWidget* t = Create_Toggle("T", record, FALSE);
  GtkWidget* grp = Pack("!grp", 'h', t, 0, NULL);
  GtkWidget* other = Create_Toggle("U", record, FALSE);
  Window w(Pack(nullptr, 'v', grp, 0, other, 0, NULL));
  EXPECT_EQ(Set_Local_Button(grp, "T", TRUE), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Get_Local_Button(grp, "T"), 1);
  EXPECT_EQ(Set_Local_Button(grp, "U", TRUE), 0) << "outside the subtree";
}

// Get_Button on a control that is not a button returns 0 and prints one diagnostic line to stdout
// that names the identifier between '>' and '<'; the text is compared exactly.
TEST(Buttons, GetButtonOnEntryPrintsDiagnostic) {
  GtkWidget* e = Create_Entry("!Host", nullptr, "%s", "x");
  Window w(Pack(nullptr, 'v', e, 0, NULL));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Get_Button(w.wnd, "!Host"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "buttons:  gtk_is_button verwacht... id=>!Host<\n");
}

// Desensitising an active toggle runs its callback once and leaves it active. Both Sense_Button
// and Show_Button return 1 when the identifier is found and 0 when it is not.
TEST(Buttons, SenseButtonOnActiveToggleRunsCallbackOnce) {
  GtkWidget* t = Create_Toggle("Track", record, TRUE);
  GtkWidget* e = Create_Entry("^Sat. uploaded", nullptr, "%-10s", "");
  Window w(Pack(nullptr, 'v', t, 0, e, 0, NULL));
  EXPECT_EQ(Sense_Button(w.wnd, "Track", FALSE), 1);
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(t));
  EXPECT_EQ(calls, (std::vector<std::string>{"Track"}));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(t)));
  // A labelled entry is affected as a whole unit, label included.
  EXPECT_EQ(Sense_Button(t, "^Sat. uploaded", FALSE), 1);
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(e));
  EXPECT_EQ(Show_Button(t, "^Sat. uploaded", FALSE), 1);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(e));
  EXPECT_EQ(Sense_Button(t, "nothing", FALSE), 0);
  EXPECT_EQ(Show_Button(t, "nothing", TRUE), 0);
}

// An option menu built directly with GTK gets its identifier through Add_WidgetID. The value 2
// selects the third item by index, and that item's activate handler fires with the item name as
// its user data.
TEST(Buttons, OptionMenuSelectsItemAndRunsItsCallback) {
  GtkWidget* om = gtk_option_menu_new();
  GtkWidget* menu = gtk_menu_new();
  const char* names[] = {"zero", "one", "two"};
  for (const char* n : names) {
    GtkWidget* item = gtk_menu_item_new_with_label(n);
    g_signal_connect(item, "activate", G_CALLBACK(record), const_cast<char*>(n));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_option_menu_set_menu(GTK_OPTION_MENU(om), menu);
  Add_WidgetID(om, "Mode");
  Window w(Pack(nullptr, 'v', om, 0, NULL));
  EXPECT_EQ(Set_Button(w.wnd, "Mode", 2), 1);
  EXPECT_EQ(gtk_option_menu_get_history(GTK_OPTION_MENU(om)), 2);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "two");
}

// Menu items are found by the path registered with Add_WidgetID and are read and set with the
// button calls. Set_Local_Button from the bar still reaches the item in the submenu. A null
// identifier makes Get_Button read the widget passed.
TEST(Buttons, MenuCheckItemByPath) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* view = gtk_menu_item_new_with_label("View");
  Add_WidgetID(view, "View");
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* grid = gtk_check_menu_item_new_with_label("Grid");
  Add_WidgetID(grid, "View/Grid");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), grid);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(view), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), view);
  Window w(Pack(nullptr, 'v', bar, 0, NULL));
  EXPECT_EQ(Get_Button(w.wnd, "View/Grid"), 0);
  EXPECT_EQ(Set_Button(w.wnd, "View/Grid", TRUE), 1);
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(grid)));
  EXPECT_EQ(Get_Button(w.wnd, "View/Grid"), 1);
  EXPECT_EQ(Set_Local_Button(bar, "View/Grid", FALSE), 1);
  EXPECT_EQ(Get_Button(grid, nullptr), 0);
}

// Radios join the previous radio's group until one is created with TRUE, which starts a new group:
// A and B share one group, and C starts another that D joins. Clicking B activates it and clears
// A. As with buttons, '!' gives no label child.
TEST(Buttons, RadioGroups) {
  GtkWidget* a = Create_Radio("A", TRUE, record);
  GtkWidget* b = Create_Radio("B", FALSE, record);
  GtkWidget* c = Create_Radio("C", TRUE, record);
  GtkWidget* d = Create_Radio("!D", FALSE, record);
  Window w(Pack(nullptr, 'v', a, 0, b, 0, c, 0, d, 0, NULL));
  EXPECT_EQ(gtk_radio_button_get_group(GTK_RADIO_BUTTON(a)), gtk_radio_button_get_group(GTK_RADIO_BUTTON(b)));
  EXPECT_EQ(gtk_radio_button_get_group(GTK_RADIO_BUTTON(c)), gtk_radio_button_get_group(GTK_RADIO_BUTTON(d)));
  EXPECT_NE(gtk_radio_button_get_group(GTK_RADIO_BUTTON(a)), gtk_radio_button_get_group(GTK_RADIO_BUTTON(c)));
  gtk_button_clicked(GTK_BUTTON(b));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(a)));
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(d)), nullptr);
}

// The group carries over from one Create_Radio call to the next. After the earlier radio is
// destroyed, the new one must form a group of length 1 instead of joining it. ref_sink keeps the
// never-packed radio alive through the destroy, and unref then releases it.
TEST(Buttons, RadioAfterDestroyedRadioStartsFresh) {
  GtkWidget* a = Create_Radio("A", TRUE, nullptr);
  g_object_ref_sink(a);
  gtk_widget_destroy(a);
  g_object_unref(a);
  GtkWidget* b = Create_Radio("B", FALSE, nullptr);
  Window w(Pack(nullptr, 'v', b, 0, NULL));
  EXPECT_EQ(g_slist_length(gtk_radio_button_get_group(GTK_RADIO_BUTTON(b))), 1u);
}

// A plain check has a label child and may start active without running its callback. '^' wraps the
// check in a vbox with the text above it, and lookup by identifier returns the inner check, which
// has no label child. '!' gives no label at all.
TEST(Buttons, CheckVariants) {
  GtkWidget* plain = Create_Check("Auto", record, TRUE);
  GtkWidget* above = Create_Check("^Above", record, FALSE);
  GtkWidget* bare = Create_Check("!Bare", record, FALSE);
  Window w(Pack(nullptr, 'v', plain, 0, above, 0, bare, 0, NULL));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(plain)));
  EXPECT_STREQ(button_label(plain), "Auto");
  ASSERT_TRUE(GTK_IS_VBOX(above));
  GtkWidget* inner = Find_Widget(w.wnd, "^Above");
  ASSERT_TRUE(GTK_IS_CHECK_BUTTON(inner));
  EXPECT_EQ(gtk_widget_get_parent(inner), above);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(inner)), nullptr);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(bare)), nullptr);
}

// The width is taken from the format: "%-20s" gives 22 chars and "%-8s" gives 10, i.e. the format
// width plus 2. An entry with no handler is read-only. "!^" yields a bare entry that keeps its
// full identifier. With '^', Find_Top_Widget returns the vbox unit while Find_Widget returns the
// entry inside it. A plain label yields an hbox unit.
TEST(Entries, WidthTrimLabelsAndIdentifiers) {
  GtkWidget* wide = Create_Entry("!wide", nullptr, "%-20s", "");
  GtkWidget* bare = Create_Entry("!^Connection", nullptr, "%s", "COM1");
  GtkWidget* above = Create_Entry("^Sat. uploaded", nullptr, "%s", "ISS");
  GtkWidget* left = Create_Entry("Dist [km]", record, "%6.1f", 12.25);
  Window w(Pack(nullptr, 'v', wide, 0, bare, 0, above, 0, left, 0, NULL));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(wide)), "");
  EXPECT_EQ(gtk_entry_get_width_chars(GTK_ENTRY(wide)), 22);
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(wide))) << "no handler: display field";
  EXPECT_TRUE(GTK_IS_ENTRY(bare));
  EXPECT_STREQ(qwid_get_id(bare), "!^Connection");
  ASSERT_TRUE(GTK_IS_VBOX(above));
  EXPECT_EQ(Find_Top_Widget(w.wnd, "^Sat. uploaded"), above);
  GtkWidget* e = Find_Widget(w.wnd, "^Sat. uploaded");
  ASSERT_TRUE(GTK_IS_ENTRY(e));
  EXPECT_STREQ(Get_Entry(w.wnd, "^Sat. uploaded"), "ISS");
  ASSERT_TRUE(GTK_IS_HBOX(left));
  GtkWidget* le = Find_Widget(w.wnd, "Dist [km]");
  // "%6.1f" gives one decimal padded to six characters, hence the two leading spaces.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(le)), "  12.2");
  EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(le)));
  // Set_Entry reformats the text, returns 1 and runs the entry's callback once. Set_Entry1 stores
  // its text unformatted, so "%d" stays literal. Set_Local_Entry only searches inside the widget
  // passed. An unknown identifier gives 0 from the setters and null from Get_Entry.
  EXPECT_EQ(Set_Entry(w.wnd, "Dist [km]", "%.3f", 1.5), 1);
  EXPECT_STREQ(Get_Entry(w.wnd, "Dist [km]"), "1.500");
  EXPECT_EQ(calls, (std::vector<std::string>{"Dist [km]"}));
  EXPECT_EQ(Set_Entry1(w.wnd, "!wide", "plain %d"), 1);
  EXPECT_STREQ(Get_Entry(wide, nullptr), "plain %d");
  EXPECT_EQ(Set_Local_Entry(above, "^Sat. uploaded", "%s", "AO-7"), 1);
  EXPECT_EQ(Set_Local_Entry(above, "!wide", "%s", "x"), 0);
  EXPECT_EQ(Set_Entry(w.wnd, "missing", "%d", 1), 0);
  EXPECT_EQ(Get_Entry(w.wnd, "missing"), nullptr);
  EXPECT_EQ(Set_Entry(w.wnd, "!Bare-not-entry", "%d", 1), 0);
}

// The completion model holds one row per name passed. Add_To_Compllist appends to the end, with
// the text in column 0, so "NOAA 19" becomes row 3.
TEST(Entries, CompletionList) {
  const char* names[] = {"ISS (ZARYA)", "AO-7", "SO-50"};
  GtkWidget* unit = Create_Entry_compl("Satellite", record, names, 3, "%-12s", "");
  Window w(Pack(nullptr, 'v', unit, 0, NULL));
  GtkWidget* e = Find_Widget(w.wnd, "Satellite");
  ASSERT_TRUE(GTK_IS_ENTRY(e));
  EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(e)));
  GtkEntryCompletion* c = gtk_entry_get_completion(GTK_ENTRY(e));
  ASSERT_NE(c, nullptr);
  GtkTreeModel* m = gtk_entry_completion_get_model(c);
  EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), 3);
  Add_To_Compllist(w.wnd, "Satellite", "NOAA 19");
  EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), 4);
  GtkTreeIter it;
  ASSERT_TRUE(gtk_tree_model_iter_nth_child(m, &it, nullptr, 3));
  gchar* s = nullptr;
  gtk_tree_model_get(m, &it, 0, &s, -1);
  EXPECT_STREQ(s, "NOAA 19");
  g_free(s);
}

// The test expects 0x0F0 to give a full green channel (0xffff) and 0xF00 a full red one. Set_Led
// replaces the whole colour, so green drops to 0. The insensitive foreground keeps red at 0, the
// LED requests 10×10, and after realizing it has its own GdkWindow. For a '!' LED, the widget
// returned holds the GtkLed as object user data.
TEST(Leds, UnitsAndColour) {
  GtkWidget* labelled = Create_Led("Link", 0x0F0);
  GtkWidget* above = Create_Led("^Sat", 0xF00);
  GtkWidget* bare = Create_Led("!led", 0x00F);
  Window w(Pack(nullptr, 'v', labelled, 0, above, 0, bare, 0, NULL));
  // Flushing after show_all realizes the LED, so its style and window can be read.
  gtk_widget_show_all(w.wnd);
  gui_flush();
  GtkWidget* led = Find_Widget(w.wnd, "Link");
  ASSERT_TRUE(GTK_IS_LED(led));
  EXPECT_EQ(gtk_widget_get_style(led)->fg[GTK_STATE_NORMAL].green, 0xffff);
  EXPECT_EQ(gtk_widget_get_style(led)->fg[GTK_STATE_INSENSITIVE].red, 0);
  Set_Led(w.wnd, "Link", 0xF00);
  EXPECT_EQ(gtk_widget_get_style(led)->fg[GTK_STATE_NORMAL].red, 0xffff);
  EXPECT_EQ(gtk_widget_get_style(led)->fg[GTK_STATE_NORMAL].green, 0);
  GtkRequisition req;
  gtk_widget_size_request(led, &req);
  EXPECT_EQ(req.width, 10);
  EXPECT_EQ(req.height, 10);
  EXPECT_TRUE(GTK_IS_VBOX(above));
  EXPECT_TRUE(GTK_IS_LED(Find_Widget(w.wnd, "^Sat")));
  EXPECT_TRUE(GTK_IS_LED(gtk_object_get_user_data(GTK_OBJECT(bare))));
  EXPECT_TRUE(GTK_WIDGET_REALIZED(led));
  EXPECT_NE(led->window, w.wnd->window) << "the LED has its own window";
}

// Catches the LED's own argument-check reports.
std::vector<std::string> led_reports;
// Stores the message text of each critical log in the "qwid" domain.
void catch_led(const gchar*, GLogLevelFlags, const gchar* message, gpointer) { led_reports.emplace_back(message); }

// A fresh LED has no values allocated, so index 0 fails the range check; a null LED fails its own
// check. Each failure is expected to log exactly one critical message. The handler is removed
// before the size check so that a failed assertion cannot leave it installed. ref_sink keeps the
// unpacked box owned until the final unref.
TEST(Leds, SetValueRejectsEveryIndex) {
  const guint h = g_log_set_handler("qwid", G_LOG_LEVEL_CRITICAL, catch_led, nullptr);
  led_reports.clear();
  GtkWidget* box = gtk_led_new();
  g_object_ref_sink(box);
  GtkLed* led = GTK_LED(gtk_object_get_user_data(GTK_OBJECT(box)));
  EXPECT_EQ(led->values, nullptr);
  EXPECT_EQ(led->num_values, 0);
  gtk_led_set_value(led, 0, 5);
  gtk_led_set_value(nullptr, 0, 5);
  g_log_remove_handler("qwid", h);
  ASSERT_EQ(led_reports.size(), 2u);
  EXPECT_NE(led_reports[0].find("index < led->num_values && index >= 0"), std::string::npos);
  EXPECT_NE(led_reports[1].find("led != NULL"), std::string::npos);
  gtk_widget_destroy(box);
  g_object_unref(box);
}

// Where the table put a widget: (column, row).
std::pair<guint, guint> cell_of(GtkWidget* table, GtkWidget* w) {
  while (w && gtk_widget_get_parent(w) != table) w = gtk_widget_get_parent(w);
  // 99 marks "not in the table": when w has no ancestor that is a direct child of the table, the
  // loop ends at null and both stay 99. Climbing makes a labelled unit report the cell of its
  // outer box.
  guint l = 99, t = 99;
  if (w) gtk_container_child_get(GTK_CONTAINER(table), w, "left-attach", &l, "top-attach", &t, NULL);
  return {l, t};
}

// A positive nh fills rows nh columns wide; a negative nh fills columns |nh| rows tall, so
// positions are transposed. With nh 2, b2 sits at column 0, row 1; with nh -2 it sits at column 1,
// row 0.
TEST(ButtonArray, CellPositionsForPositiveAndNegativeWidth) {
  for (int nh : {2, -2}) {
    SCOPED_TRACE(nh);
    GtkWidget* t = Create_ButtonArray(nullptr, record, nh, BUTTON, "b0", BUTTON, "b1", BUTTON, "b2", BUTTON, "b3",
                                      BUTTON, "b4", 0);
    Window w(Pack(nullptr, 'v', t, 0, NULL));
    ASSERT_TRUE(GTK_IS_TABLE(t));
    const std::pair<guint, guint> expect[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    for (int i = 0; i < 5; i++) {
      const std::string id = "b" + std::to_string(i);
      auto [col, row] = cell_of(t, Find_Widget(w.wnd, id.c_str()));
      if (nh > 0) {
        EXPECT_EQ(col, expect[i].first) << id;
        EXPECT_EQ(row, expect[i].second) << id;
      } else {
        EXPECT_EQ(row, expect[i].first) << id;
        EXPECT_EQ(col, expect[i].second) << id;
      }
    }
  }
}

// With 3 columns, the N kinds still take a cell: NTOGGLE fills (2,0) and NBUTTON fills (1,1),
// which puts "Check" at column 2. LABEL NULL takes (1,4), which pushes "r4" to row 5.
TEST(ButtonArray, EveryKindConsumesItsArguments) {
  // Each "N" kind takes the arguments of its twin and leaves its cell empty; the
  // entries after it still read their own arguments.
  GtkWidget* frame = Create_ButtonArray(
      "Controls", record, 3,                       //
      LABEL, "Label", TOGGLE, "Off/On", 1,         // row 0
      NTOGGLE, "gone", 1,                          //
      BUTTON, "Push", NBUTTON, "gone",             // row 1
      CHECK, "Check",                              //
      CHECKI, "Checked", 1, RADIO, "r1", RADIO, "r2",  // row 2
      LED, "Lamp", 0xF00, NENTRY, "gone", "%d %s", 7, "text",  // row 3
      ENTRY, "Freq", "%5d kHz %s|%c|%x|%4.1f", 145, "FM", 'x', 255, 2.5,
      ENTRY_NOFUNC, "!ro", "%-8s", "ab",             // row 4
      LABEL, NULL, RADIOs, "r3", RADIOn, "r4",     //
      0);
  Window w(Pack(nullptr, 'v', frame, 0, NULL));
  ASSERT_TRUE(GTK_IS_FRAME(frame));
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Controls");
  // The table is the first child of the box found under the name "GTK_HBOX".
  GtkWidget* table = Find_Widget(w.wnd, "GTK_HBOX");
  ASSERT_NE(table, nullptr);
  GList* kids = gtk_container_get_children(GTK_CONTAINER(table));
  table = GTK_WIDGET(kids->data);
  g_list_free(kids);
  ASSERT_TRUE(GTK_IS_TABLE(table));

  struct Cell {
    const char* id;
    guint col, row;
  } cells[] = {{"Label", 0, 0}, {"Off/On", 1, 0}, {"Push", 0, 1},  {"Check", 2, 1}, {"Checked", 0, 2},
               {"r1", 1, 2},    {"r2", 2, 2},     {"Lamp", 0, 3},  {"Freq", 2, 3},  {"!ro", 0, 4},
               {"r3", 2, 4},    {"r4", 0, 5}};
  for (const Cell& c : cells) {
    GtkWidget* x = Find_Widget(w.wnd, c.id);
    ASSERT_NE(x, nullptr) << c.id;
    auto [col, row] = cell_of(table, x);
    EXPECT_EQ(col, c.col) << c.id;
    EXPECT_EQ(row, c.row) << c.id;
  }
  EXPECT_EQ(Find_Widget(w.wnd, "gone"), nullptr);
  EXPECT_TRUE(Get_Button(w.wnd, "Off/On"));
  EXPECT_TRUE(Get_Button(w.wnd, "Checked"));
  EXPECT_FALSE(Get_Button(w.wnd, "Check"));
  // Each conversion consumes one argument of its own type: 145 gives "  145", 'x' gives "x", 255
  // under %x gives "ff" and 2.5 under %4.1f gives " 2.5".
  EXPECT_STREQ(Get_Entry(w.wnd, "Freq"), "  145 kHz FM|x|ff| 2.5");
  EXPECT_STREQ(Get_Entry(w.wnd, "!ro"), "ab");
  GtkWidget* ro = Find_Widget(w.wnd, "!ro");
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(ro)));
  EXPECT_EQ(gtk_entry_get_width_chars(GTK_ENTRY(ro)), 10);
  auto group = [&](const char* id) { return gtk_radio_button_get_group(GTK_RADIO_BUTTON(Find_Widget(w.wnd, id))); };
  EXPECT_EQ(group("r1"), group("r2"));
  EXPECT_EQ(group("r3"), group("r4"));
  EXPECT_NE(group("r1"), group("r3"));
  // The array's callback serves every control.
  calls.clear();
  // Pressing the push button and setting the entry both run the array's single callback with each
  // control's own identifier.
  Set_Button(w.wnd, "Push", 0);
  Set_Entry(w.wnd, "Freq", "%s", "1");
  EXPECT_EQ(calls, (std::vector<std::string>{"Push", "Freq"}));
}

// A BUTTON between radios ends the group, so "c" starts a new one. With nh 0 all four cells fit in
// row 0, and "c" lands in column 3.
TEST(ButtonArray, RadioAfterOtherKindStartsNewGroup) {
  GtkWidget* t = Create_ButtonArray(nullptr, nullptr, 0, RADIO, "a", RADIO, "b", BUTTON, "x", RADIO, "c", 0);
  Window w(Pack(nullptr, 'v', t, 0, NULL));
  auto group = [&](const char* id) { return gtk_radio_button_get_group(GTK_RADIO_BUTTON(Find_Widget(w.wnd, id))); };
  EXPECT_EQ(group("a"), group("b"));
  EXPECT_NE(group("a"), group("c"));
  auto [col, row] = cell_of(t, Find_Widget(w.wnd, "c"));
  EXPECT_EQ(col, 3u) << "nh 0 means 100 per row";
  EXPECT_EQ(row, 0u);
}

// adjust_valist advances the list past what the format consumes: one argument per conversion and
// none for "%%". So "100%% %c" takes 1, "%-8s|%x" takes 2 and "plain" takes 0.
TEST(ButtonArray, AdjustValistConsumption) {
  struct Row {
    const char* fmt;
    std::size_t consumed;
  } rows[] = {{"%d %s", 2}, {"%5.1f%%", 1}, {"100%% %c", 1}, {"%-8s|%x", 2}, {"plain", 0}};
  for (const Row& r : rows) {
    const QArg list[] = {QArg(1), QArg(2), QArg(3)};
    QArgs args(list, 3);
    adjust_valist(&args, r.fmt);
    EXPECT_EQ(3 - args.remaining(), r.consumed) << r.fmt;
  }
}

// Without a trailing 0 the array stops when the argument list runs out, and the one control is
// still built.
TEST(ButtonArray, MissingTerminatorEndsAtListEnd) {
  GtkWidget* t = Create_ButtonArray(nullptr, nullptr, 2, BUTTON, "only");
  Window w(Pack(nullptr, 'v', t, 0, NULL));
  EXPECT_NE(Find_Widget(w.wnd, "only"), nullptr);
}

// The last argument caps the output: with 5, "42-sat" is cut to four characters, "42-s", leaving
// room for the terminator. "%ld" takes an int argument and prints -7. "%n" is copied literally and
// consumes nothing, so 42 still goes to the "%d".
TEST(Format, TypedListFormatting) {
  const QArg list[] = {QArg(42), QArg("sat"), QArg(3), QArg(-7)};
  QArgs a(list, 4);
  // An int given for %f is converted, not misread; a missing value reads as 0.
  EXPECT_EQ(qwid_format("%03d|%5s|%.1f|%ld|%d", a, 100), "042|  sat|3.0|-7|0");
  QArgs b(list, 4);
  EXPECT_EQ(qwid_format("%d-%s", b, 5), "42-s");
  QArgs c(list, 4);
  EXPECT_EQ(qwid_format("%n%d", c, 50), "%n42");
}

}  // namespace
