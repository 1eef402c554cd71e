// The prediction window under X on the bundled station, driven by identifiers, with
// test hooks in the main window's place that record what the window asks of it. The
// list and the files it writes are held against tarvex-cli on the same data.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "gui/gui_support.h"
#include "orbit/timeconv.h"
#include "predict/gui/predict_window.h"
#include "qwid/qwid.h"
#include "station/startup.h"
#include "station/station.h"
#include "support/cli_process.h"
#include "support/main_window_station.h"
#include "support/recording_port.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"
#include "support/utc.h"

namespace {

using tarvex::PassInfo;
using tarvex::Satellite;
using tarvex::TimeRec;
using tarvex::testing::utc;
using tarvex::gui::open_predict_window;
using tarvex::gui::predict_track_file_name;

constexpr const char* kDataDir = TARVEX_SOURCE_DIR "/data";

// Standard output of tarvex-cli run from the data directory, as a user runs it.
std::string run_cli(const std::string& args) {
  return tarvex::test::run_cli_line(args, {.dir = kDataDir, .env = {"TZ=UTC", "LC_ALL=C"}}).out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}


// Runs the main loop for `ms` milliseconds of wall time.
void run_loop_for(int ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(static_cast<guint>(ms), [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return FALSE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

struct ListRow {
  std::vector<std::string> cells;
  bool separator() const { return cells[8] == "0"; }
};

class PredictWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(TARVEX_BIN_DIR "/tarvex-cli")) GTEST_SKIP() << "tarvex-cli not built";
    {
      // The preference file names its element files relative to the working directory.
      tarvex::test::CwdGuard in_data(kDataDir);
      tarvex::StationFiles files;
      files.ini = std::string(kDataDir) + "/tarvex.ini";
      ASSERT_EQ(tarvex::load_station(files, tarvex::unix_seconds(start_), st_, sink_), "");
    }
    // The main window follows the satellite marked "Sel" in the preference file.
    ASSERT_TRUE(noaa19().sel);
    st_.app.followed = noaa19().id;
    st_.app.now = start_;
    root_ = Create_Window(nullptr, 200, 100, "predict test root", nullptr);
    port_.threads = 2;
    // As the main window does: its time fields set the tracking time, and its "Run"
    // handler switches a running simulation off.
    port_.on_set_time = [this](std::int64_t t, int msec) {
      st_.app.now = tarvex::unix_to_tm(t);
      st_.app.now.msec = msec;
    };
    port_.on_set_run = [this](bool) {
      if (wnd_ && Get_Button(wnd_, "Simulate ")) Set_Button(wnd_, "Simulate ", 0);
    };
    // As the main window does: the run speaks through the window's sink, and a pass it
    // is told of is shown in the message area and the polar plot.
    run_.attach(sink_, nullptr);
    port_.on_show_pass = [this](const PassInfo& pass) { run_.show_picked_pass(pass.sat, pass); };
    cwd_.emplace(box_.dir());
  }
  void TearDown() override {
    if (wnd_) gtk_widget_destroy(wnd_);
    if (root_) gtk_widget_destroy(root_);
    gui_flush();
  }

  GtkWidget* open() {
    port_.clock = start_;  // the window starts from the clock
    wnd_ = open_predict_window(run_, port_, root_);
    return wnd_;
  }
  void click(const char* id) {
    GtkWidget* b = Find_Widget(wnd_, id);
    ASSERT_NE(b, nullptr) << id;
    gtk_button_clicked(GTK_BUTTON(b));
  }
  void set_spin(const char* frame, const char* id, double v) {
    ASSERT_TRUE(Set_Adjust(Find_Widget(wnd_, frame), (std::string("/") + id).c_str(), "%d", v)) << frame << id;
  }
  double spin(const char* frame, const char* id) {
    return Get_Adjust(Find_Widget(wnd_, frame), (std::string("/") + id).c_str());
  }
  std::vector<ListRow> rows() {
    std::vector<ListRow> out;
    GtkCList* cl = GTK_CLIST(Find_Widget(wnd_, "Updown"));
    for (int r = 0; r < cl->rows; ++r) {
      ListRow row;
      for (int c = 0; c < cl->columns; ++c) {
        gchar* t = nullptr;
        gtk_clist_get_text(cl, r, c, &t);
        row.cells.emplace_back(t ? t : "");
      }
      out.push_back(row);
    }
    return out;
  }
  // The pass rows as the lines of "passes.txt" (name, date, AOS, LOS, maximum, elevation).
  std::vector<std::string> rows_as_table() {
    std::vector<std::string> out;
    for (const ListRow& r : rows()) {
      if (r.separator()) continue;
      // "%d-%m    %H:%M:%S": the date is the first five characters, the time the last eight.
      const auto date = r.cells[1].substr(0, 5) + " ";
      const auto hms = [](const std::string& s) { return s.substr(s.size() - 8); };
      char line[160];
      std::snprintf(line, sizeof line, "%-15s%-10s%-10s%-10s%-10s%s", r.cells[0].c_str(), date.c_str(),
                    hms(r.cells[1]).c_str(), hms(r.cells[2]).c_str(), hms(r.cells[3]).c_str(), r.cells[4].c_str());
      out.push_back(line);
    }
    return out;
  }
  void pick(int row) { gtk_clist_select_row(GTK_CLIST(Find_Widget(wnd_, "Updown")), row, 0); }
  Satellite& noaa19() { return *tarvex::sat_find(st_.app.sats, "NOAA 19"); }

  TimeRec start_ = utc(2018, 1, 22, 0, 0, 0);
  tarvex::Run run_;
  tarvex::Station& st_ = run_.station;
  tarvex::test::RecordingSink sink_;
  tarvex::test::RecordingPort port_{sink_};
  tarvex::test::Sandbox box_;
  std::optional<tarvex::test::CwdGuard> cwd_;
  GtkWidget* root_ = nullptr;
  GtkWidget* wnd_ = nullptr;
  std::vector<std::string>& calls_ = port_.calls;
  std::vector<std::int64_t>& times_ = port_.times;
  const std::vector<std::int64_t>& remote_ = port_.remote_times;
  const std::optional<PassInfo>& shown_ = port_.shown_pass;
  const tarvex::SatId& selected_ = port_.followed;
};

TEST_F(PredictWindowTest, OpensOnlyWithAFollowedSatelliteAndOnce) {
  const tarvex::SatId followed = st_.app.followed;
  st_.app.followed = tarvex::kNoSat;
  EXPECT_EQ(open(), nullptr);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], std::make_pair(std::string("Error"), std::string("No satellite selected.")));

  st_.app.followed = followed;
  ASSERT_NE(open(), nullptr);
  gtk_widget_realize(wnd_);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(wnd_)), "Predict ");
  EXPECT_EQ(open_predict_window(run_, port_, root_), nullptr) << "a second opening raises the open window";
  EXPECT_STREQ(Get_Entry(wnd_, "Satellite"), "more than 1") << "five satellites are shown";
  // Start in local time (UTC + 1), range one month until the user sets one.
  EXPECT_EQ(spin("Start prediction", "^year"), 2018);
  EXPECT_EQ(spin("Start prediction", "^month"), 1);
  EXPECT_EQ(spin("Start prediction", "^day"), 22);
  EXPECT_EQ(spin("Start prediction", "^hour"), 1);
  EXPECT_EQ(spin("Prediction range", "^month"), 1);
  EXPECT_EQ(spin("Prediction range", "^day"), 0);
  EXPECT_EQ(Get_Adjust(wnd_, "^Speed"), 1);

  // The start spins edit the local time; the start is kept in UTC.
  set_spin("Start prediction", "^hour", 5);
  EXPECT_EQ(tarvex::unix_seconds(st_.app.predict_start), tarvex::unix_seconds(utc(2018, 1, 22, 4, 0, 0)));
  set_spin("Start prediction", "^day", 31);
  set_spin("Start prediction", "^month", 2);  // 31 February: shown as 3 March
  EXPECT_EQ(spin("Start prediction", "^month"), 3);
  EXPECT_EQ(spin("Start prediction", "^day"), 3);
  click("Reset daynr");  // local 1 March 00:00:00
  EXPECT_EQ(tarvex::unix_seconds(st_.app.predict_start), tarvex::unix_seconds(utc(2018, 2, 28, 23, 0, 0)));
  EXPECT_EQ(spin("Start prediction", "^day"), 1);
  EXPECT_EQ(spin("Start prediction", "^hour"), 0);
  click("Set daynr");
  EXPECT_EQ(tarvex::unix_seconds(st_.app.predict_start), tarvex::unix_seconds(start_));
  EXPECT_EQ(spin("Start prediction", "^day"), 22);

  click("Close");
  gui_flush();
  wnd_ = nullptr;
  EXPECT_NE(open(), nullptr) << "closed: a new window opens";
}

