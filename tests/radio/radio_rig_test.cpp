// The tuner against Debian's rigctld with its dummy rig, over a rehearsed NOAA 19 pass
// (2018-01-21 03:38-03:54 UTC): what the rig holds is what was set, and what was set is
// the Doppler of the true geometry.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "platform/timing.h"
#include "radio/radio_tuner.h"
#include "support/real_rigctld.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

constexpr std::int64_t kPassStart = 1516505920;  // 03:38:40, the rise

struct PassFixture {
  Satellite sat;
  GeoPos obs;
  PassFixture() {
    const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
    sat = sats.at(25).sat;
    sat.id = 19;
    obs.lat = static_cast<float>(52.0 * kPiD / 180);
    obs.lon = static_cast<float>(5.0 * kPiD / 180);
  }
  // The tuner's tick at `unix`, with the observation as the cycle leaves it.
  void tick(RadioTuner& r, std::int64_t unix) {
    Observation o;
    o.sat = sat.id;
    o.time = unix_to_tm(unix);
    o.pointing = sat_compute(o.time, sat, nullptr, &obs, true, LookConfig{}, GeoPos{});
    o.look = sat.look;
    o.subsat = sat.subsat;
    r.tick(o, &sat, monotonic_ms());
  }
  double expected_down(std::int64_t unix, double offset) {
    double range = 0, closing = 0;
    EXPECT_TRUE(true_range(unix_to_tm(unix), sat.kepler, obs, range, closing));
    return 137100000.0 * (1 + closing / kLightKms) + offset;
  }
};

void set_up(RadioTuner& r, int port, bool follow) {
  r.params.port = port;
  r.params.follow_dial = follow;
  SatFrequency f;
  f.name = "NOAA 19";
  f.down_hz = 137100000;
  f.mode = "FM";
  r.freqs.rows.push_back(f);
}

TEST(RadioRig, FollowsThePassOnTheDummyRig) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  PassFixture p;
  RadioTuner r;
  set_up(r, rig.port(), false);
  std::vector<std::string> lines, reports;
  r.tuning_line = [&](const std::string& l) { lines.push_back(l); };
  r.report = [&](const std::string& l) { reports.push_back(l); };
  for (std::int64_t t = kPassStart; t < kPassStart + 16 * 60; t += 60) {
    p.tick(r, t);
    ASSERT_TRUE(r.view().set_down) << t;
    EXPECT_NEAR(*r.view().set_down, p.expected_down(t, 0), 1.0) << t;
    EXPECT_EQ(test::rig_frequency(rig.port()), *r.view().set_down) << t;
  }
  ASSERT_EQ(lines.size(), 16u);
  // The mode once, with the first tuning only.
  EXPECT_NE(lines[0].find("\tM FM F 13"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("M "), std::string::npos) << lines[1];
  EXPECT_EQ(lines.back().rfind("2018-01-21 03:53:40\tNOAA 19\tF 13", 0), 0u) << lines.back();
  EXPECT_EQ(lines.back().substr(lines.back().size() - 5), "\tsent");
  EXPECT_EQ(test::run_rigctl(rig.port(), {"m"}).out.substr(0, 3), "FM\n");
  // Within a step nothing is sent again.
  const std::size_t before = lines.size();
  r.params.step_hz = 1e6;
  p.tick(r, kPassStart + 16 * 60);
  EXPECT_EQ(lines.size(), before);
}

TEST(RadioRig, DialTurnBecomesTheOffsetOnlyWhenFollowing) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  for (const bool follow : {true, false}) {
    PassFixture p;
    RadioTuner r;
    set_up(r, rig.port(), follow);
    std::int64_t t = kPassStart + 300;
    p.tick(r, t);
    const double set = *r.view().set_down;
    // The user turns the dial 2.5 kHz up between two tunings.
    ASSERT_EQ(test::run_rigctl(rig.port(), {"F", std::to_string(static_cast<long long>(set + 2500))}).status, 0);
    t += 1;
    p.tick(r, t);
    if (follow) {
      EXPECT_EQ(r.view().offset_hz, 2500);
      EXPECT_NEAR(test::rig_frequency(rig.port()), p.expected_down(t, 2500), 10.0);
      // And tracking goes on from it.
      t += 60;
      p.tick(r, t);
      EXPECT_NEAR(test::rig_frequency(rig.port()), p.expected_down(t, 2500), 1.0);
    } else {
      EXPECT_EQ(r.view().offset_hz, 0);
      EXPECT_NEAR(test::rig_frequency(rig.port()), p.expected_down(t, 0), 1.0);
    }
  }
}

