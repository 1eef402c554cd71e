// The tracking cycle on the bundled station (data/tarvex.ini, data/weather.txt) through
// whole passes of NOAA 19, with the simulator as the controller: what the rotor is sent
// and when, the next pass after a set, the automatic choice of the next satellite, the
// remote calculation's start and the controller's position.
#include "station/tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "rotor/rotor_test_support.h"
#include "station/station.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sim;

// NOAA 19 from 52 N 5 E on 2018-01-22 (tarvex-cli passes): a low pass to the east, and
// the next one, up to 50 degrees.
constexpr std::int64_t kAos1 = 1516585642, kLos1 = 1516586302;  // 01:47:22 - 01:58:22
constexpr std::int64_t kAos2 = 1516591624;                      // 03:27:04

struct Recorder : CycleView {
  std::vector<std::string> events;
  std::vector<std::string> commands;
  void shade_map() override { events.push_back("shade"); }
  void show_satellite(const Satellite& sat, const LookAngles&) override { events.push_back(sat.name); }
  void show_controller_position(float lat, float lon) override {
    events.push_back("controller " + std::to_string(lat) + " " + std::to_string(lon));
  }
  void update_done() override { events.push_back("done"); }
  void position_output(const Satellite&, const RotorOutputResult& r, std::string_view text) override {
    commands.push_back(std::string(text) + (r.attempted ? "" : " (not written)"));
  }
};

class TrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    files.elements = {TARVEX_SOURCE_DIR "/data/weather.txt"};
    ASSERT_EQ(load_station(files, kAos1, st_, sink_), "");
    for (Satellite& s : app().sats) s.sel = s.vis = 0;
    cycle_.view = &view_;
    cycle_.link = &link_;
  }
  AppState& app() { return st_.app; }
  Settings& settings() { return st_.settings; }
  Satellite& sat(const char* name) { return *sat_find(app().sats, name); }
  void connect(Sim& sim) {
    test::use_tcp(link_, sim.port());
    ASSERT_EQ(link_.link_open(), 0);
  }
  // Ticks every `step` seconds over [from, to]; returns the gotopos lines the simulator got.
  std::vector<std::string> run(Sim& sim, std::int64_t from, std::int64_t to, int step) {
    sim.engine().clear_received();
    const std::size_t before = view_.commands.size();
    for (std::int64_t t = from; t <= to; t += step) update_all(app(), settings(), cycle_, unix_to_tm(t), sink_);
    const std::size_t written = view_.commands.size() - before;
    std::vector<std::string> out;
    for (int i = 0; i < 300; ++i) {  // the simulator reads in its own thread
      out.clear();
      for (const auto& l : sim.engine().received())
        if (l.rfind("gotopos=", 0) == 0) out.push_back(l);
      if (out.size() >= written) break;
      sleep_ms(10);
    }
    return out;
  }

  Station st_;
  RecordingSink sink_;
  Recorder view_;
  LineLink link_;
  TrackingCycle cycle_;
};

TEST_F(TrackingTest, PassThenParkingOnceThenTheNextPass) {
  Sim sim;
  connect(sim);
  app().now = unix_to_tm(kAos1 - 100);
  follow_satellite(app(), settings(), sat("NOAA 19").id, sink_);
  EXPECT_EQ(sat("NOAA 19").pass.aos_time, kAos1);
  EXPECT_EQ(sink_.lines.front(), "Next pass: NOAA 19\n");
  app().output_on = true;
  app().output_always = false;

  const std::int64_t from = kAos1 - 100, to = kLos1 + 100;
  const std::vector<std::string> got = run(sim, from, to, 5);
  // One command per tick from AOS to the last second up, then the parking position once.
  std::int64_t in_view = 0;
  for (std::int64_t t = from; t <= to; t += 5) in_view += t >= kAos1 && t < kLos1;
  ASSERT_EQ(static_cast<std::int64_t>(got.size()), in_view + 1);
  EXPECT_EQ(got.back(), "gotopos=1,0.0,90.0");
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].substr(0, 10), "gotopos=1,") << got[i];  // an east pass
    EXPECT_NE(got[i], got.back());
  }
  EXPECT_EQ(view_.commands.size(), got.size());
  // After the set, the next pass is the satellite's pass.
  EXPECT_EQ(sat("NOAA 19").pass.aos_time, kAos2);

  // "send also if under horizon": the parking position at every tick out of view.
  app().output_always = true;
  const std::vector<std::string> always = run(sim, kLos1 + 105, kLos1 + 200, 5);
  EXPECT_EQ(always.size(), 20u);
  EXPECT_TRUE(std::all_of(always.begin(), always.end(), [](const auto& l) { return l == "gotopos=1,0.0,90.0"; }));
}

