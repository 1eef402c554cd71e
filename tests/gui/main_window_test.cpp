// The main window on the bundled station under X, driven through its identifiers as a
// user drives it: the time fields, the zoom menu and keys, the rotor surroundings.
#include "app/main_window.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "qwid/qwid.h"
#include "rotor/rotor_test_support.h"
#include "station/startup.h"
#include "station/run.h"
#include "station/station.h"
#include "support/cli_process.h"
#include "support/main_window_station.h"

namespace {

using namespace tarvex;
using gui::MainWindow;

// NOAA 19 from 52 N 5 E on 2018-01-22 (tarvex-cli passes): a pass from 03:27:04 UTC.
constexpr std::int64_t kInPass = 1516591624 + 300;
// A later one ends at 05:22:52 UTC. Then NOAA 15 ends its next pass first (06:15:35),
// then NOAA 18 (06:32:53), then NOAA 19 (06:59:50).
constexpr std::int64_t kLos3 = 1516598572;

class MainWindowTest : public test::MainWindowStation {
 protected:
  void open() {
    create_main_window();
    settle();
  }
  // Runs events until the map has been rendered (the X server answers in its own time).
  void settle() {
    for (int i = 0; i < 2000; ++i) {
      gdk_flush();
      gui_flush();
      const gui::MainWindowStats st = gui::main_window_stats(*mw_);
      if (st.renderings > 0 && !st.map_busy && i > 5) return;
      g_usleep(5000);
    }
  }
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
  gui::main_window_add_action(*mw_, "Predict/Predict...", [&] { ++called; });
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd_, "Predict/Predict...")));
  choose("Predict/Predict...");
  EXPECT_EQ(called, 1);
}

TEST_F(MainWindowTest, MinuteSixtyCarriesIntoTheNextHour) {
  open();
  gui::main_window_set_time(*mw_, 1516584600);  // 2018-01-22 01:30:00 UTC, 02:30 shown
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
  EXPECT_EQ(gui::main_window_map(*mw_).zoom_x, 64);
  choose("Zoom/100% (f)");
  EXPECT_EQ(gui::main_window_map(*mw_).zoom_x, 1);
  gtk_window_set_focus(GTK_WINDOW(wnd_), nullptr);
  for (int i = 0; i < 6; ++i) key(GDK_i);
  EXPECT_EQ(gui::main_window_map(*mw_).zoom_x, 32);
  EXPECT_EQ(gui::main_window_map(*mw_).zoom_y, 32);
  key(GDK_f);
  EXPECT_EQ(gui::main_window_map(*mw_).zoom_x, 1);
  EXPECT_EQ(gui::main_window_map(*mw_).origin_x, 0);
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

TEST_F(MainWindowTest, StatusFieldsShowWhatTarvexCliLookGives) {
  open();
  gui::main_window_set_time(*mw_, kInPass);
  // tarvex-cli on the same station at the same moment.
  const test::CliRun look = test::run_cli({"look", "--at", "2018-01-22T03:32:04", "NOAA 19"});
  double lon = 0, lat = 0, elev = 0, azim = 0, x = 0, y = 0, range = 0, rate = 0, dopp = 0;
  int found = 0;
  std::istringstream lines(look.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("NOAA 19 ", 0) == 0 && line.size() > 20)
      found = std::sscanf(line.c_str() + 20, "%*s %*s %lf %lf %lf %lf %lf %lf %lf %lf %lf", &lon, &lat, &elev, &azim,
                          &x, &y, &range, &rate, &dopp);
  ASSERT_EQ(found, 9);
  auto one = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return std::string(b);
  };
  EXPECT_EQ(entry("^lon"), one(lon));
  EXPECT_EQ(entry("^lat"), one(lat));
  EXPECT_EQ(entry("^elev"), one(elev));
  EXPECT_EQ(entry("^azim"), one(azim));
  EXPECT_EQ(entry("^X"), one(x));
  EXPECT_EQ(entry("^Y"), one(y));
  EXPECT_EQ(entry("^Dist [km]"), std::to_string(static_cast<int>(range)));
  EXPECT_EQ(entry("^Dopp [ppm]"), one(dopp));
}

