// One run on the bundled station (data/tarvex.ini, data/weather.txt) without a window:
// the repetition time in force, and what the run works out from the shown time, the
// followed satellite and the elements, whoever moved them: the followed satellite's
// pass and its polar track, a picked pass, an automatic choice, the parking.
#include "station/run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "support/real_rotctld.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

using test::RecordingSink;

// NOAA 19 from 52 N 5 E on 2018-01-22 (tarvex-cli passes): a low pass to the east, and
// the next one, up to 50 degrees.
constexpr std::int64_t kAos1 = 1516585642, kLos1 = 1516586302;  // 01:47:22 - 01:58:22
constexpr std::int64_t kAos2 = 1516591624, kLos2 = 1516592562;  // 03:27:04 - 03:42:42
// Then NOAA 15's next pass, 04:22:08 - 04:31:37.
constexpr std::int64_t kAos15 = 1516594928, kLos15 = 1516595497;

struct Recorder : CycleView {
  std::vector<std::string> events;
  void show_satellite(const Satellite& sat, const LookAngles&) override { events.push_back(sat.name); }
  void position_output(const Satellite& sat, const RotorOutputResult& r, std::string_view text) override {
    events.push_back(sat.name + " " + std::string(text) + (r.attempted ? "" : " (not written)"));
  }
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    files.elements = {TARVEX_SOURCE_DIR "/data/weather.txt"};
    ASSERT_EQ(load_station(files, kAos1, run_.station, sink_), "");
    for (Satellite& s : app().sats) s.sel = s.vis = 0;
    run_.attach(sink_, nullptr);  // no window: what the run works out must not need one
  }
  AppState& app() { return run_.app(); }
  Satellite& sat(const char* name) { return *sat_find(app().sats, name); }
  void at(std::int64_t t) { app().now = unix_to_tm(t); }
  // The polar track's ends, or nothing when it is empty.
  std::optional<std::pair<std::int64_t, std::int64_t>> track() {
    const PassTrack& t = app().track;
    if (t.points.empty()) return std::nullopt;
    return std::pair{t.aos_time, t.los_time};
  }

  tarvex::Run run_;
  RecordingSink sink_;
  Recorder view_;
};

TEST_F(RunTest, RepetitionTimeGivenForTheRunWinsOverTheSettingWithoutChangingIt) {
  struct Row {
    float setting;
    std::optional<float> given;
    float in_force;
  };
  for (const Row& r : {Row{1.0f, std::nullopt, 1.0f}, Row{2.5f, std::nullopt, 2.5f}, Row{2.5f, 0.25f, 0.25f},
                       Row{0.1f, 100.0f, 100.0f}}) {
    run_.settings().rep_time = r.setting;
    app().rep_time_given = r.given;
    EXPECT_EQ(run_.rep_time(), r.in_force) << r.setting;
    EXPECT_EQ(run_.offsets().rep_time, r.in_force) << r.setting;
    // The setting is what the preference file gets when it is saved: never the run's.
    EXPECT_EQ(run_.settings().rep_time, r.setting);
  }
}

TEST_F(RunTest, TheFollowedPassAndItsTrackFollowTheTimeWithoutAWindow) {
  at(kAos1 - 100);
  run_.follow(sat("NOAA 19").id);
  EXPECT_EQ(app().followed, sat("NOAA 19").id);
  EXPECT_EQ(sink_.lines.front(), "Next pass: NOAA 19\n");
  EXPECT_EQ(sat("NOAA 19").pass.aos_time, kAos1);
  EXPECT_EQ(track(), std::pair(kAos1, kLos1));
  // The track runs from the rise to the set, near the horizon at both ends.
  const PassTrack& t = app().track;
  EXPECT_EQ(t.points.front().time, kAos1);
  EXPECT_LE(t.points.back().time, kLos1);
  EXPECT_GT(t.points.back().time, kLos1 - 5);
  for (const TrackPoint* p : {&t.points.front(), &t.points.back()})
    EXPECT_NEAR(rad_to_deg(p->elev), 0.0, 0.5) << p->time;

  // Ticks through the set: the next pass and its track come with the update.
  for (std::int64_t s = kLos1 - 10; s <= kLos1 + 10; s += 5) run_.update(unix_to_tm(s));
  EXPECT_EQ(sat("NOAA 19").pass.aos_time, kAos2);
  EXPECT_EQ(track(), std::pair(kAos2, kLos2));
}

