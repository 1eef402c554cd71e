// A seeded random walk through the main window on the bundled station, with position
// output on to the controller simulator: the shown time jumped by minutes, hours and
// days, "Run" and "Auto sel" switched, another satellite chosen with "Sel", zoom and pan
// keys, the element files read again, "Accept" in "Select satellite". After every step
// the window must show what tarvex-cli gives for the same shown time: the status fields
// as `look`, the next-pass text as `passes`, the last command the controller got as the
// tracking rule says (the position while the followed satellite is up, else the
// parking position), and, every few steps, the map canvas as `tarvex-cli map` for the
// same time and view, pixel for pixel.
//
// TARVEX_WALK_SEED=N replays a walk; a failing walk prints its seed and its steps.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "gui/gui_support.h"
#include "map/map_png.h"
#include "map/map_view.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/timing.h"
#include "qwid/qwid.h"
#include "rotor/rotor_test_support.h"
#include "support/cli_process.h"
#include "support/main_window_station.h"
#include "support/sandbox.h"

namespace {

using namespace tarvex;

// 2018-01-22 03:32:04 UTC: NOAA 19 in a pass over the station.
constexpr std::int64_t kStart = 1516591624 + 300;
// The walk stays within a week either side, where the bundled elements hold.
constexpr std::int64_t kEarliest = kStart - 7 * 86400, kLatest = kStart + 7 * 86400;
constexpr int kSteps = 300;
constexpr int kMapEvery = 5;  // the map is the slow comparison
constexpr double kGrazingDeg = 0.5;

const char* const kSats[] = {"NOAA 15", "NOAA 18", "NOAA 19", "METEOR-M 2", "METOP-B"};

std::string utc_text(std::int64_t t) {
  const TimeRec r = unix_to_tm(t);
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", r.year + 1900, r.mon + 1, r.mday, r.hour, r.min,
                r.sec);
  return b;
}

// The next-pass text's times: local, "HH:MM:SS (DD-MM)" for the start, "HH:MM:SS" for
// the end.
std::string local_time_text(std::int64_t t, float offset_hours, bool with_date) {
  const TimeRec r = unix_to_tm(t + static_cast<std::int64_t>(std::lround(offset_hours * 3600)));
  char b[40];
  if (with_date) std::snprintf(b, sizeof b, "%02d:%02d:%02d (%02d-%02d)", r.hour, r.min, r.sec, r.mday, r.mon + 1);
  else std::snprintf(b, sizeof b, "%02d:%02d:%02d", r.hour, r.min, r.sec);
  return b;
}

class RandomWalk : public test::MainWindowStation {
 protected:
  void settle() {
    for (int i = 0; i < 4000; ++i) {
      gdk_flush();
      gui_flush();
      const gui::MainWindowStats st = gui::main_window_stats(*mw_);
      if (st.renderings > 0 && !st.map_busy && i > 3) return;
      g_usleep(2000);
    }
  }
  std::string entry(const char* id) {
    const char* t = Get_Entry(wnd_, id);
    return t ? t : "";
  }
  void key(guint keyval) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(wnd_->window));
    ev->key.keyval = keyval;
    gtk_widget_event(wnd_, ev);
    gdk_event_free(ev);
  }
  void choose(const char* item) {
    GtkWidget* w = Find_Widget(wnd_, item);
    ASSERT_NE(w, nullptr) << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
  }
  std::string message_area() {
    GtkWidget* view = Find_Widget(wnd_, "Textje");
    if (!view || !GTK_IS_TEXT_VIEW(view)) return "";
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buf, &a, &b);
    gchar* text = gtk_text_buffer_get_text(buf, &a, &b, FALSE);
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }

  // One step drawn from the generator; its description goes to `steps`.
  void step(std::mt19937& rng, std::vector<std::string>& steps);
  // The comparisons with tarvex-cli at the shown time.
  void compare(bool with_map, const std::string& where);

  test::Sandbox box_;
  test::Sim* sim_ = nullptr;
  int maps_compared_ = 0, maps_skipped_ = 0;
  int grazing_skipped_ = 0;  // grazing passes the window's search stepped over
};

