/*
 * Checks how adjusters are read from printf-style format strings and how spin buttons, scales, hex
 * entries, scrollbars and a colour button behave once built. The table cases pass each format and
 * argument list to read_adjust_spec and compare the value, bounds, step, page and decimals it
 * derives. get_frmt is stepped across one format to show how width and decimals carry from one
 * conversion to the next. The widget cases pack adjusters into a window and find them again by id
 * through Find_Widget and qwid_get_adjustment. They then drive them with Set_Adjust, Set_Adjustbnd
 * and Set_Scroll and read the results back.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

TEST(AdjustSpec, StepRulesOfScalesAndSpins) {
  // what labels a failing row, spin selects the spin-button rules over the scale rules, and nums
  // are the arguments that follow the format, in order.
  struct Row {
    const char* what;
    bool spin;
    const char* frmt;
    std::vector<double> nums;
    double value, lower, upper, step, page;
    int decimals;
  };
  // With three numbers they are value, lower and upper; with four, the first is the step. Decimals
  // come from the first conversion's precision, so %3.2f gives 2 and a step of 0 becomes 0.01. A
  // scale's integer step under 1 is raised to 1. The page is 10 except in the two rows whose step
  // came from the decimals, which expect 1.
  const Row rows[] = {
      {"scale, three ints", false, "%3d%d%d", {5, 1, 12}, 5, 1, 12, 1, 10, 0},
      {"scale, four ints: the first is the step", false, "%1d%1d%1d%1d", {1, 20, 0, 50}, 20, 0, 50, 1, 10, 0},
      {"scale, step below 1 taken as 1", false, "%d%d%d%d", {0, 3, 0, 9}, 3, 0, 9, 1, 10, 0},
      {"scale, big step", false, "%d%d%d%d", {5, 10, 0, 100}, 10, 0, 100, 5, 10, 0},
      {"scale, floats step by the decimals", false, "%3.1f%3.1f%3.1f", {4.0, 0.1, 100}, 4, 0.1, 100, 0.1, 1, 1},
      {"spin, ints", true, "%3d%d%d", {1, -12, 12}, 1, -12, 12, 1, 10, 0},
      {"spin, four floats", true, "%3.1f%f%f%f", {0.1, 2.0, -60, 60}, 2, -60, 60, 0.1, 10, 1},
      {"spin, step 0 falls back to the decimals", true, "%3.2f%f%f%f", {0, 1, 0, 5}, 1, 0, 5, 0.01, 1, 2},
      {"spin, hex", true, "%2x%x%x", {255, 0, 4095}, 255, 0, 4095, 1, 10, 0},
  };
  for (const Row& r : rows) {
    std::vector<QArg> args;
    // Any 'f' in the format marks the row as floating, so its numbers go in as doubles; integer
    // and hex rows go in as ints.
    const bool floating = std::string(r.frmt).find('f') != std::string::npos;
    for (double n : r.nums) args.push_back(floating ? QArg(n) : QArg(static_cast<int>(n)));
    // QArgs is given a pointer and a count into args, which lives until the end of this iteration.
    const AdjustSpec s = read_adjust_spec(r.frmt, QArgs(args.data(), args.size()), r.spin);
    EXPECT_DOUBLE_EQ(s.value, r.value) << r.what;
    EXPECT_DOUBLE_EQ(s.lower, r.lower) << r.what;
    EXPECT_DOUBLE_EQ(s.upper, r.upper) << r.what;
    // Steps such as 0.1 and 0.01 are not exact in binary floating point, so step and page are
    // compared within a tolerance.
    EXPECT_NEAR(s.step, r.step, 1e-12) << r.what;
    EXPECT_NEAR(s.page, r.page, 1e-9) << r.what;
    EXPECT_EQ(s.decimals, r.decimals) << r.what;
  }
}

// Each call returns a pointer to the letter of the next conversion. A conversion with its own
// width or precision sets them: %8d sets width 8 and decimals 0. A bare %f leaves both as the last
// call set them. After the last conversion the call returns the terminating nul, and callers
// resume at p + 1, just past the letter.
TEST(AdjustSpec, GetFrmtWidthsAndDecimalsPersist) {
  // The start values 5 and 2 show that the first conversion overwrites both.
  int width = 5, decimals = 2;
  const char* f = "%3.1f%f%8d";
  const char* p = get_frmt(f, &width, &decimals);
  EXPECT_EQ(*p, 'f');
  EXPECT_EQ(width, 3);
  EXPECT_EQ(decimals, 1);
  p = get_frmt(p + 1, &width, &decimals);
  EXPECT_EQ(*p, 'f');
  EXPECT_EQ(width, 3);
  EXPECT_EQ(decimals, 1);
  p = get_frmt(p + 1, &width, &decimals);
  EXPECT_EQ(*p, 'd');
  EXPECT_EQ(width, 8);
  EXPECT_EQ(decimals, 0);
  EXPECT_EQ(*get_frmt(p + 1, &width, &decimals), '\0');
}

GtkAdjustment* adj_of(GtkWidget* wnd, const char* id) { return qwid_get_adjustment(Find_Widget(wnd, id)); }

std::vector<std::string> value_calls;
float seen_other = -1;
// The id given when the spin was created comes back as the callback's data, so value_calls records
// which adjuster fired.
void on_value(GtkAdjustment* adj, gpointer id) {
  value_calls.emplace_back(static_cast<const char*>(id));
  // A callback can start lookups from its adjustment.
  seen_other = Get_Adjust(reinterpret_cast<GtkWidget*>(adj), "Other");
}

TEST(Adjusters, SpinsScalesAndTheirLookups) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "adjust test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* box = SPack(nullptr, "v", Create_Spin("Hour", on_value, "%3d%d%d", 1, -12, 12), "1",
                         Create_Spin("!Offset", nullptr, "%3.1f%f%f%f", 0.1, 0.0, -60.0, 60.0), "1",
                         Create_Scale("Other", "h", nullptr, "%3.1f%3.1f%3.1f", 4.0, 0.1, 100.0), "1", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), box);
  // An orientation string other than the ones used above makes Create_Scale return null.
  EXPECT_EQ(Create_Scale("Bad", "x", nullptr, "%d%d%d", 1, 0, 2), nullptr);

  GtkWidget* hour = Find_Widget(wnd, "Hour");
  ASSERT_TRUE(hour && GTK_IS_SPIN_BUTTON(hour));
  EXPECT_EQ(gtk_entry_get_width_chars(GTK_ENTRY(hour)), 8);
  GtkAdjustment* a = adj_of(wnd, "Hour");
  EXPECT_EQ(a->lower, -12);
  EXPECT_EQ(a->upper, 12);
  EXPECT_EQ(a->step_increment, 1);
  // Find_Top_Widget returns the box that holds the label and the spin, not the spin itself.
  EXPECT_NE(Find_Top_Widget(wnd, "Hour"), hour) << "the label box is the unit";
  // The adjustment keeps a PARENT_IS pointer back to its spin button.
  EXPECT_EQ(g_object_get_data(G_OBJECT(a), "PARENT_IS"), hour);

  GtkAdjustment* off = adj_of(wnd, "!Offset");
  ASSERT_NE(off, nullptr);
  EXPECT_NEAR(off->step_increment, 0.1, 1e-12);
  EXPECT_NEAR(off->page_increment, 10, 1e-9);
  EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(Find_Widget(wnd, "!Offset"))), 1u);

  GtkWidget* other = Find_Widget(wnd, "Other");
  ASSERT_TRUE(other && GTK_IS_HSCALE(other));
  EXPECT_TRUE(GTK_IS_BOX(Find_Top_Widget(wnd, "Other")));
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "Other"), 4.0f);
  EXPECT_NEAR(adj_of(wnd, "Other")->page_increment, 0.1, 1e-12);

  value_calls.clear();
  // Set_Adjust returns 1 when the id is found and fires the value callback once. It returns 0 for
  // an unknown id, and Get_Adjust then reads 0.
  EXPECT_EQ(Set_Adjust(wnd, "Hour", "%d", 7), 1);
  EXPECT_EQ(value_calls, (std::vector<std::string>{"Hour"}));
  // Inside the callback, the lookup of another id from the adjustment returned the scale's value
  // of 4.
  EXPECT_FLOAT_EQ(seen_other, 4.0f);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "Hour"), 7.0f);
  EXPECT_EQ(Set_Adjust(wnd, "Nothing", "%d", 1), 0);
  EXPECT_EQ(Get_Adjust(wnd, "Nothing"), 0.0f);

  // Only lower and upper are replaced; the step and page from creation stay as they were.
  EXPECT_EQ(Set_Adjustbnd(wnd, "Hour", "%d%d", -5, 5), 1);
  EXPECT_EQ(a->lower, -5);
  EXPECT_EQ(a->upper, 5);
  EXPECT_EQ(a->step_increment, 1) << "only the bounds change";
  EXPECT_EQ(a->page_increment, 10);
}

// A hex format builds a plain GtkEntry inside an hbox instead of a spin button. Activating the
// entry parses hex text into the adjustment and writes the value back in lower case.
TEST(Adjusters, HexSpinShowsAndTakesHexadecimal) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "hex test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* unit = Create_Spin("!Addr", nullptr, "%2x%x%x", 255, 0, 4095);
  gtk_container_add(GTK_CONTAINER(wnd), unit);
  ASSERT_TRUE(GTK_IS_HBOX(unit));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(unit));
  // The entry is the unit's first child; the list is freed once the pointer is taken.
  GtkWidget* entry = GTK_WIDGET(kids->data);
  g_list_free(kids);
  ASSERT_TRUE(GTK_IS_ENTRY(entry) && !GTK_IS_SPIN_BUTTON(entry));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "ff");
  gtk_entry_set_text(GTK_ENTRY(entry), "1A");
  gtk_widget_activate(entry);
  // "1A" parses to 26, and the text is written back as "1a".
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "!Addr"), 26.0f);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "1a");
  gtk_entry_set_text(GTK_ENTRY(entry), "zz");  // no hexadecimal digits: the value stays
  gtk_widget_activate(entry);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "!Addr"), 26.0f);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "1a");
  // A value set in decimal, 4095, is shown as "fff".
  Set_Adjust(wnd, "!Addr", "%d", 4095);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "fff");
}

TEST(Adjusters, ScrollbarFrameAndSetScrollClamping) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "scroll test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* area = Create_Drawable(200, 100, nullptr, nullptr, nullptr);
  // Add_Scrollbars ties the bars to the area through its "hbar" and "vbar" data and to the frame
  // through CHILD_IS and PARENT_IS.
  GtkWidget* framed = Add_Scrollbars(area, "hbar", "vbar", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), framed);
  GtkWidget* hbar = Find_Widget(wnd, "hbar");
  GtkWidget* vbar = Find_Widget(wnd, "vbar");
  ASSERT_TRUE(hbar && GTK_IS_HSCROLLBAR(hbar));
  ASSERT_TRUE(vbar && GTK_IS_VSCROLLBAR(vbar));
  EXPECT_EQ(g_object_get_data(G_OBJECT(area), "hbar"), hbar);
  EXPECT_EQ(g_object_get_data(G_OBJECT(area), "vbar"), vbar);
  EXPECT_EQ(g_object_get_data(G_OBJECT(framed), "CHILD_IS"), area);
  EXPECT_EQ(g_object_get_data(G_OBJECT(hbar), "PARENT_IS"), framed);
  // 2 x 2: the canvas beside the vertical bar, under them the horizontal bar and a
  // blank corner.
  EXPECT_EQ(gtk_widget_get_parent(vbar), gtk_widget_get_parent(area));
  GtkWidget* bottom = gtk_widget_get_parent(hbar);
  GList* row = gtk_container_get_children(GTK_CONTAINER(bottom));
  ASSERT_EQ(g_list_length(row), 2u);
  // A label of four spaces fills the blank corner beside the horizontal bar.
  EXPECT_TRUE(GTK_IS_LABEL(g_list_nth_data(row, 1)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(g_list_nth_data(row, 1))), "    ");
  g_list_free(row);

  int ox = 300, oy = -4;
  float zx = 2, zy = 0.5f;
  // Each axis gets a size, an offset and a zoom, and offset and zoom are written back clamped.
  // With upper 360 and page 179, offset 300 is cut to 360 - 179 = 181. Offset -4 rises to 0, and
  // zoom 0.5 rises to 1.
  Set_Scroll(wnd, "hbar", 360, &ox, &zx, "vbar", 180, &oy, &zy);
  EXPECT_EQ(ox, 181);  // visible extent 179
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(zy, 1.0f) << "zoom below 1 is taken as 1";
  GtkAdjustment* h = qwid_get_adjustment(hbar);
  EXPECT_EQ(h->lower, 0);
  EXPECT_EQ(h->upper, 360);
  EXPECT_EQ(h->page_size, 179);
  EXPECT_EQ(h->page_increment, 179);
  EXPECT_EQ(h->step_increment, 17);
  EXPECT_EQ(gtk_adjustment_get_value(h), 181);
  GtkAdjustment* v = qwid_get_adjustment(vbar);
  EXPECT_EQ(v->page_size, 179);
  EXPECT_EQ(gtk_adjustment_get_value(v), 0);
}

TEST(Adjusters, ColourButton) {
  GtkWidget* wnd = Create_Window(nullptr, 400, 300, "colour test", nullptr);
  WindowGuard guard(wnd);
  GdkColor red{};
  red.red = 255;
  // The colour is given with 8-bit components and shows on the button as 16-bit: 255 reads back as
  // 65535. The id also becomes the button's title.
  GtkWidget* unit = Create_Colorsel("Sat colour", &red, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), unit);
  GtkWidget* button = Find_Widget(wnd, "Sat colour");
  ASSERT_TRUE(button && GTK_IS_COLOR_BUTTON(button));
  GdkColor got{};
  gtk_color_button_get_color(GTK_COLOR_BUTTON(button), &got);
  EXPECT_EQ(got.red, 65535);
  EXPECT_EQ(got.green, 0);
  EXPECT_STREQ(gtk_color_button_get_title(GTK_COLOR_BUTTON(button)), "Sat colour");
}

}  // namespace