TEST_F(MainWindowTest, RunFollowsTheClockAndTheTimingTurnsGreen) {
  open();
  gui::main_window_set_run(*mw_, true);
  EXPECT_TRUE(gui::main_window_run(*mw_));
  EXPECT_TRUE(gui::main_window_stats(*mw_).timer_running);
  GtkWidget* led = Find_Widget(wnd_, "!TimingAlarm");
  ASSERT_NE(led, nullptr);
  bool green = false;
  for (int i = 0; i < 800 && !green; ++i) {
    gui_flush();
    g_usleep(10000);
    green = gtk_widget_get_style(led)->fg[GTK_STATE_NORMAL].green == 0xffff &&
            gtk_widget_get_style(led)->fg[GTK_STATE_NORMAL].red == 0;
  }
  EXPECT_TRUE(green);
  EXPECT_GE(gui::main_window_stats(*mw_).ticks, 2);
  // The fields show the clock in local display time ("Localtime_UTCOffset" 1 hour).
  const std::int64_t shown_utc = [&] {
    TimeRec t;
    t.year = field("^year") - 1900;
    t.mon = field("^month") - 1;
    t.mday = field("^day");
    t.hour = field("^hour") - 1;
    t.min = field("^min");
    t.sec = field("^sec");
    return static_cast<std::int64_t>(tm_to_unix(t));
  }();
  EXPECT_LE(std::llabs(shown_utc - static_cast<std::int64_t>(std::time(nullptr))), 2);
  gui::main_window_set_run(*mw_, false);
  EXPECT_FALSE(gui::main_window_stats(*mw_).timer_running);
}

TEST_F(MainWindowTest, AutoSelSwitchesWhenTheFollowedSetsNeverToAGeostationary) {
  // Shown: NOAA 19 (followed), NOAA 18, and NOAA 15 taken for a geostationary object:
  // its pass would end first, but such an object is never chosen.
  for (Satellite& sat : app().sats) sat.vis = 0;
  for (const char* name : {"NOAA 19", "NOAA 18", "NOAA 15"}) sat_find(app().sats, name)->vis = 1;
  sat_find(app().sats, "NOAA 15")->kind = SAT_GEO;
  open();
  Set_Button(wnd_, "Auto sel", 1);
  ASSERT_TRUE(app().auto_sel);
  const SatId noaa19 = sat_find(app().sats, "NOAA 19")->id;
  std::int64_t switched = 0;
  for (std::int64_t t = kLos3 - 5; t <= kLos3 + 10 && !switched; ++t) {
    gui::main_window_set_time(*mw_, t);
    if (app().followed != noaa19) switched = t;
  }
  ASSERT_NE(switched, 0) << "the followed satellite never changed";
  // The set is seen in the elevation of the update before: one or two ticks after LOS.
  EXPECT_GT(switched, kLos3);
  EXPECT_LE(switched, kLos3 + 2);
  const Satellite* now_followed = followed_sat(app());
  ASSERT_NE(now_followed, nullptr);
  EXPECT_EQ(now_followed->name, "NOAA 18");
  EXPECT_EQ(now_followed->sel, 1);
  EXPECT_EQ(sat_by_id(app().sats, noaa19)->sel, 0);
  // Its row shows it.
  GtkWidget* row = Find_Widget(wnd_, "NOAA 18");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Find_Widget(row, "/Sel"))));
}

TEST_F(MainWindowTest, WithoutAFollowedSatelliteThePlotShowsTheRotorTwice) {
  s().show_rot_surr = true;
  for (Satellite& sat : app().sats) sat.sel = 0;
  open();
  ASSERT_EQ(followed_sat(app()), nullptr);
  app().rotor_out.elev = 45;
  app().rotor_out.azim = 90;
  app().rotor_out.east = true;
  Set_Entry(wnd_, "^azim", "%s", "90.0");
  gui_flush();
  RGBI* kp = Get_RGBI(Find_Widget(wnd_, "kp"));
  ASSERT_NE(kp, nullptr);
  ASSERT_GE(kp->width, s().compass_size);
  // Elevation 45, azimuth 90: half way out to the east.
  const int size = s().compass_size, r = size / 2 - 20;
  const int x = size / 2 + r / 2, y = size / 2;
  RgbColor c;
  ASSERT_EQ(get_rgbpoint(kp, &c, x, y), 1);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.green, 0);
  EXPECT_EQ(c.blue, 255) << "the satellite's dot at the rotor's place";
  ASSERT_EQ(get_rgbpoint(kp, &c, x, y + 3), 1);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.blue, 0) << "the rotor's larger dot around it";
}

TEST_F(MainWindowTest, PointerShowsThePositionUnderIt) {
  open();
  GtkWidget* area = Find_Widget(wnd_, "GTK_DRAWING_AREA");
  ASSERT_NE(area, nullptr);
  const MapView& v = gui::main_window_map(*mw_);
  GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
  ev->motion.window = GDK_WINDOW(g_object_ref(area->window));
  ev->motion.x = v.ppl * 60;  // 60 degrees from the left edge: 120 W
  ev->motion.y = v.ppl * 40;      // 40 degrees down: 50 N
  gtk_widget_event(area, ev);
  gdk_event_free(ev);
  EXPECT_EQ(entry("!pos cursor"), "50.0  -120.0");
}

