// The preferences, hardware preferences and debug windows opened from the main window's
// menus on the bundled station, as tarvex wires them.
#include "app/pref_windows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "gui/gui_support.h"
#include "qwid/qwid.h"
#include "station/startup.h"
#include "station/station.h"

namespace {

using namespace tarvex;

class PrefWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(TARVEX_SOURCE_DIR "/data"), 0);
    StationFiles files;
    files.program = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex";
    files.ini = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex.ini";
    ASSERT_EQ(load_station(files, static_cast<std::int64_t>(std::time(nullptr)), st_, null_sink()), "");
    research_map_path(st_.app, st_.settings);
    st_.app.pixels_per_degree = clamp_map_size(st_.settings.map_size);
    st_.settings.wnd_autoplace = false;
    options_.message_box = [this](std::string_view title, std::string_view text) {
      boxes_.push_back(std::string(title) + ": " + std::string(text));
    };
    mw_.reset(app::main_window_create(run_, options_));
    wnd_ = app::main_window_widget(*mw_);
    app::install_pref_windows(*mw_, st_.app, st_.settings);
    gui_flush();
  }
  void TearDown() override {
    mw_.reset();
    gui_flush();
    if (cwd_[0]) EXPECT_EQ(chdir(cwd_), 0);
  }
  void choose(const char* item) {
    GtkWidget* w = Find_Widget(wnd_, item);
    ASSERT_NE(w, nullptr) << item;
    ASSERT_TRUE(GTK_WIDGET_SENSITIVE(w)) << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
    gui_flush();
  }

  char cwd_[4096] = {};
  tarvex::Run run_;
  Station& st_ = run_.station;
  app::MainWindowOptions options_;
  std::vector<std::string> boxes_;
  app::MainWindowPtr mw_;
  GtkWidget* wnd_ = nullptr;
};

TEST_F(PrefWindowsTest, PreferencesFromTheEditMenuChangeTheRunningMainWindow) {
  choose("Edit/Preferences...");
  GtkWidget* prefs = Find_Window(wnd_, "Preferences");
  ASSERT_NE(prefs, nullptr);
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