TEST_F(PredictWindowTest, ListHoldsTheCliPassesWithASeparatorPerLocalDay) {
  ASSERT_NE(open(), nullptr);
  click("Predict");  // a month from 2018-01-22 00:00 UTC, thresholds of the settings
  const std::string cli = run_cli("passes --from '2018-01-22 00:00:00'");
  const std::vector<std::string> table = lines_of(cli);
  ASSERT_GT(table.size(), 500u) << "a month of five satellites";
  EXPECT_EQ(rows_as_table(), std::vector<std::string>(table.begin() + 1, table.end()));

  // A separator before the first pass of each new local day, and nowhere else; the
  // hidden column counts the pass rows only.
  const std::vector<ListRow> all = rows();
  std::string prev_day;
  int index = 0, separators = 0, days = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].separator()) {
      ++separators;
      EXPECT_EQ(all[i].cells[0], "-----------------------------------------");
      ASSERT_TRUE(i + 1 < all.size() && !all[i + 1].separator()) << "row " << i;
      continue;
    }
    const std::string day = all[i].cells[1].substr(0, 5);
    if (day != prev_day) {
      ++days;
      EXPECT_TRUE(i > 0 && all[i - 1].separator()) << "row " << i << " starts " << day;
    }
    prev_day = day;
    EXPECT_EQ(all[i].cells[8], std::to_string(++index));
  }
  EXPECT_EQ(separators, days);
  EXPECT_GE(days, 30);

  click("Save as txt");
  EXPECT_EQ(tarvex::test::Sandbox::read(box_.path("passes.txt")), cli) << "the file is tarvex-cli's table";
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_EQ(sink_.boxes.back(), std::make_pair(std::string("Info"), std::string("Saved passes of selected in 'passes.txt'")));
}