void RandomWalk::step(std::mt19937& rng, std::vector<std::string>& steps) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int kind = pick(100);
  std::string what;
  if (kind < 40) {
    static const std::int64_t units[] = {60, 3600, 86400};
    static const int most[] = {59, 23, 3};
    const int u = pick(3);
    const std::int64_t n = 1 + pick(most[u]);
    const std::int64_t delta = (pick(2) ? 1 : -1) * n * units[u];
    TimeRec now = app().now;
    const std::int64_t from = tm_to_unix(now);
    std::int64_t t = from + delta;
    // Back towards the week of the elements when it would leave it ("Run" may have
    // taken the time to today).
    if (t < kEarliest || t > kLatest) t = from - delta;
    if (t < kEarliest || t > kLatest) t = kStart + delta;
    what = "time to " + utc_text(t);
    gui::main_window_set_time(*mw_, t);
  } else if (kind < 48) {
    const bool on = !gui::main_window_run(*mw_);
    what = on ? "Run on" : "Run off";
    gui::main_window_set_run(*mw_, on);
    if (on) {
      // Until the clock has given the first tick.
      const int ticks = gui::main_window_stats(*mw_).ticks;
      for (int i = 0; i < 400 && gui::main_window_stats(*mw_).ticks == ticks; ++i) {
        gui_flush();
        g_usleep(5000);
      }
    }
  } else if (kind < 62) {
    const char* name = kSats[pick(5)];
    what = std::string("Sel ") + name;
    GtkWidget* row = Find_Widget(wnd_, name);
    if (row)
      if (GtkWidget* sel = Find_Widget(row, "/Sel")) gtk_button_clicked(GTK_BUTTON(sel));
  } else if (kind < 70) {
    const bool on = !Get_Button(wnd_, "Auto sel");
    what = on ? "Auto sel on" : "Auto sel off";
    Set_Button(wnd_, "Auto sel", on ? 1 : 0);
  } else if (kind < 90) {
    static const guint keys[] = {GDK_i, GDK_o, GDK_I, GDK_O, GDK_f, GDK_Left, GDK_Right, GDK_Up, GDK_Down};
    static const char* const names[] = {"i", "o", "I", "O", "f", "Left", "Right", "Up", "Down"};
    const int k = pick(9);
    what = std::string("key ") + names[k];
    key(keys[k]);
  } else if (kind < 95) {
    what = "reload elements";
    choose("File/Keplerfile...");
    gui_flush();
    if (GtkWidget* w = Find_Window(wnd_, "Kepler file")) {
      Set_Button(w, "Read sats from selected file(s)", 0);
      gui_flush();
      gtk_widget_destroy(w);
    } else {
      ADD_FAILURE() << "no window \"Kepler file\"";
    }
  } else {
    what = "Accept in Select satellite";
    choose("Edit/Select sat...");
    gui_flush();
    if (GtkWidget* w = Find_Window(wnd_, "Select satellite")) {
      Set_Button(w, "Accept", 0);
      gui_flush();
      Set_Button(w, "Close", 0);
    } else {
      ADD_FAILURE() << "no window \"Select satellite\"";
    }
  }
  settle();
  steps.push_back(what);
}