// Wherever the shown time goes (typed ahead or back, "Run" switched on long after the
// last update), the pass held, its track, the in-view decision and the output follow it:
// position commands while the satellite is up, parking only when it is down.
TEST_F(TrackingTest, ThePassAndTheOutputFollowTheShownTimeWhereverItJumps) {
  struct Row {
    const char* what;
    std::int64_t followed_at;  // the time the satellite was chosen and its pass searched
    std::int64_t shown;        // then three ticks from here, 5 s apart
    std::int64_t aos;          // the pass held afterwards
    bool up;
  };
  const Row rows[] = {
      {"typed ahead into a later pass", kAos1 - 100, kAos2 + 300, kAos2, true},
      {"Run on in a pass after sitting off before an earlier one", kAos1 - 3600, kAos2 + 600, kAos2, true},
      {"typed back into an earlier pass", kAos2 - 100, kAos1 + 300, kAos1, true},
      {"typed back between passes", kAos2 + 60, kLos1 + 600, kAos2, false},
  };
  app().output_on = true;
  app().output_always = false;
  for (const Row& r : rows) {
    cycle_.prev_output = false;
    view_.commands.clear();
    app().now = unix_to_tm(r.followed_at);
    follow_satellite(app(), settings(), sat("NOAA 19").id, sink_);
    for (std::int64_t t = r.shown; t <= r.shown + 10; t += 5) update_all(app(), settings(), cycle_, unix_to_tm(t), sink_);
    const Satellite& noaa = sat("NOAA 19");
    EXPECT_EQ(noaa.pass.aos_time, r.aos) << r.what;
    EXPECT_EQ(app().track.aos_time, r.aos) << r.what;
    EXPECT_FALSE(app().track.points.empty()) << r.what;
    EXPECT_EQ(noaa.look.elev >= settings().elev_horizon, r.up) << r.what;
    ASSERT_EQ(view_.commands.size(), r.up ? 3u : 0u) << r.what;
    for (const std::string& c : view_.commands) EXPECT_EQ(c.find("gotopos=1,0.0,90.0"), std::string::npos) << r.what;
  }
}

// A search is made once for a time the pass held does not cover, not at every tick.
TEST_F(TrackingTest, APassIsSearchedOnlyWhenTheShownTimeLeavesIt) {
  app().now = unix_to_tm(kAos1 - 100);
  follow_satellite(app(), settings(), sat("NOAA 19").id, sink_);
  const Satellite& noaa = sat("NOAA 19");
  EXPECT_EQ(noaa.pass_searched_from, kAos1 - 100);
  for (std::int64_t t = kAos1 - 100; t <= kLos1 - 5; t += 5) update_all(app(), settings(), cycle_, unix_to_tm(t), sink_);
  EXPECT_EQ(noaa.pass_searched_from, kAos1 - 100);
  update_all(app(), settings(), cycle_, unix_to_tm(kAos1 - 200), sink_);  // before the search
  EXPECT_EQ(noaa.pass_searched_from, kAos1 - 200);
  EXPECT_EQ(noaa.pass.aos_time, kAos1);
  update_all(app(), settings(), cycle_, unix_to_tm(kAos2 + 60), sink_);  // after the LOS
  EXPECT_EQ(noaa.pass_searched_from, kAos2 + 60);
  EXPECT_EQ(noaa.pass.aos_time, kAos2);
  EXPECT_EQ(sink_.lines.front(), "Next pass: NOAA 19\n");
  update_all(app(), settings(), cycle_, unix_to_tm(kAos2 + 65), sink_);
  EXPECT_EQ(noaa.pass_searched_from, kAos2 + 60);
  // Elements read again: the pass found with the old ones is searched anew.
  refresh_from_files(app().kepler_files, app().sats);
  update_all(app(), settings(), cycle_, unix_to_tm(kAos2 + 70), sink_);
  EXPECT_EQ(noaa.pass_searched_from, kAos2 + 70);
}