TEST_F(PredictWindowTest, CancelInTheProgressWindowKeepsWhatWasSearched) {
  // The Sun and the Moon count for the progress but have no passes: the first
  // satellite searched is then the first weather satellite shown, NOAA 15.
  for (const char* body : {"SUN", "MOON"})
    if (Satellite* s = tarvex::sat_find(st_.app.sats, body)) s->vis = 0;
  ASSERT_NE(open(), nullptr);
  // Cancel is pressed as soon as the progress window shows (its updates run the events).
  struct Press {
    GtkWidget* wnd;
    bool pressed = false;
  } press{wnd_};
  const guint source = g_timeout_add(1, [](gpointer p) -> gboolean {
    auto* pr = static_cast<Press*>(p);
    GtkWidget* progress = Find_Window(pr->wnd, "Predicting...");
    GtkWidget* cancel = progress ? Find_Widget(progress, "Cancel") : nullptr;
    if (!cancel) return TRUE;
    gtk_button_clicked(GTK_BUTTON(cancel));
    pr->pressed = true;
    return FALSE;
  }, &press);
  click("Predict");
  if (!press.pressed) g_source_remove(source);
  ASSERT_TRUE(press.pressed);
  EXPECT_EQ(Find_Window(wnd_, "Predicting..."), nullptr) << "the progress window is closed";
  // The search stopped after the first satellite; its passes are listed.
  ASSERT_FALSE(st_.app.predictions.empty());
  for (const PassInfo& p : st_.app.predictions) EXPECT_EQ(p.sat, tarvex::sat_find(st_.app.sats, "NOAA 15")->id);
  EXPECT_FALSE(rows().empty());
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd_, "Predict"))) << "usable again";
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd_, "Close")));
}

