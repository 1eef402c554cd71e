// The Satellites, Sky and Pass details windows under X on the bundled station, driven
// through their controls, with a recording port in the main window's place. What they
// show is held against tarvex-cli look, passes and track on the same data.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "gui/gui_support.h"
#include "orbit/timeconv.h"
#include "predict/local_time.h"
#include "qwid/qwid.h"
#include "station/startup.h"
#include "support/cli_process.h"
#include "support/main_window_station.h"
#include "support/recording_port.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"
#include "views/gui/pass_details_window.h"
#include "views/gui/satellites_window.h"
#include "views/gui/sky_window.h"
#include "views/sky_chart.h"

namespace {

using tarvex::PassInfo;
using tarvex::Satellite;
using tarvex::TimeRec;

constexpr const char* kDataDir = TARVEX_SOURCE_DIR "/data";

std::string cli(const std::vector<std::string>& args) {
  const tarvex::test::CliRun r = tarvex::test::run_cli(args, tarvex::test::CliOptions{.dir = kDataDir});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The flat objects of a JSON array, as texts; a number and a text by key.
std::vector<std::string> objects(const std::string& json) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = json.find("{\"name\": ", at)) != std::string::npos;) {
    const std::size_t end = json.find('}', at);
    out.push_back(json.substr(at, end - at + 1));
    at = end;
  }
  return out;
}
double number(const std::string& obj, const std::string& key) {
  const std::size_t at = obj.find("\"" + key + "\": ");
  return at == std::string::npos ? std::nan("") : std::strtod(obj.c_str() + at + key.size() + 4, nullptr);
}
std::string text(const std::string& obj, const std::string& key) {
  const std::size_t at = obj.find("\"" + key + "\": \"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size() + 5;
  return obj.substr(from, obj.find('"', from) - from);
}
std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

void run_loop_for(int ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(static_cast<guint>(ms), [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return FALSE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

std::vector<std::vector<std::string>> cells(GtkWidget* list) {
  std::vector<std::vector<std::string>> out;
  GtkCList* cl = GTK_CLIST(list);
  for (int r = 0; r < cl->rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < cl->columns; ++c) {
      gchar* t = nullptr;
      gtk_clist_get_text(cl, r, c, &t);
      row.emplace_back(t ? t : "");
    }
    out.push_back(row);
  }
  return out;
}

TimeRec utc_of(const char* text) {
  std::tm tm{};
  strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
  return tarvex::unix_to_tm(timegm(&tm));
}

class ViewsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(TARVEX_BIN_DIR "/tarvex-cli")) GTEST_SKIP() << "tarvex-cli not built";
    {
      tarvex::test::CwdGuard in_data(kDataDir);
      tarvex::StationFiles files;
      files.ini = std::string(kDataDir) + "/tarvex.ini";
      TimeRec t = now_;
      ASSERT_EQ(tarvex::load_station(files, tarvex::tm_to_unix(t), st_, sink_), "");
    }
    st_.app.now = now_;
    run_.attach(sink_, nullptr);
    port_.pref_file = box_.path("tarvex.ini");
    port_.on_show_pass = [this](const PassInfo& pass) { run_.show_picked_pass(pass.sat, pass); };
    root_ = Create_Window(nullptr, 200, 100, "views test root", nullptr);
    cwd_.emplace(box_.dir());
  }
  void TearDown() override {
    if (root_) gtk_widget_destroy(root_);
    gui_flush();
  }
  void set_now(const char* t) {
    now_ = utc_of(t);
    st_.app.now = now_;
  }
  Satellite& sat(const char* name) { return *tarvex::sat_find(st_.app.sats, name); }
  GtkWidget* satellites() {
    GtkWidget* w = tarvex::gui::open_satellites_window(run_, port_, root_);
    gui_flush();
    return w;
  }
  // The rows as tarvex-cli look shows them at the shown time, formatted as the window
  // formats them, by name.
  std::vector<std::vector<std::string>> cli_rows() {
    char at[32];
    TimeRec t = now_;
    std::snprintf(at, sizeof at, "%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& o : objects(cli({"look", "--at", at, "--json"}))) {
      const double hz = number(o, "doppler_hz"), max = number(o, "max_elev_deg");
      rows.push_back({text(o, "name"), fmt("%.2f", number(o, "azim_deg")), fmt("%.2f", number(o, "elev_deg")),
                      fmt("%.1f", number(o, "range_km")), fmt("%.3f", number(o, "range_rate_kms")),
                      std::isnan(hz) ? "-" : fmt("%.0f", hz), text(o, "next_event"),
                      std::isnan(max) ? "-" : fmt("%.2f", max)});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  TimeRec now_ = utc_of("2018-01-21 03:46:00");
  tarvex::Run run_;
  tarvex::Station& st_ = run_.station;
  tarvex::test::RecordingSink sink_;
  tarvex::test::RecordingPort port_{sink_};
  tarvex::test::Sandbox box_;
  std::optional<tarvex::test::CwdGuard> cwd_;
  GtkWidget* root_ = nullptr;
};

// Every column of every row is what tarvex-cli look says at the shown time, before and
// after the shown time moves; the satellite up stands out.
TEST_F(ViewsWindowTest, SatellitesRowsAreTheCliLookAtTheShownTime) {
  GtkWidget* wnd = satellites();
  ASSERT_NE(wnd, nullptr);
  GtkWidget* list = Find_Widget(wnd, "Satellite list");
  ASSERT_NE(list, nullptr);
  for (const char* t : {"2018-01-21 03:46:00", "2018-01-21 11:02:30"}) {
    set_now(t);
    run_loop_for(450);  // a tick's worth: the window notices the new time itself
    std::vector<std::vector<std::string>> shown = cells(list);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, cli_rows()) << t;
  }
  // At 03:46 NOAA 19 is up: its row alone is shaded.
  set_now("2018-01-21 03:46:00");
  run_loop_for(450);
  GtkCList* cl = GTK_CLIST(list);
  int shaded = 0;
  for (int r = 0; r < cl->rows; ++r) {
    auto* row = static_cast<GtkCListRow*>(g_list_nth_data(cl->row_list, static_cast<guint>(r)));
    const bool up = row->bg_set && row->background.green != row->background.red;
    gchar* name = nullptr;
    gtk_clist_get_text(cl, r, 0, &name);
    EXPECT_EQ(up, std::string(name) == "NOAA 19") << name;
    shaded += up;
  }
  EXPECT_EQ(shaded, 1);
  gui_screenshot(wnd, "satellites_window");
}

// A click on each column title sorts by it, a second click the other way; rows without
// a value ("-") stay last. The sort and the widths come back from the state file.
TEST_F(ViewsWindowTest, SatellitesSortByEveryColumnAndKeepIt) {
  GtkWidget* wnd = satellites();
  GtkWidget* list = Find_Widget(wnd, "Satellite list");
  const int columns = GTK_CLIST(list)->columns;
  ASSERT_EQ(columns, 8);
  // The value a column sorts by: the number, or the seconds of the next event.
  auto key = [](int c, const std::string& s) -> std::optional<double> {
    if (s == "-" || s.empty()) return std::nullopt;
    if (c == 6) {
      if (s.rfind("no pass", 0) == 0) return std::nullopt;
      int a = 0, b = 0, d = 0;
      const int n = std::sscanf(s.c_str() + 7, "%d:%d:%d", &a, &b, &d);
      return n == 3 ? a * 3600.0 + b * 60 + d : a * 60.0 + b;
    }
    return std::strtod(s.c_str(), nullptr);
  };
  for (int c = 0; c < columns; ++c) {
    for (bool second : {false, true}) {
      g_signal_emit_by_name(list, "click-column", c);
      // The window opens sorted by name: the first click on it turns the order round.
      const bool descending = c == 0 ? !second : second;
      const auto rows = cells(list);
      ASSERT_EQ(rows.size(), 5u);
      for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& a = rows[i - 1][static_cast<std::size_t>(c)];
        const std::string& b = rows[i][static_cast<std::size_t>(c)];
        if (c == 0) {
          EXPECT_TRUE(descending ? a > b : a < b) << a << " / " << b;
          continue;
        }
        const auto ka = key(c, a), kb = key(c, b);
        if (!kb) continue;
        ASSERT_TRUE(ka) << "column " << c << ": a row without a value above " << b;
        EXPECT_TRUE(descending ? *ka >= *kb : *ka <= *kb) << "column " << c << ": " << a << " / " << b;
      }
    }
  }
  // Sorted by elevation, highest first; the name column made wider.
  g_signal_emit_by_name(list, "click-column", 2);
  g_signal_emit_by_name(list, "click-column", 2);
  gtk_clist_set_column_width(GTK_CLIST(list), 0, 151);
  const auto before = cells(list);
  EXPECT_EQ(before[0][0], "NOAA 19");
  gtk_widget_destroy(wnd);
  gui_flush();
  std::ifstream state(box_.path("tarvex.gui"));
  ASSERT_TRUE(state) << "no state file beside the preference file";
  GtkWidget* again = satellites();
  ASSERT_NE(again, nullptr);
  GtkWidget* list2 = Find_Widget(again, "Satellite list");
  EXPECT_EQ(cells(list2), before);
  EXPECT_EQ(GTK_CLIST(list2)->column[0].width, 151);
}

