// The preferences, hardware preferences and debug windows opened from the main window's
// menus on the bundled station, as tarvex wires them.
#include "app/window_wiring.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "app/main_window.h"
#include "gui/gui_support.h"
#include "qwid/qwid.h"
#include "support/main_window_station.h"

namespace {

using namespace tarvex;

// Each test starts from the bundled station's main window (set up by MainWindowStation), wires it
// to the run with wire_windows, and flushes pending events so the menus exist and are ready before
// a test activates them.
class PrefWindowsTest : public test::MainWindowStation {
 protected:
  void SetUp() override {
    MainWindowStation::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so this check keeps
    // the main window from being built on a station that did not load.
    if (HasFatalFailure()) return;
    create_main_window();
    gui::wire_windows(*mw_, run_);
    gui_flush();
  }
  // Opens a window the way a user does: the menu item is looked up by its path, must be sensitive,
  // and is activated. The flush lets the window it opens be created before the caller searches for
  // it.
  void choose(const char* item) {
    GtkWidget* w = Find_Widget(wnd_, item);
    ASSERT_NE(w, nullptr) << item;
    ASSERT_TRUE(GTK_WIDGET_SENSITIVE(w)) << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
    gui_flush();
  }
};

TEST_F(PrefWindowsTest, PreferencesFromTheEditMenuChangeTheRunningMainWindow) {
  choose("Edit/Preferences...");
  GtkWidget* prefs = Find_Window(wnd_, "Preferences");
  ASSERT_NE(prefs, nullptr);
  // Activating the item again must not open a second window. The loop walks every top-level window
  // from First_window and counts those titled "Preferences".
  choose("Edit/Preferences...");  // one instance
  int count = 0;
  for (GtkWidget* w = First_window(wnd_); w; w = Next_window(w)) count += std::string(get_wndtitle(w)) == "Preferences";
  EXPECT_EQ(count, 1);

  Set_Adjust(prefs, "!Presented time: offset UTC ", "%f", 2.5);
  gui_flush();
  EXPECT_STREQ(Get_Entry(wnd_, "+utc"), "2.50");
  Set_Entry1(prefs, "!IP", "127.0.0.1");
  Set_Entry1(prefs, "!Port", "4533");
  Set_Button(prefs, "Use ethernet", TRUE);
  gui_flush();
  EXPECT_STREQ(Get_Entry(wnd_, "!^Connection"), "127.0.0.1 / 4533");

  // "HW settings" with the connection off: the main window's message box.
  Set_Button(prefs, "HW settings", TRUE);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Error: Open connection!\n(main window, click 'Disabled')");
  EXPECT_EQ(Find_Window(wnd_, "HW Preferences"), nullptr);
}

TEST_F(PrefWindowsTest, DebugFromTheHelpMenuForcesTheFixedPoint) {
  choose("Help/Debug...");
  GtkWidget* debug = Find_Window(wnd_, "Debug");
  ASSERT_NE(debug, nullptr);
  // The row holding "FIXED" is its parent. The "Sat pos." toggle in the debug window shows the row
  // and sets force_output to 1; destroying the debug window must hide the row and set force_output
  // back to 0.
  GtkWidget* fixed_row = gtk_widget_get_parent(Find_Widget(wnd_, "FIXED"));
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(fixed_row));
  Set_Button(debug, "Sat pos.", TRUE);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(fixed_row));
  EXPECT_EQ(st_.app.force_output, 1);
  gtk_widget_destroy(debug);
  gui_flush();
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(fixed_row));
  EXPECT_EQ(st_.app.force_output, 0);
}

}  // namespace