TEST_F(PredictWindowTest, PickedRowMarksItsPassAndSetTimeGoesToItsRise) {
  ASSERT_NE(open(), nullptr);
  set_spin("Prediction range", "^month", 0);
  set_spin("Prediction range", "^day", 3);
  click("Predict");
  const std::vector<ListRow> all = rows();
  // The first pass of the third local day, behind three separators.
  std::size_t row = 0;
  for (int seps = 0; row < all.size(); ++row)
    if (all[row].separator() && ++seps == 3) break;
  ++row;
  ASSERT_LT(row, all.size());
  const int index = std::stoi(all[row].cells[8]);
  EXPECT_EQ(static_cast<std::size_t>(index) + 2, row);
  const PassInfo want = *std::next(st_.app.predictions.begin(), index - 1);
  const Satellite* sat = tarvex::sat_by_id(st_.app.sats, want.sat);
  ASSERT_NE(sat, nullptr);
  TimeRec local = want.aos_tm;
  local.hour += 1;
  tarvex::tm_to_unix(local);
  char aos[40];
  std::snprintf(aos, sizeof aos, "%02d-%02d    %02d:%02d:%02d", local.mday, local.mon + 1, local.hour, local.min,
                local.sec);
  EXPECT_EQ(all[row].cells[0], sat->name);
  EXPECT_EQ(all[row].cells[1], aos) << "the row shows the pass it picks";

  pick(static_cast<int>(row));
  EXPECT_EQ(calls_, (std::vector<std::string>{"run off", "pass", "select", "track"}));
  ASSERT_TRUE(shown_);
  EXPECT_EQ(shown_->aos_time, want.aos_time);
  EXPECT_EQ(shown_->los_time, want.los_time);
  EXPECT_EQ(selected_, want.sat);
  ASSERT_TRUE(st_.app.picked_pass);
  EXPECT_EQ(st_.app.picked_pass->aos_time, want.aos_time);
  EXPECT_EQ(sat->sel_pass_maxelev, want.max_elev);
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_EQ(sink_.lines[0], "Next pass: " + sat->name + "\n");
  EXPECT_EQ(st_.app.track.aos_time, want.aos_time) << "the polar plot's track is the picked pass";
  EXPECT_EQ(st_.app.track.los_time, want.los_time);
  EXPECT_FALSE(st_.app.track.points.empty());

  click("Set time");
  EXPECT_EQ(times_, std::vector<std::int64_t>{want.aos_time - 2});
  EXPECT_TRUE(remote_.empty()) << "Calc_remote is off";
  st_.settings.calc_remote = true;
  click("Set time");
  EXPECT_EQ(remote_, std::vector<std::int64_t>{want.aos_time - 2});

  pick(static_cast<int>(row) - 1);  // the separator
  EXPECT_EQ(calls_.back(), "no pass");
  EXPECT_FALSE(shown_);
}

// The window opens (and "Set daynr" goes back) at the full hour of the time the main
// window shows, not at the present.
TEST_F(PredictWindowTest, TheStartIsTheShownTimesHourNotThePresent) {
  st_.app.now = utc(2018, 1, 21, 3, 58, 17);
  ASSERT_NE(open(), nullptr);  // the clock stands at 22 January 00:00
  EXPECT_EQ(tarvex::unix_seconds(st_.app.predict_start), tarvex::unix_seconds(utc(2018, 1, 21, 3, 0, 0)));
  EXPECT_EQ(spin("Start prediction", "^hour"), 4);  // local time, UTC + 1
  set_spin("Start prediction", "^day", 25);
  click("Set daynr");
  EXPECT_EQ(tarvex::unix_seconds(st_.app.predict_start), tarvex::unix_seconds(utc(2018, 1, 21, 3, 0, 0)));
}

