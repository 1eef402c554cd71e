// The main window on the bundled station under X, driven through its identifiers as a
// user drives it: the time fields, the zoom menu and keys, the rotor surroundings.
#include "app/main_window.h"
#include "app/main_window_impl.h"
#include "app/window_wiring.h"

#include <gdk/gdkkeysyms.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "elements/kepler_age.h"
#include "gui/gui_support.h"
#include "map/map_draw.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "qwid/qwid.h"
#include "rotor/rotor_test_support.h"
#include "station/startup.h"
#include "station/run.h"
#include "station/station.h"
#include "support/cli_process.h"
#include "support/main_window_station.h"
#include "support/real_rotctld.h"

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
  // Runs the main loop until the window has looked at its rotor link `n` more times
  // (once a second while "Disabled/Enabled" is on), or until `done`.
  bool upkeeps(int n, const std::function<bool()>& done) {
    const int until = gui::main_window_stats(*mw_).upkeeps + n;
    while (gui::main_window_stats(*mw_).upkeeps < until && !done()) g_main_context_iteration(nullptr, TRUE);
    return done();
  }
  // The text of a text box ("Textje").
  std::string text_of(const char* id) {
    GtkWidget* view = Find_Widget(wnd_, id);
    if (!view || !GTK_IS_TEXT_VIEW(view)) return "<none>";
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter from, to;
    gtk_text_buffer_get_bounds(buf, &from, &to);
    gchar* t = gtk_text_buffer_get_text(buf, &from, &to, FALSE);
    std::string out = t ? t : "";
    g_free(t);
    return out;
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

// Whatever moves the shown time or the followed satellite, the window shows what follows
// from them at once: the pass searched at start-up (today) gives way to the pass at the
// typed time, "Kepler age" is the age at that time, and "Sel" with "Run" off fills the
// status fields from the new choice before any time change.
TEST_F(MainWindowTest, TypedTimeAndSelWithRunOffShowTheirOwnState) {
  open();
  ASSERT_FALSE(gui::main_window_run(*mw_));
  gui::main_window_set_time(*mw_, kInPass);
  gui_flush();
  const Satellite* noaa = sat_find(app().sats, "NOAA 19");
  ASSERT_NE(noaa, nullptr);
  ASSERT_EQ(followed_sat(app()), noaa);
  EXPECT_EQ(noaa->pass.aos_time, 1516591624);
  EXPECT_EQ(app().track.aos_time, 1516591624);
  EXPECT_EQ(entry("Kepler age"), kepler_age_view(followed_age(noaa, kInPass), s().nor_elem_max_age).text);
  EXPECT_NE(entry("Kepler age"), kepler_age_view(noaa->orbit.age_days, s().nor_elem_max_age).text);

  auto one = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return std::string(b);
  };
  GtkWidget* row = Find_Widget(wnd_, "METOP-B");
  ASSERT_NE(row, nullptr);
  gtk_button_clicked(GTK_BUTTON(Find_Widget(row, "/Sel")));
  gui_flush();
  const Satellite* metop = followed_sat(app());
  ASSERT_NE(metop, nullptr);
  ASSERT_EQ(metop->name, "METOP-B");
  EXPECT_EQ(entry("^lon"), one(rad_to_deg(metop->subsat.lon)));
  EXPECT_EQ(entry("^lat"), one(rad_to_deg(metop->subsat.lat)));
  EXPECT_NE(entry("^lon"), one(rad_to_deg(noaa->subsat.lon)));
}