TEST_F(TrackingTest, UpdateOrderAndForcedOutput) {
  sat("NOAA 18").vis = 1;
  app().now = unix_to_tm(kAos1 - 1000);
  follow_satellite(app(), settings(), sat("NOAA 19").id, sink_);
  app().output_on = true;
  app().output_always = false;
  update_all(app(), settings(), cycle_, unix_to_tm(kAos1 - 1000), sink_);
  // The Sun comes first for the shading and is shown once, in its place in the list.
  const std::vector<std::string> expected = {"shade", "SUN", "NOAA 19", "NOAA 18", "done"};  // list order
  EXPECT_EQ(view_.events, expected);
  EXPECT_TRUE(view_.commands.empty());  // out of view, nothing before: nothing sent
  // "Sat pos.": every tick counts as in view.
  app().force_output = true;
  update_all(app(), settings(), cycle_, unix_to_tm(kAos1 - 995), sink_);
  ASSERT_EQ(view_.commands.size(), 1u);
  EXPECT_NE(view_.commands[0].find("(not written)"), std::string::npos);  // no link is open
  EXPECT_NE(view_.commands[0].find("gotopos="), std::string::npos);
  EXPECT_NE(view_.commands[0], "gotopos=1,0.0,90.0\n (not written)");
}

TEST_F(TrackingTest, ChoiceOfTheNextSatellite) {
  app().now = unix_to_tm(kAos1 - 3600);
  // Nothing shown: no choice.
  EXPECT_EQ(choose_next_satellite(app(), settings()), kNoSat);
  // The Sun and the Moon only while nothing else qualifies; geostationary ones never.
  sat("SUN").vis = sat("MOON").vis = 1;
  Satellite* geo = nullptr;
  for (Satellite& s : app().sats)
    if (s.kind == SAT_GEO && !geo) geo = &s;
  ASSERT_NE(geo, nullptr);
  geo->vis = 1;
  const SatId body = choose_next_satellite(app(), settings());
  EXPECT_TRUE(body == sat("SUN").id || body == sat("MOON").id);
  // Among the shown satellites, the one whose pass ends first.
  const char* names[] = {"NOAA 15", "NOAA 18", "NOAA 19", "METOP-B"};
  SatId first = kNoSat;
  std::int64_t first_end = 0;
  for (const char* n : names) {
    Satellite& s = sat(n);
    s.vis = 1;
    PassInfo p;
    PassQuery q;
    q.start_tm = app().now;
    q.min_max_elev = settings().elev_detect;
    q.horizon = settings().elev_horizon;
    q.flip_elev = settings().passflip_start_elev;
    find_pass(settings().observer, s, p, q, 0);
    TimeRec stop = q.start_tm;
    const std::int64_t end = tm_to_unix(stop);
    if (first == kNoSat || end < first_end) {
      first = s.id;
      first_end = end;
    }
  }
  EXPECT_EQ(choose_next_satellite(app(), settings()), first);
  EXPECT_EQ(sat_by_id(app().sats, first)->pass.los_time, first_end);  // its pass is kept
}