// A double click on a row follows its satellite as its "Sel" does; so does Enter.
TEST_F(ViewsWindowTest, SatellitesDoubleClickFollows) {
  GtkWidget* wnd = satellites();
  GtkWidget* list = Find_Widget(wnd, "Satellite list");
  const auto rows = cells(list);
  int row = 0;
  while (rows[static_cast<std::size_t>(row)][0] != "METOP-B") ++row;
  GdkEventButton single{};
  single.type = GDK_BUTTON_PRESS;
  g_signal_emit_by_name(list, "select-row", row, 0, &single);
  EXPECT_TRUE(port_.calls.empty()) << "a single click only selects";
  GdkEventButton twice{};
  twice.type = GDK_2BUTTON_PRESS;
  g_signal_emit_by_name(list, "select-row", row, 0, &twice);
  ASSERT_EQ(port_.calls, std::vector<std::string>{"sel"});
  EXPECT_EQ(port_.followed, sat("METOP-B").id);
}

// The Sky boxes sit where tarvex-cli passes puts the rises and sets (within a pixel);
// a click on a box picks that pass as the prediction window does.
TEST_F(ViewsWindowTest, SkyBoxesAreTheCliPassesAndAClickPicksOne) {
  set_now("2018-01-21 02:20:00");
  GtkWidget* wnd = tarvex::gui::open_sky_window(run_, port_, root_);
  ASSERT_NE(wnd, nullptr);
  for (int i = 0; i < 200 && tarvex::gui::sky_window_searching(wnd); ++i) run_loop_for(50);
  run_loop_for(250);
  ASSERT_FALSE(tarvex::gui::sky_window_searching(wnd));
  GtkWidget* canvas = Find_Widget(wnd, tarvex::gui::kSkyCanvasId);
  ASSERT_NE(canvas, nullptr);

  std::vector<tarvex::SkyRowName> rows;
  for (const Satellite& s : st_.app.sats)
    if ((s.vis || s.sel) && s.kind == tarvex::SAT_NORMAL) rows.push_back({s.id, s.name});
  const tarvex::SkyLayout l = tarvex::sky_layout(rows, now_, 8, st_.settings.localtime_utcoffset);
  auto click = [&](double x, int row) -> std::optional<PassInfo> {
    st_.app.picked_pass.reset();
    GdkEventButton ev{};
    ev.type = GDK_BUTTON_PRESS;
    ev.button = 1;
    ev.window = canvas->window;
    ev.x = x;
    ev.y = l.top_h + row * l.row_h + l.row_h / 2;
    gboolean handled = FALSE;
    g_signal_emit_by_name(canvas, "button-press-event", &ev, &handled);
    return st_.app.picked_pass;
  };
  const double per_s = static_cast<double>(l.plot_w) / static_cast<double>(l.end_unix - l.start_unix);
  auto column = [&](double t) { return l.label_w + std::floor((t - static_cast<double>(l.start_unix)) * per_s); };
  int checked = 0;
  for (const std::string& p : objects(cli({"passes", "--from", "2018-01-21 02:20:00", "--days", "1", "--json"}))) {
    const double aos = number(p, "aos_unix"), los = number(p, "los_unix");
    if (aos >= static_cast<double>(l.end_unix) || los < static_cast<double>(l.start_unix)) continue;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == text(p, "name"); });
    ASSERT_NE(row, rows.end()) << p;
    const int r = static_cast<int>(row - rows.begin());
    const double x0 = std::max(column(aos), static_cast<double>(l.label_w));
    const double x1 = std::min(column(los), static_cast<double>(l.label_w + l.plot_w - 1));
    // Inside the box, a pixel from either end: this pass.
    for (double x : {x0 + 1, (x0 + x1) / 2, x1 - 1}) {
      const std::optional<PassInfo> got = click(x, r);
      ASSERT_TRUE(got) << p << " at column " << x;
      EXPECT_EQ(static_cast<double>(got->aos_time), aos) << p;
      EXPECT_EQ(static_cast<double>(got->los_time), los) << p;
    }
    // Two pixels beyond either end: not this pass.
    for (double x : {x0 - 2, x1 + 2}) {
      if (x < l.label_w || x >= l.label_w + l.plot_w) continue;
      const std::optional<PassInfo> got = click(x, r);
      EXPECT_TRUE(!got || static_cast<double>(got->aos_time) != aos) << p << " reaches column " << x;
    }
    ++checked;
  }
  EXPECT_GE(checked, 10);
  // A click picks the pass as the prediction window does: on the map, followed, its
  // text and track.
  port_.calls.clear();
  const auto first = objects(cli({"passes", "--from", "2018-01-21 02:20:00", "--days", "1", "--json", "--sat", "NOAA 19", "--upcoming"}));
  ASSERT_FALSE(first.empty());
  const double aos = number(first[0], "aos_unix"), los = number(first[0], "los_unix");
  const auto r19 = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.name == "NOAA 19"; });
  const std::optional<PassInfo> got = click((column(aos) + column(los)) / 2, static_cast<int>(r19 - rows.begin()));
  ASSERT_TRUE(got);
  // Looking is no command: "Run", the followed satellite and the main view stay as they
  // were; the pass is the one "Pass details" shows.
  EXPECT_EQ(port_.calls, std::vector<std::string>{});
  ASSERT_TRUE(st_.app.picked_pass);
  EXPECT_EQ(static_cast<double>(st_.app.picked_pass->aos_time), aos);
  gui_screenshot(wnd, "sky_window");
  gtk_widget_destroy(wnd);
}