TEST_F(RunTest, OnlyASatelliteHasATrack) {
  struct Row {
    const char* name;
    bool has_track;
  };
  at(kAos1 - 100);
  for (const Row& r : {Row{"NOAA 19", true}, Row{"SUN", false}, Row{"NOAA 18", true}, Row{"MOON", false}}) {
    run_.follow(sat(r.name).id);
    EXPECT_EQ(track().has_value(), r.has_track) << r.name;
    if (r.has_track)
      EXPECT_EQ(track(), std::pair(sat(r.name).pass.aos_time, sat(r.name).pass.los_time)) << r.name;
  }
}

TEST_F(RunTest, APickedPassHoldsThePlotUntilTheFollowedPassIsWorkedOutAgain) {
  at(kAos1 - 100);
  run_.follow(sat("NOAA 19").id);
  PassInfo picked;
  picked.sat = sat("NOAA 19").id;
  PassQuery q;
  q.start_tm = unix_to_tm(kAos2 - 60);
  q.min_max_elev = run_.settings().elev_detect;
  q.horizon = run_.settings().elev_horizon;
  q.flip_elev = run_.settings().passflip_start_elev;
  ASSERT_TRUE(find_pass(run_.settings().observer, sat("NOAA 19"), picked, q, 0));
  ASSERT_EQ(picked.aos_time, kAos2);

  run_.show_picked_pass(picked.sat, picked);
  EXPECT_EQ(track(), std::pair(kAos2, kLos2));
  EXPECT_EQ(sink_.lines.front(), "Next pass: NOAA 19\n");
  run_.update(app().now);  // an update keeps what was picked
  EXPECT_EQ(track(), std::pair(kAos2, kLos2));
  run_.find_followed_pass();
  EXPECT_EQ(track(), std::pair(kAos1, kLos1));
}

TEST_F(RunTest, AnAutomaticChoiceIsReportedOnceAndItsPassWorkedOut) {
  for (const char* n : {"NOAA 15", "NOAA 18", "NOAA 19", "METOP-B"}) sat(n).vis = 1;
  at(kLos2 - 30);
  run_.follow(sat("NOAA 19").id);
  app().auto_sel = true;
  int changes = 0;
  for (std::int64_t t = kLos2 - 30; t <= kLos2 + 60; t += 5) {
    const Satellite* f = followed_sat(app());
    run_.auto_select(static_cast<float>(rad_to_deg(f->look.elev)));
    if (!run_.update(unix_to_tm(t)).followed_changed) continue;
    ++changes;
    run_.find_followed_pass();
    // After NOAA 19's set, NOAA 15's next pass ends first (tarvex-cli passes).
    const Satellite& chosen = *followed_sat(app());
    EXPECT_EQ(chosen.name, "NOAA 15");
    EXPECT_EQ(chosen.pass.aos_time, kAos15);
    EXPECT_EQ(track(), std::pair(kAos15, kLos15));
    EXPECT_EQ(sink_.lines.front(), "Next pass: " + chosen.name + "\n");
  }
  EXPECT_EQ(changes, 1);
}

// "Auto sel" may choose the satellite already followed, after a jump over a whole pass:
// its pass text and track must still be the pass at the new time, not the one before.
// (Found by the random walk of the main window.)
TEST_F(RunTest, AnAutomaticChoiceOfTheFollowedSatelliteShowsItsNewPass) {
  constexpr std::int64_t kAos3 = 1516597678;  // 05:07:58, after the pass of kAos2
  sat("NOAA 19").vis = 1;
  app().auto_sel = true;
  at(kAos1 + 60);
  run_.follow(sat("NOAA 19").id);
  for (const std::int64_t t : {kAos1 + 60, kLos1 + 600, kAos3 + 60}) {
    at(t);  // as the time fields do: the time first, then the choice, then the update
    run_.auto_select(static_cast<float>(rad_to_deg(followed_sat(app())->look.elev)));
    if (run_.update(app().now).followed_changed) run_.find_followed_pass();
  }
  EXPECT_EQ(followed_sat(app())->name, "NOAA 19");
  EXPECT_EQ(sat("NOAA 19").pass.aos_time, kAos3);
  EXPECT_EQ(app().track.aos_time, kAos3);
  ASSERT_GE(sink_.lines.size(), 2u);
  EXPECT_EQ(sink_.lines[0], "Next pass: NOAA 19\n");
  EXPECT_EQ(sink_.lines[1], "Start: 06:07:58 (22-01)\n");  // local, UTC+1
}

