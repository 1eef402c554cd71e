// tarvex-cli station --rig on a copy of the bundled station, against Debian's rigctld
// with its dummy rig, over NOAA 19's pass of 2018-01-21 (03:38-03:54 UTC) at 60 times
// the real pace: the rig holds the line printed last, that line is the downlink's
// Doppler from tarvex-cli look at the same second, a turn of the dial is followed or
// undone, and a daemon killed mid-pass is reported once and found again.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/timing.h"
#include "support/cli_process.h"
#include "support/real_rigctld.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

const std::string kData = TARVEX_SOURCE_DIR "/data";

struct Tuning {
  std::string time;
  double hz = 0;
  std::string status;
};

// The tuning lines of the output (the position lines have other commands).
std::vector<Tuning> tunings(const std::string& out) {
  std::vector<Tuning> lines;
  std::istringstream in(out);
  static const std::regex re(R"(^([0-9-]+ [0-9:]+)\tNOAA 19\t(?:M FM )?F ([0-9]+)\t(\w[\w ]*)$)");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, re)) lines.push_back({m[1], std::stod(m[2]), m[3]});
  }
  return lines;
}

// The station in a sandbox, so that its frequencies.txt is made there.
struct RadioStation {
  test::Sandbox box;
  explicit RadioStation(const std::string& extra_ini = {}) {
    for (const char* f : {"tarvex.ini", "weather.txt"})
      std::filesystem::copy_file(kData + "/" + f, box.path(f));
    if (!extra_ini.empty()) box.write("tarvex.ini", test::Sandbox::read(box.path("tarvex.ini")) + extra_ini);
  }
  test::CliOptions opts() const { return {.dir = box.dir(), .env = {"TZ=UTC", "LC_ALL=C"}}; }
  std::vector<std::string> station_args(int port, const char* from, const char* until) const {
    return {"station", "--sat", "NOAA 19", "--from", from, "--until", until, "--speed", "60",
            "--rig", "rigctld:127.0.0.1:" + std::to_string(port)};
  }
  // 137.1 MHz (1 - rdot/c) with rdot from tarvex-cli look at `time`.
  double expected(const std::string& time) const {
    const test::CliRun r = test::run_cli({"look", "--at", time, "--json", "NOAA 19"}, opts());
    std::smatch m;
    static const std::regex rate(R"("range_rate_kmh":\s*(-?[0-9.eE+-]+))");
    EXPECT_TRUE(std::regex_search(r.out, m, rate)) << r.out << r.err;
    const double rdot_kms = -std::stod(m[1]) / 3600.0;  // the table's rate is positive approaching
    return 137100000.0 * (1 - rdot_kms / 299792.458);
  }
};

// Waits until the run has printed a tuning at or after `time`.
bool wait_for_time(const test::CliProcess& p, const std::string& time) {
  for (int i = 0; i < 600; ++i) {
    const auto t = tunings(p.out());
    if (!t.empty() && t.back().time >= time) return true;
    sleep_ms(20);
  }
  return false;
}

TEST(CliRadio, RigHoldsTheLastLineAndItIsTheLookDoppler) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  RadioStation st;
  const test::CliRun r =
      test::run_cli(st.station_args(rig.port(), "2018-01-21 03:38:00", "2018-01-21 03:55:00"), st.opts());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Tuning> t = tunings(r.out);
  ASSERT_GT(t.size(), 100u) << r.out;
  EXPECT_EQ(t.back().status, "sent");
  EXPECT_EQ(test::rig_frequency(rig.port()), t.back().hz);
  EXPECT_NEAR(t.back().hz, st.expected(t.back().time), 1.0);
  // Mid-pass too, where the shift changes fastest.
  for (const Tuning& x : t)
    if (x.time == "2018-01-21 03:46:00") EXPECT_NEAR(x.hz, st.expected(x.time), 1.0);
  // The file was made from the built-in table, beside the preference file.
  EXPECT_NE(test::Sandbox::read(st.box.path("frequencies.txt")).find("NOAA 19"), std::string::npos);
}

// The look's Doppler in Hz: the file's downlink when it lists the satellite, else the
// built-in table, and "-" for a satellite neither knows.
TEST(CliRadio, LookShowsTheDownlinksDopplerInHz) {
  RadioStation st;
  const std::vector<std::string> args{"look", "--at", "2018-01-21 03:45:00", "--json", "NOAA 19"};
  const test::CliRun builtin = test::run_cli(args, st.opts());
  ASSERT_EQ(builtin.status, 0) << builtin.err;
  const std::regex downlink(R"("downlink_hz":\s*([0-9.eE+-]+))");
  std::smatch down;
  ASSERT_TRUE(std::regex_search(builtin.out, down, downlink)) << builtin.out;
  EXPECT_EQ(std::stod(down[1]), 137100000);
  EXPECT_FALSE(std::filesystem::exists(st.box.path("frequencies.txt"))) << "looking writes no file";
  std::smatch ppm, hz;
  ASSERT_TRUE(std::regex_search(builtin.out, ppm, std::regex(R"("doppler_ppm":\s*(-?[0-9.eE+-]+))")));
  ASSERT_TRUE(std::regex_search(builtin.out, hz, std::regex(R"("doppler_hz":\s*(-?[0-9.eE+-]+))")));
  EXPECT_NEAR(std::stod(hz[1]), std::stod(ppm[1]) * 137.1, 0.01);

  st.box.write("frequencies.txt", "NOAA 19  435000000 0 FM 0 n\n");
  const test::CliRun file = test::run_cli(args, st.opts());
  ASSERT_TRUE(std::regex_search(file.out, down, downlink)) << file.out;
  EXPECT_EQ(std::stod(down[1]), 435000000);
  const test::CliRun table = test::run_cli({"look", "--at", "2018-01-21 03:45:00", "NOAA 19", "SUN"}, st.opts());
  EXPECT_NE(table.out.find("Dopp Hz"), std::string::npos) << table.out;
  std::istringstream lines(table.out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("SUN", 0) == 0) {
      // Name, date, time, then lon .. Dopp ppm: the thirteenth word is "Dopp Hz".
      std::istringstream words(line);
      std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
      ASSERT_GT(w.size(), 12u) << line;
      EXPECT_EQ(w[12], "-") << line;
    }
}