void RandomWalk::compare(bool with_map, const std::string& where) {
  const test::CliOptions at_data{.dir = TARVEX_SOURCE_DIR "/data"};
  // What the window shows, all read before anything else runs.
  TimeRec now_rec = app().now;
  const std::int64_t now = tm_to_unix(now_rec);
  // The clock of "Run" gives milliseconds, which tarvex-cli's times do not have: the
  // values then move by up to a second's worth, and the map is not compared.
  const bool whole_second = now_rec.msec == 0;
  const Satellite* f = followed_sat(app());
  if (!f || f->kind != SAT_NORMAL) return;
  const std::string name = f->name;
  const char* ids[] = {"^lon", "^lat", "^elev", "^azim", "^X", "^Y", "^Dist [km]", "^Dopp [ppm]"};
  double shown[8];
  for (int i = 0; i < 8; ++i) shown[i] = std::atof(entry(ids[i]).c_str());
  const std::string text = message_area();
  const std::string made = run_.cycle.output.text;
  const MapView view = gui::main_window_map(*mw_);
  std::vector<std::string> vis;
  for (const Satellite& sat : app().sats)
    if (sat.vis && sat.id != f->id) vis.push_back(sat.name);
  RGBI canvas_copy;
  if (with_map) {
    GtkWidget* area = Find_Widget(wnd_, "GTK_DRAWING_AREA");
    if (RGBI* c = area ? Get_RGBI(area) : nullptr) canvas_copy = *c;
  }

  // look
  const test::CliRun look = test::run_cli({"look", "--at", utc_text(now), name}, at_data);
  double v[9] = {};
  int found = 0;
  std::istringstream lines(look.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + " ", 0) == 0 && line.size() > 20)
      found = std::sscanf(line.c_str() + 20, "%*s %*s %lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                          &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
  ASSERT_EQ(found, 9) << where << look.out << look.err;
  const double want[8] = {v[0], v[1], v[2], v[3], v[4], v[5], std::trunc(v[6]), v[8]};
  for (int i = 0; i < 8; ++i) {
    // One decimal shown against three from tarvex-cli: the rounding of either may
    // differ by one step.
    const double tol = whole_second ? (i == 6 ? 1.0 : 0.051) : (i == 6 ? 8.0 : 0.25);
    double d = std::fabs(shown[i] - want[i]);
    if (i == 0 || i == 3) d = std::min(d, 360.0 - d);
    EXPECT_LE(d, tol) << where << ids[i] << " shown " << shown[i] << ", look " << want[i];
  }

  // passes: the pass held is the first that has not ended at the shown time.
  const test::CliRun passes =
      test::run_cli({"passes", "--from", utc_text(now), "--days", "2", "--json", "--sat", name}, at_data);
  // A grazing pass (a highest elevation below kGrazingDeg, a minute or so long) is
  // found or stepped over by the search depending on the second it starts from, so the
  // window may hold the pass after it: that one is then taken, and counted.
  struct Listed {
    std::int64_t aos, los;
    double max_elev;
  };
  std::vector<Listed> listed;
  {
    const std::string& j = passes.out;
    for (std::size_t at = 0; (at = j.find("\"max_elev_deg\":", at)) != std::string::npos; ++at) {
      double m = 0;
      long long a = 0, b = 0;
      const std::size_t ia = j.find("\"aos_unix\":", at), ib = j.find("\"los_unix\":", at);
      if (ia == std::string::npos || ib == std::string::npos ||
          std::sscanf(j.c_str() + at, "\"max_elev_deg\": %lf", &m) != 1 ||
          std::sscanf(j.c_str() + ia, "\"aos_unix\": %lld", &a) != 1 ||
          std::sscanf(j.c_str() + ib, "\"los_unix\": %lld", &b) != 1)
        break;
      if (b >= now) listed.push_back({a, b, m});
    }
  }
  std::int64_t aos = 0, los = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    aos = listed[i].aos;
    los = listed[i].los;
    const bool grazing = listed[i].max_elev < kGrazingDeg && i + 1 < listed.size();
    if (!grazing || f->pass.aos_time != listed[i + 1].aos) break;
    ++grazing_skipped_;
  }
  // The other way round: the window's search, started at another second than the
  // table's (which starts at the full hour), found a grazing pass the table stepped over.
  const bool held_grazing_unlisted =
      rad_to_deg(f->pass.max_elev) < kGrazingDeg && f->pass.los_time >= now && aos != 0 && f->pass.los_time < aos &&
      std::none_of(listed.begin(), listed.end(), [&](const Listed& l) { return l.aos == f->pass.aos_time; });
  if (held_grazing_unlisted) {
    ++grazing_skipped_;
  } else if (aos != 0) {
    const float off = s().localtime_utcoffset;
    EXPECT_NE(text.find("Next pass: " + name), std::string::npos) << where << text;
    EXPECT_NE(text.find("Start: " + local_time_text(aos, off, true)), std::string::npos)
        << where << text << "\npasses: " << utc_text(aos) << " - " << utc_text(los) << "\nheld: "
        << utc_text(f->pass.aos_time) << " - " << utc_text(f->pass.los_time) << ", searched from "
        << utc_text(f->pass_searched_from);
    EXPECT_NE(text.find("Stop : " + local_time_text(los, off, false)), std::string::npos)
        << where << text << "\npasses: " << utc_text(aos) << " - " << utc_text(los);
  } else {
    ADD_FAILURE() << where << "no pass from tarvex-cli passes: " << passes.out.substr(0, 300) << passes.err;
  }

  // The command made last is the one the controller got, and it is the rule's.
  if (!made.empty()) {
    std::string line = made;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::string got;
    for (int i = 0; i < 400; ++i) {
      got.clear();
      for (const std::string& l : sim_->engine().received())
        if (l.rfind("gotopos=", 0) == 0) got = l;
      if (got == line) break;
      sleep_ms(5);
    }
    EXPECT_EQ(got, line) << where;
    const double elev = v[2], azim = v[3];
    if (std::fabs(elev) > 0.06) {
      int east = 0;
      float a = 0, e = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "gotopos=%d,%f,%f", &east, &a, &e), 3) << where << line;
      if (elev > 0 && now >= aos && now <= los) {
        EXPECT_NEAR(a, azim, whole_second ? 0.051 : 0.25) << where << line;
        EXPECT_NEAR(e, elev, whole_second ? 0.051 : 0.25) << where << line;
      } else {
        EXPECT_EQ(line, "gotopos=1,0.0,90.0") << where << "elevation " << elev;
      }
    }
  }

  if (!with_map || canvas_copy.width <= 0) return;
  if (!whole_second) {
    ++maps_skipped_;
    return;
  }
  ++maps_compared_;
  const std::string png = box_.path("map_" + std::to_string(::getpid()) + ".png");
  // The window's canvas may be wider than the map: names are placed within the canvas.
  const std::string canvas_size = std::to_string(canvas_copy.width) + "x" + std::to_string(canvas_copy.height);
  std::vector<std::string> args{"map", "--at", utc_text(now), "--canvas", canvas_size, "--zoom",
                                std::to_string(view.zoom_x), "--origin",
                                std::to_string(view.origin_x) + "," + std::to_string(view.origin_y), "--sat", name};
  for (const std::string& n : vis) args.insert(args.end(), {"--sat", n});
  args.insert(args.end(), {"-o", png});
  const test::CliRun map = test::run_cli(args, at_data);
  ASSERT_EQ(map.status, 0) << where << map.err;
  const std::string bytes = test::Sandbox::read(png);
  RGBI cli;
  std::string error;
  ASSERT_TRUE(decode_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, cli, &error))
      << where << error;
  ASSERT_EQ(cli.width, canvas_copy.width) << where;
  ASSERT_EQ(cli.height, canvas_copy.height) << where;
  long differ = 0;
  int first_x = -1, first_y = -1;
  for (int y = 0; y < cli.height; ++y)
    for (int x = 0; x < cli.width; ++x) {
      const std::size_t a = (static_cast<std::size_t>(y) * cli.width + x) * 3;
      const std::size_t b = (static_cast<std::size_t>(y) * canvas_copy.width + x) * 3;
      if (cli.rgbbuf[a] != canvas_copy.rgbbuf[b] || cli.rgbbuf[a + 1] != canvas_copy.rgbbuf[b + 1] ||
          cli.rgbbuf[a + 2] != canvas_copy.rgbbuf[b + 2]) {
        if (differ++ == 0) first_x = x, first_y = y;
      }
    }
  std::string kept;
  if (differ != 0) {
    // Both pictures kept for a look: the window's canvas and tarvex-cli's.
    const std::string stem = "/tmp/tarvex-walk-" + std::to_string(::getpid());
    std::string gui_png = encode_png(canvas_copy);
    if (FILE* out = std::fopen((stem + "-window.png").c_str(), "wb")) {
      std::fwrite(gui_png.data(), 1, gui_png.size(), out);
      std::fclose(out);
    }
    if (FILE* out = std::fopen((stem + "-cli.png").c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    kept = " (kept in " + stem + "-window.png and -cli.png)";
  }
  EXPECT_EQ(differ, 0) << where << "map: " << differ << " pixels differ, the first at " << first_x << ","
                       << first_y << " (zoom " << view.zoom_x << ", origin " << view.origin_x << ","
                       << view.origin_y << ")" << kept;
}

TEST_F(RandomWalk, TheWindowAlwaysShowsWhatTarvexCliGivesForTheShownTime) {
  std::uint32_t seed = 24;
  if (const char* e = std::getenv("TARVEX_WALK_SEED")) seed = static_cast<std::uint32_t>(std::strtoul(e, nullptr, 10));
  // "Run" reads the clock: it is moved back by "Hour_Offset" to the week of the bundled
  // elements, so that a walk through "Run" stays where the elements hold.
  s().hour_offset = static_cast<float>(static_cast<double>(kStart - static_cast<std::int64_t>(std::time(nullptr))) /
                                       3600.0);
  test::Sim sim;
  sim_ = &sim;
  s().ethernet = true;
  s().eth_ip = "127.0.0.1";
  s().eth_port = std::to_string(sim.port());
  create_main_window();
  gui::wire_windows(*mw_, run_);  // the menu entries open their windows, as in tarvex
  settle();
  Set_Button(wnd_, "Disabled/Enabled", 1);
  ASSERT_TRUE(gui::main_window_link(*mw_).link_is_open());
  gui::main_window_set_time(*mw_, kStart);
  settle();

  std::mt19937 rng(seed);
  std::vector<std::string> steps;
  const std::int64_t t0 = monotonic_ms();
  for (int i = 0; i < kSteps && !HasFailure(); ++i) {
    step(rng, steps);
    compare(i % kMapEvery == kMapEvery - 1, "step " + std::to_string(i + 1) + " (" + steps.back() + "): ");
  }
  gui::main_window_set_run(*mw_, false);
  if (HasFailure()) {
    std::string all;
    for (std::size_t i = 0; i < steps.size(); ++i) all += "  " + std::to_string(i + 1) + ". " + steps[i] + "\n";
    ADD_FAILURE() << "random walk with seed " << seed << " (TARVEX_WALK_SEED=" << seed << " replays it):\n" << all;
  }
  std::printf("random walk: %zu steps in %lld ms, %d maps compared (%d at a time with milliseconds left out), "
              "%d grazing passes stepped over\n",
              steps.size(), static_cast<long long>(monotonic_ms() - t0), maps_compared_, maps_skipped_,
              grazing_skipped_);
}

}  // namespace