TEST_F(PredictWindowTest, RangeOfNothingAndRangeBeforeTheStart) {
  // NOAA 19 rises at 03:38:36 and sets at 03:54:21 UTC on 21 January.
  start_ = utc(2018, 1, 21, 3, 58, 0);
  ASSERT_NE(open(), nullptr);
  // A start inside the hour (the window itself opens at the full hour of the shown
  // time): the range of nothing ends at the start, not at its hour.
  st_.app.predict_start = start_;
  set_spin("Prediction range", "^month", 0);
  set_spin("Prediction range", "^day", 0);
  click("Predict");
  // tarvex-cli refuses an empty range; the window's rows are the first of the day's
  // passes from the full hour.
  const std::vector<std::string> cli =
      lines_of(run_cli("passes --from '2018-01-21 03:00:00' --days 1 --upcoming"));
  const std::vector<std::string> shown = rows_as_table();
  ASSERT_FALSE(shown.empty());
  ASSERT_GT(cli.size(), shown.size());
  EXPECT_EQ(shown, std::vector<std::string>(cli.begin() + 1, cli.begin() + 1 + static_cast<long>(shown.size())));
  ASSERT_FALSE(st_.app.predictions.empty());
  for (const PassInfo& p : st_.app.predictions) {
    EXPECT_GE(p.aos_time, tarvex::unix_seconds(utc(2018, 1, 21, 3, 0, 0))) << "from the full hour";
    EXPECT_LE(p.los_time, tarvex::unix_seconds(start_)) << "up to the start";
  }
  for (const char* id : {"^month", "^day"}) {
    set_spin("Prediction range", "^month", 0);
    set_spin("Prediction range", "^day", 0);
    set_spin("Prediction range", id, -1);
    click("Predict");
    EXPECT_TRUE(rows().empty()) << id;
    EXPECT_TRUE(st_.app.predictions.empty()) << id;
  }
}

TEST_F(PredictWindowTest, WritesTrackCalendarAndTableInTheWorkingDirectory) {
  ASSERT_NE(open(), nullptr);
  set_spin("Prediction range", "^month", 0);
  set_spin("Prediction range", "^day", 1);
  click("Predict");
  click("Save track selected");
  EXPECT_TRUE(sink_.boxes.empty()) << "nothing picked, nothing written";
  EXPECT_TRUE(std::filesystem::is_empty(box_.dir()));

  const std::vector<ListRow> all = rows();
  std::size_t row = 0;
  while (row < all.size() && all[row].cells[0] != "NOAA 19") ++row;
  ASSERT_LT(row, all.size());
  pick(static_cast<int>(row));
  const PassInfo pass = *st_.app.picked_pass;
  const auto at = [](const TimeRec& t) {
    char b[32];
    std::snprintf(b, sizeof b, "'%04d-%02d-%02d %02d:%02d:%02d'", t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec);
    return std::string(b);
  };
  click("Save track selected");
  EXPECT_EQ(tarvex::test::Sandbox::read(box_.path("NOAA_19_track.txt")),
            run_cli("track --sat 'NOAA 19' --from " + at(pass.aos_tm) + " --to " + at(pass.los_tm)));
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_EQ(sink_.boxes.back(), std::make_pair(std::string("Info"), std::string("Saved track of selected in NOAA_19_track.txt")));

  // The calendar is of the list as searched: a start changed since then does not move
  // its months (nor its name).
  set_spin("Start prediction", "^month", 5);
  click("Save as ps");  // the followed NOAA 19 from a January start
  EXPECT_EQ(sink_.boxes.back(), std::make_pair(std::string("Info"), std::string("Generated NOAA_19_1.ps")));
  const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + box_.path("NOAA_19_1.ps") + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(gs.c_str()), 0) << "ghostscript reads the calendar";

  // A name from an element file never leads out of the working directory.
  noaa19().set_name("../up/NOAA 19");
  click("Save track selected");
  EXPECT_EQ(sink_.boxes.back(), std::make_pair(std::string("Info"), std::string("Saved track of selected in _._up_NOAA_19_track.txt")));
  EXPECT_TRUE(std::filesystem::exists(box_.path("_._up_NOAA_19_track.txt")));
  EXPECT_FALSE(std::filesystem::exists(box_.path("../up")));

  // A table that cannot be written is reported, and what stood there stays.
  std::filesystem::create_directory(box_.path("passes.txt"));
  click("Save as txt");
  EXPECT_EQ(sink_.boxes.back(), std::make_pair(std::string("Error"), std::string("Can't create 'passes.txt'.")));
  EXPECT_TRUE(std::filesystem::is_directory(box_.path("passes.txt")));
}