// Waits until the run has printed `count` tunings in all; false when it ended first.
bool wait_for_tunings(test::CliProcess& p, std::size_t count) {
  while (tunings(p.out()).size() < count) {
    if (!p.running()) return false;
    sleep_ms(10);
  }
  return true;
}

TEST(CliRadio, DialTurnFollowedOrPutBack) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  for (const bool follow : {true, false}) {
    RadioStation st(follow ? "Radio_follow        : y\n" : "");
    // No end time: the run goes on until it is stopped, so however slowly the turns
    // below go on a loaded machine, the run has tunings left to see them.
    std::vector<std::string> args = st.station_args(rig.port(), "2018-01-21 03:40:00", "");
    args.erase(args.begin() + 5, args.begin() + 7);  // --until and its time
    test::CliProcess p(args, st.opts());
    ASSERT_TRUE(wait_for_time(p, "2018-01-21 03:44:00")) << p.err();
    // Turn the dial 2.5 kHz up from where tarvex put it, with tarvex held still
    // (SIGSTOP) so that it sets nothing between the read and the turn. A turn that lands
    // between tarvex's own read and its next setting is overwritten unseen, as on a real
    // rig: turn again, each time after three more tunings, until it is seen (following)
    // or three tunings have put it back (not following).
    bool seen = false;
    for (int attempt = 0; attempt < 15 && !seen; ++attempt) {
      p.signal(SIGSTOP);
      const double now = test::rig_frequency(rig.port());
      test::run_rigctl(rig.port(), {"F", std::to_string(static_cast<long long>(now + 2500))});
      p.signal(SIGCONT);
      ASSERT_TRUE(wait_for_tunings(p, tunings(p.out()).size() + 3)) << p.err();
      seen = p.err().find("the dial moved") != std::string::npos;
      if (!follow) break;
    }
    p.signal(SIGTERM);
    ASSERT_EQ(p.wait(), 0) << p.err();
    const std::vector<Tuning> t = tunings(p.out());
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(test::rig_frequency(rig.port()), t.back().hz);
    if (follow) {
      EXPECT_TRUE(seen) << p.err();
      // The turn is measured from what tarvex set last, which is what the rig held when
      // it was turned: 2.5 kHz, the offset said.
      std::smatch m;
      static const std::regex said(R"(offset now ([+-][0-9]+) Hz)");
      const std::string err = p.err();
      ASSERT_TRUE(std::regex_search(err, m, said)) << err;
      const double offset = std::stod(m[1]);
      EXPECT_NEAR(offset, 2500, 1);
      EXPECT_NEAR(t.back().hz, st.expected(t.back().time) + offset, 1.0);
    } else {
      EXPECT_FALSE(seen) << p.err();
      EXPECT_NEAR(t.back().hz, st.expected(t.back().time), 1.0);
    }
  }
}

TEST(CliRadio, DaemonKilledMidPassIsReportedOnceAndFoundAgain) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  RadioStation st;
  test::CliProcess p(st.station_args(rig.port(), "2018-01-21 03:40:00", "2018-01-21 03:54:00"), st.opts());
  ASSERT_TRUE(wait_for_time(p, "2018-01-21 03:43:00")) << p.err();
  rig.stop();
  sleep_ms(500);
  ASSERT_TRUE(rig.start());
  ASSERT_EQ(p.wait(), 0) << p.err();
  const std::string err = p.err();
  std::size_t lost = 0;
  for (std::size_t at = 0; (at = err.find(" lost (", at)) != std::string::npos; ++at) ++lost;
  EXPECT_EQ(lost, 1u) << err;
  EXPECT_NE(err.find("is back"), std::string::npos) << err;
  const std::vector<Tuning> t = tunings(p.out());
  ASSERT_FALSE(t.empty());
  bool no_link = false;
  for (const Tuning& x : t) no_link |= x.status == "no link";
  EXPECT_TRUE(no_link) << p.out();
  EXPECT_EQ(t.back().status, "sent");
  EXPECT_EQ(test::rig_frequency(rig.port()), t.back().hz);
}

}  // namespace
}  // namespace tarvex