TEST(RadioRig, DaemonKilledIsReportedOnceAndReconnected) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  PassFixture p;
  RadioTuner r;
  set_up(r, rig.port(), false);
  r.params.cycle_ms = 100;
  std::vector<std::string> lines, reports;
  r.tuning_line = [&](const std::string& l) { lines.push_back(l); };
  r.report = [&](const std::string& l) { reports.push_back(l); };
  std::int64_t t = kPassStart + 200;
  p.tick(r, t);
  ASSERT_EQ(reports.size(), 1u);  // "link ... open"
  rig.stop();
  for (int i = 0; i < 5; ++i) {
    t += 1;
    const std::int64_t started = monotonic_ms();
    p.tick(r, t);
    // Never held for the link's full read wait and more: a refused connection is quick.
    EXPECT_LT(monotonic_ms() - started, 3000);
  }
  int lost = 0, cannot = 0;
  for (const std::string& s : reports) {
    lost += s.find(" lost (") != std::string::npos;
    cannot += s.find("cannot open") != std::string::npos;
  }
  EXPECT_EQ(lost, 1);
  EXPECT_LE(cannot, 1);
  EXPECT_NE(lines.back().find("no link"), std::string::npos) << lines.back();
  ASSERT_TRUE(rig.start());
  // The back-off (1 s, then doubling) lets the next try through within a few seconds.
  for (int i = 0; i < 80 && !r.view().link_open; ++i) {
    sleep_ms(100);
    p.tick(r, ++t);
  }
  EXPECT_TRUE(r.view().link_open);
  EXPECT_NE(reports.back().find("is back"), std::string::npos) << reports.back();
  EXPECT_NEAR(test::rig_frequency(rig.port()), p.expected_down(t, 0), 1.0);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// A satellite with an uplink: split on VFO B once, the uplink pre-shifted the other
// way so that the satellite hears its nominal frequency.
TEST(RadioRig, UplinkGoesToTheSplitVfo) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  PassFixture p;
  RadioTuner r;
  set_up(r, rig.port(), false);
  r.freqs.rows[0].up_hz = 435100000;
  std::vector<std::string> lines;
  r.tuning_line = [&](const std::string& l) { lines.push_back(l); };
  for (std::int64_t t = kPassStart + 240; t <= kPassStart + 360; t += 60) {
    p.tick(r, t);
    double range = 0, closing = 0;
    ASSERT_TRUE(true_range(unix_to_tm(t), p.sat.kepler, p.obs, range, closing));
    const double up = std::round(435100000 / (1 + closing / kLightKms));
    EXPECT_EQ(r.view().set_up, up);
    EXPECT_EQ(std::atof(test::rig_query(rig.port(), "i\n").c_str()), up);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("M FM S 1 VFOB F "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("VFOB"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" I 435"), std::string::npos) << lines[1];
  EXPECT_EQ(test::rig_query(rig.port(), "s\n"), "1");
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// A daemon that takes the connection and never answers: given up after one read wait,
// tried again at once, then only after growing waits, so it cannot hold every tick.
TEST(RadioRig, SilentDaemonIsTriedAgainOnlyAfterGrowingWaits) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 16), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  PassFixture p;
  RadioTuner r;
  set_up(r, ntohs(a.sin_port), false);
  r.params.cycle_ms = 100;  // a read wait of 50 ms
  std::vector<std::string> reports, lines;
  r.report = [&](const std::string& l) { reports.push_back(l); };
  r.tuning_line = [&](const std::string& l) { lines.push_back(l); };
  // Ticks within the first second of back-off.
  for (int i = 0; i < 8; ++i) p.tick(r, kPassStart + 300 + i);
  int connections = 0;
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0; ++connections) ::close(c);
  ::close(fd);
  EXPECT_EQ(connections, 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("lost (no answer to 'f')"), std::string::npos) << reports[0];
  EXPECT_FALSE(r.view().link_open);
  EXPECT_NE(lines.back().find("no link"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace tarvex