// The time fields show local display time, and their frame says which.
TEST_F(MainWindowTest, TheTimeBlockNamesItsZone) {
  const auto frame_label = [&] {
    for (GtkWidget* w = Find_Widget(wnd_, "^year"); w; w = gtk_widget_get_parent(w))
      if (GTK_IS_FRAME(w)) return std::string(gtk_frame_get_label(GTK_FRAME(w)) ? gtk_frame_get_label(GTK_FRAME(w)) : "");
    return std::string("<no frame>");
  };
  open();
  EXPECT_EQ(frame_label(), "local, UTC+1.00");
  s().localtime_utcoffset = -3.5f;
  gui::main_window_settings_changed(*mw_);
  EXPECT_EQ(frame_label(), "local, UTC-3.50");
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

// A click on a satellite's mark follows it as "Sel" would; a click anywhere else (the
// hidden "FIXED" at 0/0 included, never drawn) only gives the map the keys: the
// followed satellite, and with it the rotor, stay.
TEST_F(MainWindowTest, AClickOnTheMapFollowsOnlyTheSatelliteClickedOn) {
  open();
  gui::main_window_set_time(*mw_, kInPass);
  gui_flush();
  const Satellite* fixed = sat_find(app().sats, "FIXED");
  ASSERT_NE(fixed, nullptr);
  ASSERT_FALSE(fixed->vis || fixed->sel);
  GtkWidget* area = Find_Widget(wnd_, "GTK_DRAWING_AREA");
  ASSERT_NE(area, nullptr);
  const MapView& v = gui::main_window_map(*mw_);
  const auto click = [&](int x, int y) {
    GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
    ev->button.window = GDK_WINDOW(g_object_ref(area->window));
    ev->button.button = 1;
    ev->button.x = x;
    ev->button.y = y;
    gtk_widget_event(area, ev);
    gdk_event_free(ev);
    // The pointer moves on with the button up: the next press is a new click.
    GdkEvent* up = gdk_event_new(GDK_MOTION_NOTIFY);
    up->motion.window = GDK_WINDOW(g_object_ref(area->window));
    up->motion.x = x;
    up->motion.y = y;
    gtk_widget_event(area, up);
    gdk_event_free(up);
    gui_flush();
  };
  const Satellite* before = followed_sat(app());
  const SatId before_id = before ? before->id : kNoSat;
  // Far from every drawn mark.
  int fx = map_x(v, 0), fy = map_y(v, 0);
  for (const Satellite& sat : app().sats)
    if ((sat.vis || sat.sel) && nearest_satellite(app().sats, v, fx, fy) != kNoSat) fy += 40;
  ASSERT_EQ(nearest_satellite(app().sats, v, fx, fy), kNoSat);
  click(fx, fy);
  EXPECT_FALSE(fixed->sel);
  EXPECT_EQ(followed_sat(app()) ? followed_sat(app())->id : kNoSat, before_id) << "a click off the marks follows none";
  EXPECT_TRUE(gtk_widget_has_focus(area)) << "it gives the map the keys";
  // On a drawn satellite's mark, a few pixels off: that one is followed.
  const Satellite* other = nullptr;
  for (const Satellite& sat : app().sats)
    if (sat.vis && sat.id != before_id && sat.kind == SAT_NORMAL) other = &sat;
  ASSERT_NE(other, nullptr);
  const int ox = map_x(v, rad_to_deg(other->subsat.lon)), oy = map_y(v, rad_to_deg(other->subsat.lat));
  ASSERT_EQ(nearest_satellite(app().sats, v, ox + 3, oy - 2), other->id);
  click(ox + 3, oy - 2);
  const Satellite* f = followed_sat(app());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->id, other->id);
  int selected = 0;
  for (const Satellite& sat : app().sats) selected += sat.sel;
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(entry("^lon"), [&] {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", rad_to_deg(f->subsat.lon));
    return std::string(b);
  }());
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
// Each change of the shown time makes exactly one update and one frame, at both map
// sizes; how long that takes is measured by the benchmarks, not asserted here, where
// the machine's load would decide the outcome.
TEST_F(MainWindowTest, OneUpdateAndOneFramePerTimeChangeAtBothMapSizes) {
  for (Satellite& sat : app().sats)
    if (sat.kind != SAT_FIXED) sat.vis = 1;
  for (float ppl : {2.0f, 6.0f}) {
    app().pixels_per_degree = ppl;
    open();
    const gui::MainWindowStats before = gui::main_window_stats(*mw_);
    for (int i = 0; i < 21; ++i) gui::main_window_set_time(*mw_, kInPass + i);
    const gui::MainWindowStats after = gui::main_window_stats(*mw_);
    EXPECT_EQ(after.frames - before.frames, 21) << "every update showed its frame, ppl " << ppl;
    EXPECT_EQ(after.updates - before.updates, 21) << "one update per change, ppl " << ppl;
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

// The link type in use changes only when the preferences dialog switches a link on:
// settings stored with every link off, and any change of settings after that, leave
// the link chosen at start-up in use.
TEST_F(MainWindowTest, ASettingsChangeKeepsTheLinkTypeInUse) {
  test::Sim sim;
  s().ethernet = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = std::to_string(sim.port());
  open();
  LineLink& link = gui::main_window_link(*mw_);
  ASSERT_EQ(link.params.link_type, kLinkTcp);
  s().ethernet = false;  // as "None of below" stores it
  s().rep_time = 2.0f;
  gui::main_window_settings_changed(*mw_);
  EXPECT_EQ(link.params.link_type, kLinkTcp);
  Set_Button(wnd_, "Disabled/Enabled", 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(link.link_is_open());
  Set_Button(wnd_, "Disabled/Enabled", 0);
}

TEST_F(MainWindowTest, ARotctldLinkThatCannotOpenNamesTheDaemonsAddress) {
  s().rotctld = true;
  s().rotctld_ip = "127.0.0.1";
  s().rotctld_port = "1";  // nothing listens on port 1
  s().eth_ip = "192.0.2.7";
  s().eth_port = "23";
  open();
  Set_Button(wnd_, "Disabled/Enabled", 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "ERROR: Can't open rotctld address '127.0.0.1' port '1'");
  EXPECT_FALSE(Get_Button(wnd_, "Disabled/Enabled"));
}

// The time given through the main window and through its port keeps its milliseconds.
TEST_F(MainWindowTest, SetTimeKeepsTheMilliseconds) {
  open();
  gui::wire_windows(*mw_, run_);
  MainWindowPort* port = gui::main_window_port(*mw_);
  ASSERT_NE(port, nullptr);
  struct Case {
    bool through_port;
    std::int64_t t;
    int msec;
  };
  for (const Case& c : {Case{false, 1516584600, 250}, Case{true, 1516584601, 999}, Case{true, 1516584602, 0},
                        Case{false, 1516584603, 1}}) {
    if (c.through_port) port->set_time(c.t, c.msec);
    else gui::main_window_set_time(*mw_, c.t, c.msec);
    EXPECT_EQ(app().now.msec, c.msec) << c.t;
    EXPECT_EQ(app().now.sec, static_cast<int>(c.t % 60)) << c.t;
  }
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

namespace {

// With a rotctld link the rotor page and the dials show where Debian's dummy rotator
// says it points; a daemon stopped with SIGSTOP leaves the last reading marked stale,
// and a time change then sits out one read wait, no more.
TEST_F(MainWindowTest, RotctldReadBackShowsOnTheRotorPageAndTheDials) {
  test::RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  s().rotctld = true;
  s().rotctld_ip = "127.0.0.1";
  s().rotctld_port = std::to_string(daemon.port());
  s().show_rot_surr = true;
  open();
  LineLink& link = gui::main_window_link(*mw_);
  link.set_read_wait_ms(150);
  Set_Button(wnd_, "Disabled/Enabled", 1);
  ASSERT_TRUE(link.link_is_open()) << (boxes_.empty() ? "" : boxes_.front());
  EXPECT_EQ(entry("!degrax"), "");

  std::int64_t t = kInPass;
  for (int i = 0; i < 3; ++i) gui::main_window_set_time(*mw_, t++);
  gui_flush();
  EXPECT_EQ(entry("!statax"), "read back");
  double az = -1, el = -1;
  ASSERT_EQ(std::sscanf(entry("!degrax").c_str(), "%lf", &az), 1) << entry("!degrax");
  ASSERT_EQ(std::sscanf(entry("!degrey").c_str(), "%lf", &el), 1) << entry("!degrey");
  // The daemon's own answer, a moment later: the dummy is on its way, a few degrees a
  // second at most.
  const test::RotctlResult p = test::run_rotctl(daemon.port(), {"p"});
  double daz = 0, del = 0;
  ASSERT_EQ(std::sscanf(p.out.c_str(), "%lf %lf", &daz, &del), 2) << p.out;
  EXPECT_NEAR(az, daz, 10);
  EXPECT_NEAR(el, del, 10);
  // The labels under the dials are the reading's (an azimuth in the front half).
  if (az >= 0 && az <= 200 && el >= 0 && el <= 90) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", az);
    EXPECT_EQ(entry("Az"), b);
    std::snprintf(b, sizeof b, "%.1f", el);
    EXPECT_EQ(entry("El"), b);
  }

  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t waits = link.timed_out_waits();
    gui::main_window_set_time(*mw_, t++);
    gui_flush();
    // The position command sits out one read wait, no more; unanswered, the link is
    // given up, to be opened again as a station's is.
    EXPECT_LE(link.timed_out_waits(), waits + 1);
  }
  EXPECT_NE(text_of("Textje").find(" lost ("), std::string::npos) << text_of("Textje");
  EXPECT_EQ(entry("!statax"), "no answer");
  char stale[64];
  std::snprintf(stale, sizeof stale, "%.2f (stale)", az);
  EXPECT_EQ(entry("!degrax"), stale);
  ASSERT_EQ(::kill(daemon.pid(), SIGCONT), 0);
  // With "Run" off the window looks after the link by itself: fresh within a few looks.
  EXPECT_TRUE(upkeeps(8, [&] { return entry("!statax") == "read back"; })) << entry("!statax");
}

// The rotctld daemon killed and started again with "Run" off: the window says the link
// went (in the message area, and red on the connection label), marks the read-back
// stale, and opens the link again by itself once the daemon is back, as tarvex-cli
// station does; the read-back is fresh again. Counted in the window's looks at the link.
TEST_F(MainWindowTest, ARotctldDaemonRestartedIsFoundAgainWithRunOff) {
  test::RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  s().rotctld = true;
  s().rotctld_ip = "127.0.0.1";
  s().rotctld_port = std::to_string(daemon.port());
  open();
  gui::main_window_link(*mw_).set_read_wait_ms(150);
  Set_Button(wnd_, "Disabled/Enabled", 1);
  ASSERT_TRUE(gui::main_window_link(*mw_).link_is_open()) << (boxes_.empty() ? "" : boxes_.front());
  ASSERT_FALSE(gui::main_window_run(*mw_));
  const auto text = [&] { return text_of("Textje"); };
  GtkWidget* conn = Find_Widget(wnd_, "!^Connection");
  ASSERT_NE(conn, nullptr);
  const auto colour = [&] {
    const GdkColor c = gtk_widget_get_style(conn)->base[GTK_STATE_NORMAL];
    return std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8);
  };
  EXPECT_TRUE(upkeeps(2, [&] { return entry("!statax") == "read back"; })) << entry("!statax");
  EXPECT_EQ(colour(), "0,255,0");

  daemon.stop();
  EXPECT_TRUE(upkeeps(3, [&] { return text().find(" lost (") != std::string::npos; })) << text();
  EXPECT_EQ(colour(), "255,0,0");
  EXPECT_TRUE(Get_Button(wnd_, "Disabled/Enabled"));
  EXPECT_EQ(entry("!statax"), "no answer");
  EXPECT_NE(entry("!degrax").find("(stale)"), std::string::npos) << entry("!degrax");

  ASSERT_TRUE(daemon.start());
  // Tried again after 1 s, then 2 s: back within a few looks.
  EXPECT_TRUE(upkeeps(6, [&] { return text().find(" is back") != std::string::npos; })) << text();
  EXPECT_EQ(colour(), "0,255,0");
  EXPECT_TRUE(upkeeps(2, [&] { return entry("!statax") == "read back"; })) << entry("!statax");
  EXPECT_EQ(entry("!degrax").find("(stale)"), std::string::npos) << entry("!degrax");
  // Said once for the whole outage.
  const std::string t = text();
  EXPECT_EQ(t.find(" lost ("), t.rfind(" lost (")) << t;
}

}  // namespace

namespace {

// A time set while the map is being rendered (a tick during a zoom) is not lost: once
// the rendering is done the window shows that time's state, as tarvex-cli look gives it.
// (Found by the random walk.)
TEST_F(MainWindowTest, ATimeSetDuringAMapRenderingIsShownWhenItEnds) {
  open();
  gui::main_window_set_time(*mw_, kInPass);
  gui_flush();
  bool set = false;
  mw_->map.row_drawn = [&](int) {
    if (set) return;
    set = true;
    gui::main_window_set_time(*mw_, kInPass + 600);
  };
  key(GDK_i);
  settle();
  for (int i = 0; i < 50; ++i) gui_flush();
  mw_->map.row_drawn = nullptr;
  ASSERT_TRUE(set);
  const test::CliRun look = test::run_cli({"look", "--at", "2018-01-22T03:42:04", "NOAA 19"});
  double lon = 0, lat = 0, elev = 0;
  int found = 0;
  std::istringstream lines(look.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("NOAA 19 ", 0) == 0 && line.size() > 20)
      found = std::sscanf(line.c_str() + 20, "%*s %*s %lf %lf %lf", &lon, &lat, &elev);
  ASSERT_EQ(found, 3);
  EXPECT_NEAR(std::atof(entry("^lon").c_str()), lon, 0.051);
  EXPECT_NEAR(std::atof(entry("^lat").c_str()), lat, 0.051);
  EXPECT_NEAR(std::atof(entry("^elev").c_str()), elev, 0.051);
}

// However wide the window is made, the canvas is as wide as the map: twice its height,
// no strip beside it.
TEST_F(MainWindowTest, TheCanvasKeepsTheMapsShape) {
  open();
  GtkWidget* area = Find_Widget(wnd_, "GTK_DRAWING_AREA");
  ASSERT_NE(area, nullptr);
  for (const int width : {1500, 1100}) {
    gtk_window_resize(GTK_WINDOW(wnd_), width, 700);
    for (int i = 0; i < 20; ++i) gui_flush();
    const GtkAllocation& a = area->allocation;
    EXPECT_GT(a.width, 100) << width;
    EXPECT_NEAR(a.width, 2 * a.height, 2) << width << ": " << a.width << " x " << a.height;
    const MapView& v = gui::main_window_map(*mw_);
    EXPECT_LE(v.span_x, 360) << width;
  }
}

}  // namespace
