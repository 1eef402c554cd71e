// A headless run on the bundled station in the test's own process, on a simulated clock
// fast enough to take no time: the ticks' station times, the parking once at the end,
// a stop before the first tick, and a controller that is not there.
#include "station/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbit/timeconv.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

// NOAA 19 rises over 52 N 5 E at 01:47:22 UTC on 2018-01-22.
constexpr std::int64_t kAos1 = 1516585642;
constexpr const char* kPark = "gotopos=1,0.0,90.0\n";

struct Outputs : CycleView {
  explicit Outputs(const AppState& a) : app(a) {}
  void position_output(const Satellite&, const RotorOutputResult& r, std::string_view text) override {
    TimeRec now = app.now;
    times.push_back(tm_to_unix(now) * 1000 + now.msec);
    texts.emplace_back(text);
    attempted.push_back(r.attempted);
  }
  const AppState& app;
  std::vector<std::int64_t> times;  // Unix ms
  std::vector<std::string> texts;
  std::vector<bool> attempted;
};

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    files.elements = {TARVEX_SOURCE_DIR "/data/weather.txt"};
    ASSERT_EQ(load_station(files, kAos1, run_.station, sink_), "");
    run_.attach(sink_, &out_);
    options_.simulated = true;
    options_.speed = 1e6;
    options_.rep_ms = 5000;
    options_.from = unix_to_tm(kAos1 - 20);
    options_.until = unix_to_tm(kAos1 + 20);
    run_.app().output_on = true;
    run_.app().output_always = false;  // out of view, the parking once
  }
  // Starts the run as tarvex-cli station does: the time of the first tick, then NOAA 19.
  void run(HeadlessHooks hooks) {
    HeadlessStation station(run_, options_, std::move(hooks));
    run_.app().now = station.station_time();
    run_.follow(sat_find(run_.app().sats, "NOAA 19")->id);
    station.run_ticks();
  }

  tarvex::Run run_;
  test::RecordingSink sink_;
  Outputs out_{run_.app()};
  HeadlessOptions options_;
  std::vector<std::string> said_;
};

TEST_F(HeadlessTest, DryRunTicksOnTheSimulatedClockThenParksOnce) {
  options_.dry_run = true;
  run({[this](const std::string& l) { said_.push_back(l); }, {}});
  // Ticks every 5 s from 20 s before the rise: in view from the fifth on, each at its
  // exact station time; the parking at the time of the last tick.
  const std::vector<std::int64_t> want = {kAos1 * 1000,         (kAos1 + 5) * 1000,  (kAos1 + 10) * 1000,
                                          (kAos1 + 15) * 1000,  (kAos1 + 20) * 1000, (kAos1 + 20) * 1000};
  EXPECT_EQ(out_.times, want);
  ASSERT_EQ(out_.texts.size(), want.size());
  for (std::size_t i = 0; i + 1 < out_.texts.size(); ++i) EXPECT_NE(out_.texts[i], kPark) << i;
  EXPECT_EQ(out_.texts.back(), kPark);
  EXPECT_EQ(out_.attempted, std::vector<bool>(want.size(), false));
  EXPECT_TRUE(said_.empty());
}

TEST_F(HeadlessTest, AStopBeforeTheFirstTickStillParks) {
  options_.dry_run = true;
  run({{}, [] { return true; }});
  EXPECT_EQ(out_.texts, std::vector<std::string>{kPark});
}

TEST_F(HeadlessTest, AControllerThatIsNotThereIsSaidOnceAndTrackingGoesOn) {
  options_.use_link = true;
  run_.link.params.link_type = kLinkTcp;
  run_.link.params.tcp_host = "127.0.0.1";
  run_.link.params.tcp_port = 1;  // refused at once on the loopback interface
  run({[this](const std::string& l) { said_.push_back(l); }, {}});
  EXPECT_EQ(sink_.link_events,
            std::vector<std::string>{"cannot open tcp:127.0.0.1:1: connection refused; trying again until it opens"});
  EXPECT_TRUE(said_.empty());
  // The ticks in view were output and not written; no parking without a link.
  EXPECT_EQ(out_.texts.size(), 5u);
  EXPECT_EQ(out_.attempted, std::vector<bool>(5, false));
  EXPECT_FALSE(run_.link.link_is_open());
}

}  // namespace
}  // namespace tarvex