TEST_F(PredictWindowTest, SimulatedClockDrivesTheTimeFasterThanRealTime) {
  ASSERT_NE(open(), nullptr);
  Set_Adjust(wnd_, "^Speed", "%d", 10);
  Set_Button(wnd_, "Simulate ", 1);
  EXPECT_TRUE(Get_Button(wnd_, "Simulate ")) << "the Run handler's switch-off does not stop a starting simulation";
  EXPECT_TRUE(st_.app.simulating);
  run_loop_for(3000);
  Set_Button(wnd_, "Simulate ", 0);
  const std::int64_t moved = tarvex::unix_seconds(st_.app.now) - tarvex::unix_seconds(start_);
  EXPECT_GE(moved, 20) << "speed 10 for 3 s";
  EXPECT_LE(moved, 31) << "speed 10 for 3 s";
  ASSERT_GE(calls_.size(), 2u);
  EXPECT_EQ(calls_[0], "run off") << "Run goes off before the clock starts";
  for (std::size_t i = 1; i < calls_.size(); ++i) EXPECT_EQ(calls_[i], "time");
  const std::size_t stopped = times_.size();
  run_loop_for(300);
  EXPECT_EQ(times_.size(), stopped);
  EXPECT_FALSE(st_.app.simulating);

  // 25 runs at 20; with Calc_remote the time goes out on every fifth tick.
  Set_Adjust(wnd_, "^Speed", "%d", 25);
  EXPECT_EQ(Get_Adjust(wnd_, "^Speed"), 20);
  st_.settings.calc_remote = true;
  times_.clear();
  const std::int64_t t0 = tarvex::unix_seconds(st_.app.now);
  Set_Button(wnd_, "Simulate ", 1);
  run_loop_for(1500);
  const std::int64_t moved20 = tarvex::unix_seconds(st_.app.now) - t0;
  EXPECT_GE(moved20, 15);
  EXPECT_LE(moved20, 31) << "at most 20 s per second";
  ASSERT_GE(times_.size(), 2u);
  for (std::size_t i = 1; i < times_.size(); ++i) EXPECT_EQ(times_[i] - times_[i - 1], 5);

  click("Close");  // closing stops the clock
  wnd_ = nullptr;
  const std::size_t closed = times_.size();
  run_loop_for(300);
  EXPECT_EQ(times_.size(), closed);
  EXPECT_FALSE(st_.app.simulating);

  // So does closing the main window, which takes the prediction window with it.
  ASSERT_NE(open(), nullptr);
  Set_Button(wnd_, "Simulate ", 1);
  run_loop_for(200);
  GtkWidget* predict = wnd_;
  g_object_add_weak_pointer(G_OBJECT(predict), reinterpret_cast<gpointer*>(&predict));
  gtk_widget_destroy(root_);
  root_ = nullptr;
  wnd_ = nullptr;
  gui_flush();
  EXPECT_EQ(predict, nullptr) << "the prediction window is gone";
  const std::size_t gone = times_.size();
  run_loop_for(300);
  EXPECT_EQ(times_.size(), gone);
  EXPECT_FALSE(st_.app.simulating);
}

// The same window opened from the main window's menu, wired to the real main window.
class PredictFromMainWindowTest : public tarvex::test::MainWindowStation {
 protected:
  void SetUp() override {
    MainWindowStation::SetUp();
    if (HasFatalFailure()) return;
    create_main_window();
    tarvex::gui::wire_windows(*mw_, run_);
    gui_flush();
  }
  void click(GtkWidget* wnd, const char* id) {
    GtkWidget* b = Find_Widget(wnd, id);
    ASSERT_NE(b, nullptr) << id;
    gtk_button_clicked(GTK_BUTTON(b));
  }
};

