// The main window on the bundled station under X, driven through its identifiers as a
// user drives it: the time fields, the zoom menu and keys, the rotor surroundings.
#include "app/main_window.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "orbit/timeconv.h"
#include "qwid/qwid.h"
#include "station/startup.h"
#include "station/station.h"

namespace {

using namespace tarvex;
using app::MainWindow;

// NOAA 19 from 52 N 5 E on 2018-01-22 (tarvex-cli passes): a pass from 03:27:04 UTC.
[[maybe_unused]] constexpr std::int64_t kInPass = 1516591624 + 300;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data files are found from the current directory, as for `./run`.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(TARVEX_SOURCE_DIR "/data"), 0);
    StationFiles files;
    files.program = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex";
    files.ini = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex.ini";
    // Loaded today, as tarvex does: the element ages count to now.
    ASSERT_EQ(load_station(files, static_cast<std::int64_t>(std::time(nullptr)), st_, null_sink()), "");
    research_map_path(app(), s());
    app().pixels_per_degree = clamp_map_size(s().map_size);
    s().wnd_autoplace = false;
    options_.message_box = [this](std::string_view title, std::string_view text) {
      boxes_.push_back(std::string(title) + ": " + std::string(text));
    };
  }
  void TearDown() override {
    mw_.reset();
    gui_flush();
    if (cwd_[0]) EXPECT_EQ(chdir(cwd_), 0);
  }

  void open() {
    mw_.reset(app::main_window_create(app(), s(), options_));
    wnd_ = app::main_window_widget(*mw_);
    settle();
  }
  // Runs events until the map has been rendered once (the X server answers in its own time).
  void settle() {
    for (int i = 0; i < 400; ++i) {
      gdk_flush();
      gui_flush();
      if (app::main_window_stats(*mw_).frames > 0 && i > 5) return;
      g_usleep(5000);
    }
  }
  AppState& app() { return st_.app; }
  Settings& s() { return st_.settings; }
  int field(const char* id) { return static_cast<int>(Get_Adjust(wnd_, id)); }
  std::string entry(const char* id) {
    const char* t = Get_Entry(wnd_, id);
    return t ? t : "";
  }
  void choose(const char* item) {
    GtkWidget* w = Find_Widget(wnd_, item);
    ASSERT_NE(w, nullptr) << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
  }
  void key(guint keyval) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(wnd_->window));
    ev->key.keyval = keyval;
    gtk_widget_event(wnd_, ev);
    gdk_event_free(ev);
  }

  char cwd_[4096] = {};
  Station st_;
  app::MainWindowOptions options_;
  std::vector<std::string> boxes_;
  app::MainWindowPtr mw_;
  GtkWidget* wnd_ = nullptr;
};

TEST_F(MainWindowTest, OpensWithTheBundledSatellitesAndNoForeignEntrySensitive) {
  open();
  for (const char* name : {"NOAA 15", "NOAA 18", "NOAA 19", "METEOR-M 2", "METOP-B", "SUN", "MOON"})
    EXPECT_NE(Find_Widget(wnd_, name), nullptr) << name;
  GtkWidget* fixed = Find_Widget(wnd_, "FIXED");
  ASSERT_NE(fixed, nullptr);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(gtk_widget_get_parent(fixed)));
  for (const char* item : {"Predict/Predict...", "Edit/Preferences...", "Download", "Select sat", "Help/Debug..."})
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd_, item))) << item;
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd_, "Zoom/In (I)")));
  // The bundled 2018 elements are stale, and the field says so.
  EXPECT_NE(entry("Kepler age").find("days"), std::string::npos) << entry("Kepler age");

  int called = 0;
  app::main_window_add_action(*mw_, "Predict/Predict...", [&] { ++called; });
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd_, "Predict/Predict...")));
  choose("Predict/Predict...");
  EXPECT_EQ(called, 1);
}

TEST_F(MainWindowTest, MinuteSixtyCarriesIntoTheNextHour) {
  open();
  app::main_window_set_time(*mw_, 1516584600);  // 2018-01-22 01:30:00 UTC, 02:30 shown
  EXPECT_EQ(field("^hour"), 2);
  EXPECT_EQ(field("^min"), 30);
  Set_Adjust(wnd_, "^min", "%d", 60);
  EXPECT_EQ(field("^min"), 0);
  EXPECT_EQ(field("^hour"), 3);
  EXPECT_EQ(app().now.hour, 2);
  EXPECT_EQ(app().now.min, 0);
  // A day before the first is the last of the month before.
  Set_Adjust(wnd_, "^day", "%d", 0);
  EXPECT_EQ(field("^day"), 31);
  EXPECT_EQ(field("^month"), 12);
  EXPECT_EQ(field("^year"), 2017);
}

TEST_F(MainWindowTest, ZoomMenuHasNoLimitButTheKeysStopAt32) {
  open();
  for (int i = 0; i < 6; ++i) choose("Zoom/In pos (i)");
  EXPECT_EQ(app::main_window_map(*mw_).zoom_x, 64);
  choose("Zoom/100% (f)");
  EXPECT_EQ(app::main_window_map(*mw_).zoom_x, 1);
  gtk_window_set_focus(GTK_WINDOW(wnd_), nullptr);
  for (int i = 0; i < 6; ++i) key(GDK_i);
  EXPECT_EQ(app::main_window_map(*mw_).zoom_x, 32);
  EXPECT_EQ(app::main_window_map(*mw_).zoom_y, 32);
  key(GDK_f);
  EXPECT_EQ(app::main_window_map(*mw_).zoom_x, 1);
  EXPECT_EQ(app::main_window_map(*mw_).origin_x, 0);
}

TEST_F(MainWindowTest, RotorElevationAbove90ShowsBothReadings) {
  s().show_rot_surr = true;
  open();
  app().followed = kNoSat;
  for (Satellite& sat : app().sats) sat.sel = 0;
  app().rotor_out.elev = 95;
  app().rotor_out.azim = 10;
  app().rotor_out.east = true;
  Set_Entry(wnd_, "^elev", "%s", "95.0");
  EXPECT_EQ(entry("El"), "85.0 / 95.0");
}

}  // namespace