TEST_F(TrackingTest, AutoSelectionSwitchesAtTheSet) {
  for (const char* n : {"NOAA 15", "NOAA 18", "NOAA 19", "METOP-B"}) sat(n).vis = 1;
  app().now = unix_to_tm(kLos1 - 30);
  follow_satellite(app(), settings(), sat("NOAA 19").id, sink_);
  app().auto_sel = true;
  SatId chosen = kNoSat;
  for (std::int64_t t = kLos1 - 30; t <= kLos1 + 30; t += 5) {
    const Satellite* f = followed_sat(app());
    if (auto_select_step(app(), settings(), cycle_, static_cast<float>(rad_to_deg(f->look.elev)))) {
      EXPECT_EQ(chosen, kNoSat);  // once, at the first tick below the horizon
      chosen = app().auto_selected;
      EXPECT_GT(t, kLos1);
      EXPECT_LE(t, kLos1 + 10);
    }
    update_all(app(), settings(), cycle_, unix_to_tm(t), sink_);
  }
  ASSERT_NE(chosen, kNoSat);
  EXPECT_EQ(app().followed, chosen);
  int selected = 0;
  for (const Satellite& s : app().sats) selected += s.sel;
  EXPECT_EQ(selected, 1);
  // Off: the automatic choice is dropped.
  app().auto_sel = false;
  auto_select_step(app(), settings(), cycle_, 10);
  EXPECT_EQ(app().auto_selected, kNoSat);
}

TEST_F(TrackingTest, RemoteCalculationStartQueryAndStop) {
  Sim sim;
  Settings& s = settings();
  s.calc_remote = true;
  // No link type set: nothing happens and "Run" stays as asked.
  EXPECT_TRUE(remote_calc_run(true, app(), s, cycle_, sink_));
  s.ethernet = true;
  s.eth_ip = "127.0.0.1";
  s.eth_port = std::to_string(sim.port());
  app().now = unix_to_tm(kAos1);
  follow_satellite(app(), s, sat("NOAA 19").id, sink_);
  ASSERT_TRUE(remote_calc_run(true, app(), s, cycle_, sink_));
  EXPECT_EQ(sink_.sat_uploaded_shown(), "NOAA 19");
  EXPECT_EQ(sink_.enabled, std::optional<bool>(true));
  EXPECT_TRUE(sim.saw("upload_time=2018-01-22_01:47:22"));
  for (int i = 0; i < 100 && !sim.saw("run_calc=1"); ++i) sleep_ms(10);
  EXPECT_TRUE(sim.saw("run_calc=1"));

  // The controller's position, asked for when the second has moved by 6 or more.
  view_.events.clear();
  sim.engine().clear_received();
  for (int sec = 10; sec <= 22; sec += 2) update_all(app(), s, cycle_, unix_to_tm(kAos1 - 22 + sec), sink_);
  int asked = 0;
  for (const auto& l : sim.engine().received()) asked += l == "get_pos";
  EXPECT_EQ(asked, 3);  // at seconds 10, 16 and 22: every 6 seconds
  EXPECT_NE(std::find(view_.events.begin(), view_.events.end(), "controller 52.099998 5.200000"), view_.events.end());

  // Off: "run_calc=0".
  EXPECT_FALSE(remote_calc_run(false, app(), s, cycle_, sink_));
  for (int i = 0; i < 100 && !sim.saw("run_calc=0"); ++i) sleep_ms(10);
  EXPECT_TRUE(sim.saw("run_calc=0"));

  // A controller that reads the elements back wrong: reported, "Run" goes off.
  rotor_sim::Faults f;
  f.wrong_kepler = -1;
  sim.engine().set_faults(f);
  link_.set_read_wait_ms(200);
  EXPECT_FALSE(remote_calc_run(true, app(), s, cycle_, sink_));
  EXPECT_EQ(sink_.sat_uploaded_shown(), "???");
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_EQ(sink_.boxes.back(), (std::pair<std::string, std::string>{
                                    "ERROR", "Failed to prepare remote calc! Keplers not correctly uploaded."}));
  EXPECT_EQ(sink_.lines.back(), "Failed to prepare remote calc! check ERROR: kepler item nr. 5\n");

  // No controller there: "cannot open connection!".
  link_.link_close();
  s.eth_port = "1";
  EXPECT_FALSE(remote_calc_run(true, app(), s, cycle_, sink_));
  EXPECT_EQ(sink_.boxes.back().second, "cannot open connection!");
}

}  // namespace
}  // namespace tarvex