// The table of the picked pass equals the track file of the same pass at the same step
// (Rep_time 30 s there, "Step" 30 here); "Save" writes it whole.
TEST_F(ViewsWindowTest, PassDetailsTableIsTheTrackFile) {
  EXPECT_EQ(tarvex::gui::open_pass_details_window(run_, port_, root_), nullptr);
  ASSERT_FALSE(sink_.boxes.empty());
  const auto pass_json = objects(cli({"passes", "--from", "2018-01-21 03:00:00", "--days", "1", "--json", "--sat", "NOAA 19"}));
  ASSERT_FALSE(pass_json.empty());
  PassInfo pass;
  pass.sat = sat("NOAA 19").id;
  pass.aos_time = static_cast<std::int64_t>(number(pass_json[0], "aos_unix"));
  pass.los_time = static_cast<std::int64_t>(number(pass_json[0], "los_unix"));
  pass.aos_tm = tarvex::unix_to_tm(pass.aos_time);
  pass.los_tm = tarvex::unix_to_tm(pass.los_time);
  pass.max_elev = static_cast<float>(number(pass_json[0], "max_elev_deg") * 3.14159265358979 / 180.0);
  st_.app.picked_pass = pass;
  GtkWidget* wnd = tarvex::gui::open_pass_details_window(run_, port_, root_);
  ASSERT_NE(wnd, nullptr);
  gui_flush();
  const auto table = cells(Find_Widget(wnd, "Details"));
  gui_screenshot(wnd, "pass_details_window");

  // The track at Rep_time 30 from a copy of the bundled preference file.
  std::ifstream in(std::string(kDataDir) + "/tarvex.ini");
  std::stringstream ini;
  ini << in.rdbuf();
  std::string text_ini = ini.str();
  const std::string rep = "Rep_time            : 1.0";
  ASSERT_NE(text_ini.find(rep), std::string::npos);
  text_ini.replace(text_ini.find(rep), rep.size(), "Rep_time            : 30");
  const std::string ini_path = box_.write("rep30.ini", text_ini);
  const std::string track = cli({"--ini", ini_path, "track", "--sat", "NOAA 19", "--from", text(pass_json[0], "aos"), "--to",
                                 text(pass_json[0], "los"), "--format", "%T|%.6a|%.6e|%D|%.6V|%.6F"});
  std::vector<std::string> lines;
  std::istringstream ls(track);
  for (std::string line; std::getline(ls, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  lines.erase(lines.begin());  // the format line
  // Every track sample is a table row (the table has the set as its last row besides).
  ASSERT_EQ(table.size(), lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    char t[32] = {};
    double az = 0, el = 0, rate = 0, ppm = 0;
    long dist = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%19[^|]|%lf|%lf|%ld|%lf|%lf", t, &az, &el, &dist, &rate, &ppm), 6) << lines[i];
    const TimeRec local = tarvex::local_time(utc_of(t), st_.settings.localtime_utcoffset);
    const auto& row = table[i];
    EXPECT_EQ(row[0], fmt("%02.0f", local.hour) + ":" + fmt("%02.0f", local.min) + ":" + fmt("%02.0f", local.sec)) << lines[i];
    // The track's degrees use 3.1415925 for pi: a hundredth covers it and the rounding.
    EXPECT_NEAR(std::strtod(row[1].c_str(), nullptr), az, 0.0051 + 1e-4) << lines[i];
    EXPECT_NEAR(std::strtod(row[2].c_str(), nullptr), el, 0.0051 + 1e-4) << lines[i];
    // The track truncates the range to whole km, the table rounds it to a tenth.
    EXPECT_NEAR(std::strtod(row[3].c_str(), nullptr), static_cast<double>(dist) + 0.5, 0.5 + 1e-9) << lines[i];
    EXPECT_NEAR(std::strtod(row[4].c_str(), nullptr), rate / 3600.0, 0.0005 + 1e-9) << lines[i];
    EXPECT_NEAR(std::strtod(row[5].c_str(), nullptr), ppm * 137.1, 0.5 + 1e-3) << lines[i];
  }

  // "Step" changes the table; "Save" writes it into the file named, whole.
  ASSERT_TRUE(Set_Adjust(wnd, "Step", "%d", 60));
  gui_flush();
  const auto coarse = cells(Find_Widget(wnd, "Details"));
  EXPECT_LT(coarse.size(), table.size());
  Set_Entry(wnd, "File", "%s", box_.path("details.txt").c_str());
  gtk_button_clicked(GTK_BUTTON(Find_Widget(wnd, "Save")));
  std::ifstream saved(box_.path("details.txt"));
  ASSERT_TRUE(saved);
  std::vector<std::string> saved_lines;
  for (std::string line; std::getline(saved, line);) saved_lines.push_back(line);
  ASSERT_EQ(saved_lines.size(), coarse.size() + 2);
  EXPECT_EQ(saved_lines[0].rfind("# NOAA 19  pass of 2018-01-21", 0), 0u) << saved_lines[0];
  EXPECT_NE(saved_lines[2].find(coarse[0][0]), std::string::npos);
  // A file that cannot be written is said, and nothing else is touched.
  Set_Entry(wnd, "File", "%s", box_.path("no/such/dir/details.txt").c_str());
  const std::size_t boxes = sink_.boxes.size();
  gtk_button_clicked(GTK_BUTTON(Find_Widget(wnd, "Save")));
  EXPECT_EQ(sink_.boxes.size(), boxes + 1);
  gtk_widget_destroy(wnd);
}

}  // namespace

namespace {

// The windows from the main window's menu, over the real main window: a double click
// in the Satellites window makes the satellite the followed one through its "Sel".
class ViewsFromMainWindowTest : public tarvex::test::MainWindowStation {
 protected:
  void SetUp() override {
    MainWindowStation::SetUp();
    if (HasFatalFailure()) return;
    create_main_window();
    tarvex::gui::wire_windows(*mw_, run_);
    gui_flush();
    // The state file lands beside the preference file the main window saves: here.
    cwd_.emplace(box_.dir());
  }
  void TearDown() override {
    cwd_.reset();
    MainWindowStation::TearDown();
  }
  GtkWidget* activate(const char* item, const char* title) {
    GtkWidget* w = Find_Widget(wnd_, item);
    EXPECT_NE(w, nullptr) << item;
    if (!w) return nullptr;
    EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(w)) << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
    gui_flush();
    return Find_Window(wnd_, title);
  }
  tarvex::test::Sandbox box_;
  std::optional<tarvex::test::CwdGuard> cwd_;
};

TEST_F(ViewsFromMainWindowTest, MenuOpensTheViewsAndADoubleClickFollows) {
  // No pass picked yet: the details say so and open nothing.
  EXPECT_EQ(activate("Predict/Pass details...", "Pass details"), nullptr);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Error: No pass picked: pick one in the Predict or Sky window.");

  GtkWidget* sats = activate("Predict/Satellites...", "Satellites");
  ASSERT_NE(sats, nullptr);
  GtkWidget* list = Find_Widget(sats, "Satellite list");
  const auto rows = cells(list);
  int row = 0;
  while (row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)][0] != "METEOR-M 2") ++row;
  ASSERT_LT(row, static_cast<int>(rows.size()));
  const Satellite* meteor = tarvex::sat_find(app().sats, "METEOR-M 2");
  ASSERT_NE(app().followed, meteor->id);
  GdkEventButton twice{};
  twice.type = GDK_2BUTTON_PRESS;
  g_signal_emit_by_name(list, "select-row", row, 0, &twice);
  gui_flush();
  EXPECT_EQ(app().followed, meteor->id);
  GtkWidget* sel = Find_Widget(Find_Widget(wnd_, "METEOR-M 2"), "/Sel");
  ASSERT_NE(sel, nullptr);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(sel)));
  // Its pass was searched from the shown time, as a click on "Sel" does.
  EXPECT_EQ(meteor->pass.sat, meteor->id);

  GtkWidget* sky = activate("Predict/Sky...", "Sky");
  ASSERT_NE(sky, nullptr);
  for (int i = 0; i < 200 && tarvex::gui::sky_window_searching(sky); ++i) run_loop_for(50);
  EXPECT_FALSE(tarvex::gui::sky_window_searching(sky));
  // The windows go with the main window.
  mw_.reset();
  gui_flush();
  EXPECT_TRUE(std::filesystem::exists(box_.path("tarvex.gui")));
}

}  // namespace