TEST_F(RunTest, TheAttachedFrontEndSeesTheRunADetachedOneNothing) {
  at(kAos1 + 60);
  run_.attach(sink_, &view_);
  run_.follow(sat("NOAA 19").id);
  app().output_on = true;
  run_.update(app().now);
  EXPECT_EQ(view_.events.size(), 3u);  // the Sun, NOAA 19, its position output
  run_.park();
  ASSERT_EQ(view_.events.size(), 4u);
  EXPECT_EQ(view_.events.back(), "NOAA 19 gotopos=1,0.0,90.0\n (not written)");  // no link is open

  run_.detach();
  const std::size_t lines = sink_.lines.size();
  run_.update(unix_to_tm(kAos1 + 61));
  run_.park();
  run_.find_followed_pass();
  EXPECT_EQ(view_.events.size(), 4u);
  EXPECT_EQ(sink_.lines.size(), lines);
}

TEST_F(RunTest, NothingToParkWithoutAFollowedSatellite) {
  run_.attach(sink_, &view_);
  app().followed = kNoSat;
  run_.park();
  run_.find_followed_pass();
  EXPECT_TRUE(view_.events.empty());
  EXPECT_TRUE(sink_.lines.empty());
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Read-back over Debian's dummy rotctld: each update asks the daemon where its rotator
// points once the link is free, and shows it; a daemon stopped (SIGSTOP) or gone leaves
// the last reading shown, marked stale, and no update sits out more than one read wait.
TEST_F(RunTest, RotctldReadBackFollowsTheDaemonAndGoesStaleWhenItStops) {
  test::RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  Settings& s = run_.settings();
  s.serial = s.ethernet = false;
  s.rotctld = true;
  s.rotctld_ip = "127.0.0.1";
  s.rotctld_port = std::to_string(daemon.port());
  run_.link.params = link_params_from_settings(s);
  run_.link.sink = &sink_;
  run_.link.set_read_wait_ms(150);
  ASSERT_EQ(run_.link.link_open(), 0);
  app().output_on = true;
  at(kAos1 + 300);
  run_.follow(sat("NOAA 19").id);

  // Tracking: a "P" and its answer, then "p".
  sink_.diags.clear();
  std::int64_t t = kAos1 + 300;
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t waits = run_.link.timed_out_waits();
    EXPECT_FALSE(run_.update(unix_to_tm(t++)).write_failed);
    EXPECT_EQ(run_.link.timed_out_waits(), waits);
    ASSERT_EQ(sink_.readbacks.size(), static_cast<std::size_t>(i + 1));
    EXPECT_FALSE(sink_.readbacks.back().stale);
  }
  EXPECT_EQ(sink_.diags, "");
  // The reading is the daemon's own: what rotctl reads at the same moment, near enough
  // for a rotator on its way (the dummy moves a few degrees a second).
  const test::RotctlResult p = test::run_rotctl(daemon.port(), {"p"});
  double az = 0, el = 0;
  ASSERT_EQ(std::sscanf(p.out.c_str(), "%lf %lf", &az, &el), 2) << p.out;
  EXPECT_NEAR(sink_.readbacks.back().azim, az, 10);
  EXPECT_NEAR(sink_.readbacks.back().elev, el, 10);
  const auto last = sink_.readbacks.back();

  // Stopped: the tick's "P" sits out one read wait, and the read-back does not add one.
  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t waits = run_.link.timed_out_waits();
    run_.update(unix_to_tm(t++));
    EXPECT_EQ(run_.link.timed_out_waits(), waits + 1);
    EXPECT_TRUE(sink_.readbacks.back().stale);
    EXPECT_EQ(sink_.readbacks.back().azim, last.azim);
    EXPECT_EQ(sink_.readbacks.back().elev, last.elev);
  }
  // Output off: the read-back alone, one read wait.
  app().output_on = false;
  {
    const std::uint64_t waits = run_.link.timed_out_waits();
    run_.update(unix_to_tm(t++));
    EXPECT_EQ(run_.link.timed_out_waits(), waits + 1);
    EXPECT_TRUE(sink_.readbacks.back().stale);
  }
  app().output_on = true;

  // Going on again: late answers are not taken for new ones, and the reading is fresh
  // within a few ticks.
  ASSERT_EQ(::kill(daemon.pid(), SIGCONT), 0);
  bool fresh = false;
  for (int i = 0; i < 5 && !fresh; ++i) {
    run_.update(unix_to_tm(t++));
    fresh = !sink_.readbacks.back().stale;
  }
  EXPECT_TRUE(fresh);
  EXPECT_GE(sink_.readbacks.back().elev, 0.0);
  EXPECT_LE(sink_.readbacks.back().elev, 90.0);
}

}  // namespace
}  // namespace tarvex