// The speed bound holds for the optimised build; a sanitizer or debug build only reports.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_TEST_SLOW_BUILD 1
#endif
#endif
#if !defined(NDEBUG) && !defined(TARVEX_TEST_SLOW_BUILD)
#define TARVEX_TEST_SLOW_BUILD 1
#endif

// One full update (night side, every bundled object, overlays, canvas refresh) must
// take well under the repetition time, also at the largest map size. The machine may be
// busy with other work: the best of three runs of 21 updates counts.
TEST_F(MainWindowTest, OneFullUpdateIsFastAtBothMapSizes) {
  for (Satellite& sat : app().sats)
    if (sat.kind != SAT_FIXED) sat.vis = 1;
  for (float ppl : {2.0f, 6.0f}) {
    app().pixels_per_degree = ppl;
    open();
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      const int frames0 = gui::main_window_stats(*mw_).frames;
      std::vector<double> ms;
      for (int i = 0; i < 21; ++i) {
        gui::main_window_set_time(*mw_, kInPass + 21 * run + i);
        ms.push_back(gui::main_window_stats(*mw_).last_update_ms);
      }
      EXPECT_EQ(gui::main_window_stats(*mw_).frames - frames0, 21) << "every update showed its frame";
      std::sort(ms.begin(), ms.end());
      const double median = ms[ms.size() / 2];
      std::printf("full update at ppl %.0f: median %.2f ms, max %.2f ms\n", ppl, median, ms.back());
      best = std::min(best, median);
    }
    RecordProperty(ppl < 3 ? "update_ms_ppl2" : "update_ms_ppl6", std::to_string(best));
#ifndef TARVEX_TEST_SLOW_BUILD
    EXPECT_LT(best, 50.0);
#endif
    mw_.reset();
    gui_flush();
  }
}

TEST_F(MainWindowTest, DisabledEnabledOpensAndClosesTheLink) {
  test::Sim sim;
  s().ethernet = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = std::to_string(sim.port());
  open();
  GtkWidget* conn = Find_Widget(wnd_, "!^Connection");
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(entry("!^Connection"), "127.0.0.1 / " + s().eth_port);

  Set_Button(wnd_, "Disabled/Enabled", 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(gui::main_window_link(*mw_).link_is_open());
  EXPECT_EQ(app().output_on, 1);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Find_Widget(wnd_, "Disabled/Enabled"))), "Enabled");
  EXPECT_EQ(gtk_widget_get_style(conn)->base[GTK_STATE_NORMAL].green, 0xffff);
  EXPECT_EQ(gtk_widget_get_style(conn)->base[GTK_STATE_NORMAL].red, 0);
  // In a pass the followed satellite's position goes to the controller.
  sim.engine().clear_received();
  gui::main_window_set_time(*mw_, kInPass);
  bool sent = false;
  for (int i = 0; i < 200 && !sent; ++i) {
    sent = !sim.engine().received().empty();
    g_usleep(5000);
  }
  EXPECT_TRUE(sent);

  Set_Button(wnd_, "Disabled/Enabled", 0);
  EXPECT_FALSE(gui::main_window_link(*mw_).link_is_open());
  EXPECT_EQ(app().output_on, 0);
  EXPECT_EQ(gtk_widget_get_style(conn)->base[GTK_STATE_NORMAL].green, 0);

  // "Help/Calibrate" with no link open says so.
  choose("Help/Calibrate");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Error: No eth or serial active.");
}

TEST_F(MainWindowTest, ALinkThatCannotOpenLeavesTheToggleOff) {
  s().ethernet = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = "1";  // nothing listens on port 1
  open();
  Set_Button(wnd_, "Disabled/Enabled", 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "ERROR: Can't open eth address '127.0.0.1' port '1'");
  EXPECT_FALSE(Get_Button(wnd_, "Disabled/Enabled"));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Find_Widget(wnd_, "Disabled/Enabled"))), "Disabled");
  EXPECT_EQ(app().output_on, 0);
}

TEST_F(MainWindowTest, ProgramInformation) {
  open();
  choose("Help/Prog info...");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Program info: tarvex release 2026.2c", 0), 0u) << boxes_[0];
}