TEST_F(PredictFromMainWindowTest, MenuOpensTheWindowWhosePickedPassDrivesTheMainWindow) {
  GtkWidget* item = Find_Widget(wnd_, "Predict/Predict...");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(item));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  GtkWidget* pw = Find_Window(wnd_, "Predict ");
  ASSERT_NE(pw, nullptr);

  // One day from 2018-01-22 01:00 local time.
  GtkWidget* start = Find_Widget(pw, "Start prediction");
  Set_Adjust(start, "/^year", "%d", 2018);
  Set_Adjust(start, "/^month", "%d", 1);
  Set_Adjust(start, "/^day", "%d", 22);
  Set_Adjust(start, "/^hour", "%d", 1);
  GtkWidget* range = Find_Widget(pw, "Prediction range");
  Set_Adjust(range, "/^month", "%d", 0);
  Set_Adjust(range, "/^day", "%d", 1);
  click(pw, "Predict");
  GtkCList* list = GTK_CLIST(Find_Widget(pw, "Updown"));
  int row = 0;
  for (; row < list->rows; ++row) {
    gchar* name = nullptr;
    gtk_clist_get_text(list, row, 0, &name);
    if (name && std::string(name) == "NOAA 15") break;
  }
  ASSERT_LT(row, list->rows);

  tarvex::gui::main_window_set_run(*mw_, true);
  // The picked pass is the only one worked out and written: the "Sel" toggle it
  // switches on searches none of its own.
  GtkTextBuffer* messages = gtk_text_view_get_buffer(GTK_TEXT_VIEW(Find_Widget(wnd_, "Textje")));
  int pass_texts = 0;
  const gulong counting = g_signal_connect(messages, "insert-text", G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter*, gchar* text, gint, gpointer n) {
    if (std::string_view(text).rfind("Next pass:", 0) == 0) ++*static_cast<int*>(n);
  }), &pass_texts);
  gtk_clist_select_row(list, row, 0);
  gui_flush();
  g_signal_handler_disconnect(messages, counting);
  EXPECT_EQ(pass_texts, 1);
  ASSERT_TRUE(st_.app.picked_pass);
  const PassInfo pass = *st_.app.picked_pass;
  const Satellite* noaa15 = tarvex::sat_find(st_.app.sats, "NOAA 15");
  EXPECT_FALSE(tarvex::gui::main_window_run(*mw_)) << "Run goes off";
  EXPECT_STREQ(gtk_clist_get_column_title(list, 1), "Uptime (local, UTC+1.00)") << "the times' zone is named";
  {
    // And the main view says so, under the pass's text.
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(messages, &a, &b);
    gchar* all = gtk_text_buffer_get_text(messages, &a, &b, FALSE);
    const std::string shown = all;
    g_free(all);
    EXPECT_NE(shown.find("Next pass: NOAA 15"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"Run\" is off to show this pass"), std::string::npos) << shown;
  }
  EXPECT_EQ(st_.app.followed, noaa15->id) << "its Sel toggle went on";
  EXPECT_EQ(st_.app.track.aos_time, pass.aos_time) << "the polar plot shows the picked pass";

  click(pw, "Set time");
  gui_flush();
  EXPECT_EQ(tarvex::unix_seconds(st_.app.now), pass.aos_time - 2);
  TimeRec local = tarvex::unix_to_tm(pass.aos_time - 2 + 3600);
  EXPECT_EQ(Get_Adjust(wnd_, "^hour"), local.hour) << "the time fields show local time";
  EXPECT_EQ(Get_Adjust(wnd_, "^min"), local.min);
  EXPECT_EQ(Get_Adjust(wnd_, "^sec"), local.sec);

  // The simulated clock moves the main window's time; "Run" switched on stops it.
  Set_Adjust(pw, "^Speed", "%d", 20);
  Set_Button(pw, "Simulate ", 1);
  run_loop_for(500);
  EXPECT_GE(tarvex::unix_seconds(st_.app.now), pass.aos_time + 2);
  tarvex::gui::main_window_set_run(*mw_, true);
  EXPECT_FALSE(Get_Button(pw, "Simulate "));
  EXPECT_FALSE(st_.app.simulating);
  tarvex::gui::main_window_set_run(*mw_, false);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
}

}  // namespace