TEST_F(MainWindowTest, PickedPassIsMarkedAndItsTrackDrawn) {
  s().show_rot_surr = true;
  open();
  Satellite* noaa19 = sat_find(app().sats, "NOAA 19");
  // The pass around kInPass, as the prediction window has it.
  PassInfo pass;
  pass.sat = noaa19->id;
  PassQuery q;
  q.start_tm = unix_to_tm(kInPass - 900);
  q.min_max_elev = s().elev_detect;
  q.horizon = s().elev_horizon;
  q.flip_elev = s().passflip_start_elev;
  ASSERT_EQ(find_pass(s().observer, *noaa19, pass, q, 0), 1);
  ASSERT_LT(pass.aos_time, kInPass);
  gui::main_window_set_time(*mw_, kInPass);
  gui::main_window_show_pass(*mw_, noaa19->id, pass);
  EXPECT_EQ(app().track.aos_time, pass.aos_time);
  EXPECT_FALSE(app().track.points.empty());
  // The polar plot counts down to LOS and names the satellite.
  RGBI* kp = Get_RGBI(Find_Widget(wnd_, "kp"));
  ASSERT_NE(kp, nullptr);
  int yellow = 0;
  for (int y = 0; y < kp->height; ++y)
    for (int x = 0; x < kp->width; ++x) {
      RgbColor c;
      get_rgbpoint(kp, &c, x, y);
      yellow += c.red == 255 && c.green == 255 && c.blue == 0;
    }
  EXPECT_GT(yellow, 100) << "track, countdown and name";
  gui::main_window_clear_pass(*mw_);
}

TEST_F(MainWindowTest, RowsChooseTheFollowedAndTheShownSatellites) {
  s().show_rot_surr = false;
  open();
  GtkWidget* row = Find_Widget(wnd_, "METOP-B");
  ASSERT_NE(row, nullptr);
  gtk_button_clicked(GTK_BUTTON(Find_Widget(row, "/Sel")));
  gui_flush();
  const Satellite* f = followed_sat(app());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "METOP-B");
  EXPECT_EQ(sat_find(app().sats, "NOAA 19")->sel, 0);
  // Its pass in the message area, its track for the polar plot, its age.
  GtkWidget* text = Find_Widget(wnd_, "Textje");
  ASSERT_TRUE(GTK_IS_TEXT_VIEW(text));
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(buf, &a, &b);
  gchar* shown = gtk_text_buffer_get_text(buf, &a, &b, FALSE);
  EXPECT_NE(std::string(shown).find("Next pass: METOP-B"), std::string::npos) << shown;
  g_free(shown);
  EXPECT_EQ(app().track.aos_time, f->pass.aos_time);
  EXPECT_FALSE(app().track.points.empty());
  for (int i = 0; i < 50 && entry("Kepler age").find("days") == std::string::npos; ++i) {
    g_usleep(2000);
    gui_flush();
  }
  EXPECT_NE(entry("Kepler age").find("days"), std::string::npos);

  // "Vis" off takes NOAA 15 off the map.
  GtkWidget* vis = Find_Widget(Find_Widget(wnd_, "NOAA 15"), "/Vis");
  ASSERT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(vis)));
  Set_Button(vis, nullptr, 0);
  EXPECT_EQ(sat_find(app().sats, "NOAA 15")->vis, 0);

  // The check box shows and hides the rotor surroundings.
  GtkWidget* part = Find_Widget(wnd_, "!surpart");
  ASSERT_NE(part, nullptr);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(part));
  Set_Button(wnd_, "Show rotors & observation surrounding", 1);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(part));
  Set_Button(wnd_, "Show rotors & observation surrounding", 0);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(part));
}

TEST_F(MainWindowTest, RunWithRemoteCalculationUploadsTheFollowedSatellite) {
  test::Sim sim;
  s().ethernet = true;
  s().calc_remote = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = std::to_string(sim.port());
  open();
  GtkWidget* uploaded = Find_Widget(wnd_, "^Sat. uploaded");
  ASSERT_NE(uploaded, nullptr);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(uploaded));
  gui::main_window_set_run(*mw_, true);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(gui::main_window_run(*mw_));
  EXPECT_EQ(entry("^Sat. uploaded"), "NOAA 19");
  EXPECT_TRUE(Get_Button(wnd_, "Disabled/Enabled"));
  for (int i = 0; i < 200 && !sim.saw("run_calc=1"); ++i) g_usleep(5000);
  EXPECT_TRUE(sim.saw("run_calc=1"));
  gui::main_window_set_run(*mw_, false);
  for (int i = 0; i < 200 && !sim.saw("run_calc=0"); ++i) g_usleep(5000);
  EXPECT_TRUE(sim.saw("run_calc=0"));
}

TEST_F(MainWindowTest, RunWithRemoteCalculationAndNoControllerStaysOff) {
  s().ethernet = true;
  s().calc_remote = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = "1";
  open();
  gui::main_window_set_run(*mw_, true);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "ERROR: cannot open connection!");
  EXPECT_FALSE(gui::main_window_run(*mw_));
  EXPECT_FALSE(gui::main_window_stats(*mw_).timer_running);
}

}  // namespace
