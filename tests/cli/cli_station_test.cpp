// tarvex-cli station run as a program on the bundled station, with the simulator as the
// controller: the passes it follows, the parking position, the external programs, a
// controller that drops the connection every few simulated minutes, a controller that
// is not there yet, and the end on SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "rotor/remote_calc.h"
#include "rotor/rotor_test_support.h"
#include "support/cli_process.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::Sandbox;

const std::string kData = TARVEX_SOURCE_DIR "/data";

// NOAA 19 over 52 N 5 E on 2018-01-22 (tarvex-cli passes): up from AOS to the second
// before LOS, the first second below the horizon.
constexpr const char* kAos1 = "2018-01-22 01:47:22";
constexpr const char* kLastUp1 = "2018-01-22 01:58:21";
constexpr const char* kLos1 = "2018-01-22 01:58:22";

using test::CliProcess;

// tarvex-cli run from the bundled data.
const test::CliOptions kAtData{.dir = kData};

struct LogLine {
  std::string time, sat, command, status;
};

std::vector<LogLine> log_lines(const std::string& out) {
  std::vector<LogLine> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    LogLine x;
    std::istringstream f(l);
    std::getline(f, x.time, '\t');
    std::getline(f, x.sat, '\t');
    std::getline(f, x.command, '\t');
    std::getline(f, x.status, '\t');
    lines.push_back(x);
  }
  return lines;
}

std::vector<std::string> sim_positions(test::Sim& sim) {
  std::vector<std::string> out;
  for (const auto& l : sim.engine().received())
    if (l.rfind("gotopos=", 0) == 0) out.push_back(l);
  return out;
}

// Everything the simulator has read, once it has read what was sent.
std::vector<std::string> settled_positions(test::Sim& sim, std::size_t expected) {
  std::vector<std::string> got;
  for (int i = 0; i < 300 && (got = sim_positions(sim)).size() < expected; ++i) sleep_ms(10);
  return got;
}

void expect_clean(const std::string& err) {
  EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

// "look" for one satellite at one time: elevation and azimuth.
std::pair<double, double> look_at(const std::string& time) {
  CliProcess look({"look", "--json", "--at", time, "NOAA 19"}, kAtData);
  EXPECT_EQ(look.wait(), 0);
  const std::string j = look.out();
  std::smatch m;
  const std::regex el("\"elev_deg\": ([-0-9.e]+)"), az("\"azim_deg\": ([-0-9.e]+)");
  double e = 1000, a = 1000;
  if (std::regex_search(j, m, el)) e = std::stod(m[1]);
  if (std::regex_search(j, m, az)) a = std::stod(m[1]);
  return {e, a};
}

TEST(StationCli, FollowsAPassThenParksOnce) {
  test::Sim sim;
  CliProcess run({"station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "--from",
                  "2018-01-22 01:47:00", "--until", "2018-01-22 01:59:00", "--speed", "60", "--park-once"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  expect_clean(run.err());
  const std::vector<LogLine> log = log_lines(run.out());
  ASSERT_GT(log.size(), 600u);
  // Every line sent, as the simulator got it, in order.
  const std::vector<std::string> got = settled_positions(sim, log.size());
  ASSERT_EQ(got.size(), log.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].status, "sent");
    EXPECT_EQ(log[i].sat, "NOAA 19");
    EXPECT_EQ(log[i].command, got[i]);
  }
  // The pass from AOS, second by second, then the parking position once at LOS, and
  // once more when the run ends.
  EXPECT_EQ(log.front().time, kAos1);
  ASSERT_EQ(log.size(), 662u);
  EXPECT_EQ(log[659].time, kLastUp1);
  EXPECT_EQ(log[660].time, kLos1);
  EXPECT_EQ(log[660].command, "gotopos=1,0.0,90.0");
  EXPECT_EQ(log[661].command, "gotopos=1,0.0,90.0");
  for (std::size_t i = 0; i < 660; ++i) EXPECT_NE(log[i].command, "gotopos=1,0.0,90.0") << i;
  // A few points against "look".
  for (const std::size_t i : {std::size_t{30}, std::size_t{330}, std::size_t{600}}) {
    const auto [elev, azim] = look_at(log[i].time);
    float e = 0, a = 0;
    int east = -1;
    ASSERT_EQ(std::sscanf(log[i].command.c_str(), "gotopos=%d,%f,%f", &east, &a, &e), 3);
    EXPECT_EQ(east, 1);
    EXPECT_NEAR(a, azim, 0.051) << log[i].time;
    EXPECT_NEAR(e, elev, 0.051) << log[i].time;
  }
  EXPECT_NE(run.err().find("following NOAA 19"), std::string::npos);
  EXPECT_NE(run.err().find("Next pass: NOAA 19"), std::string::npos);
}

TEST(StationCli, ParkingAtEveryTickWhileOutOfViewByDefault) {
  test::Sim sim;
  CliProcess run({"station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "--from",
                  "2018-01-22 01:58:00", "--until", "2018-01-22 01:59:00", "--speed", "120"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::vector<LogLine> log = log_lines(run.out());
  ASSERT_EQ(log.size(), 62u);  // 61 ticks and the parking at the end
  for (std::size_t i = 0; i < log.size(); ++i)
    EXPECT_EQ(log[i].command == "gotopos=1,0.0,90.0", i >= 22) << log[i].time;  // LOS 01:58:22
}

// The bundled preference file with `key` set to `value` for each pair.
std::string edited_ini(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string ini = Sandbox::read(kData + "/tarvex.ini");
  for (const auto& [key, value] : changes) {
    const std::regex line("(^|\n)" + key + " *:[^\n]*");
    ini = std::regex_replace(ini, line, "$1" + key + ": " + value);
  }
  return ini;
}

TEST(StationCli, RemoteCalculationStartsAgainAfterABadReadBack) {
  Sandbox box;
  rotor_sim::Faults f;
  f.wrong_kepler = kUploadAttempts;  // the whole first start fails
  test::Sim sim(f);
  box.write("tarvex.ini", edited_ini({{"Calc_remote", "y"}}));
  CliProcess run({"--ini", box.path("tarvex.ini"), "station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()),
                  "--from", "2018-01-22 03:30:00", "--until", "2018-01-22 03:31:00", "--speed", "60"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string err = run.err();
  expect_clean(err);
  EXPECT_NE(err.find("Failed to prepare remote calc! check ERROR: kepler item nr. 5"), std::string::npos) << err;
  EXPECT_NE(err.find("the remote calculation could not start"), std::string::npos) << err;
  // Started on the next try; the controller computes, so no position commands go out
  // but the parking at the end, after the calculation has been stopped.
  settled_positions(sim, 1);
  const std::vector<std::string> lines = sim.engine().received();
  std::vector<std::string> tail;
  bool started = false;
  int asked = 0;
  for (const std::string& l : lines) {
    started = started || l == "run_calc=1";
    asked += l == "get_pos";
    if (l.rfind("gotopos=", 0) == 0 || l.rfind("run_calc=", 0) == 0) tail.push_back(l);
  }
  EXPECT_TRUE(started);
  EXPECT_GE(asked, 9);  // every 6 seconds of the minute
  EXPECT_EQ(tail, (std::vector<std::string>{"run_calc=1", "run_calc=0", "gotopos=1,0.0,90.0"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "download_keplers"), kUploadAttempts + 1);
}

// With "Min_move" the controller gets a position only when an axis would move by that
// much since the last one it got: every command the simulator read is one the log says
// was sent, each at least the minimum move from the one before, and nothing held is
// that far from the last sent. The parking after the set and at the end go out still.
TEST(StationCli, MinimumMoveHoldsSmallSteps) {
  Sandbox box;
  box.write("tarvex.ini", edited_ini({{"Min_move", "2.0"}}));
  test::Sim sim;
  CliProcess run({"--ini", box.path("tarvex.ini"), "station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()),
                  "--from", "2018-01-22 01:55:00", "--until", "2018-01-22 01:59:00", "--speed", "240",
                  "--park-once"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  expect_clean(run.err());
  const std::vector<LogLine> log = log_lines(run.out());
  ASSERT_EQ(log.size(), 204u);  // 01:55:00 .. 01:58:22, the parking at the end
  std::vector<std::string> sent;
  int held = 0;
  float last_a = 0, last_e = 0;
  for (const LogLine& l : log) {
    int east = 0;
    float a = 0, e = 0;
    ASSERT_EQ(std::sscanf(l.command.c_str(), "gotopos=%d,%f,%f", &east, &a, &e), 3) << l.command;
    if (l.status == "held") {
      ++held;
      EXPECT_TRUE(std::fabs(a - last_a) < 2.05f && std::fabs(e - last_e) < 2.05f) << l.time << " " << l.command;
      continue;
    }
    ASSERT_EQ(l.status, "sent") << l.time;
    if (!sent.empty() && l.command != "gotopos=1,0.0,90.0")
      EXPECT_TRUE(std::fabs(a - last_a) >= 1.95f || std::fabs(e - last_e) >= 1.95f) << l.time << " " << l.command;
    sent.push_back(l.command);
    last_a = a;
    last_e = e;
  }
  EXPECT_EQ(log.front().status, "sent");  // the first after connecting
  EXPECT_GT(held, 150);
  EXPECT_LT(sent.size(), 40u);
  EXPECT_EQ(log[202].command, "gotopos=1,0.0,90.0");  // LOS 01:58:22
  EXPECT_EQ(log[202].status, "sent");
  EXPECT_EQ(log[203].status, "sent");  // the end of the run
  EXPECT_EQ(settled_positions(sim, sent.size()), sent);
}

TEST(StationCli, ExternalProgramsAtRiseAndSetWithAHostileName) {
  Sandbox box;
  const std::string hostile = "NOAA 19\"; touch pwned; \"";
  box.write("hostile.txt", hostile + "\n" +
                               "1 33591U 09005A   18020.91958580  .00000107  00000-0  83477-4 0  9992\n"
                               "2 33591  99.1238 356.1693 0014450  24.0615 336.1228 14.12247534461122\n");
  const std::string script = box.write("log.sh", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
                                                  "echo >> \"$(dirname \"$0\")/calls\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  box.write("tarvex.ini", edited_ini({{"Ext_progs", "y"},
                                      {"Prog_up", script + " up %n %T"},
                                      {"Prog_down", script + " down %n %T %.1e"},
                                      {"Prog_trackup", script + " trackup %T"}}));
  CliProcess run({"--ini", box.path("tarvex.ini"), "--elements", box.path("hostile.txt"), "station", "--sat", hostile,
                  "--no-output", "--rep-time", "10", "--from", "2018-01-22 01:47:00", "--until",
                  "2018-01-22 01:59:00", "--speed", "60"}, {.dir = box.dir()});
  ASSERT_EQ(run.wait(), 0) << run.err();
  expect_clean(run.err());
  EXPECT_FALSE(std::filesystem::exists(box.path("pwned")));
  std::vector<std::string> up, down, trackup;
  std::istringstream calls(Sandbox::read(box.path("calls")));
  for (std::string l; std::getline(calls, l);) {
    if (l.rfind("up|", 0) == 0) up.push_back(l);
    else if (l.rfind("down|", 0) == 0) down.push_back(l);
    else if (l.rfind("trackup|", 0) == 0) trackup.push_back(l);
    else ADD_FAILURE() << l;
  }
  // Ticks every 10 s from 01:47:00: the first one up is 01:47:30, the first one down
  // 01:58:30. The name arrives as one argument; %T is two words, date and time.
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0], "up|" + hostile + "|2018-01-22|01:47:30|");
  ASSERT_EQ(down.size(), 1u);
  // The rotor's elevation (%e) is the parking 90 by then; the set is the satellite's.
  EXPECT_EQ(down[0], "down|" + hostile + "|2018-01-22|01:58:30|90.0|");
  ASSERT_EQ(trackup.size(), 66u);
  EXPECT_EQ(trackup.front(), "trackup|2018-01-22|01:47:30|");
  EXPECT_EQ(trackup.back(), "trackup|2018-01-22|01:58:20|");
  // The log on standard output is not mixed with what the programs write.
  for (const LogLine& l : log_lines(run.out())) EXPECT_EQ(l.status, "dry run");
}

TEST(StationCli, DropsEveryFewMinutesAreAccountedFor) {
  rotor_sim::Faults f;
  f.drop_every_ms = 300;  // three simulated minutes at speed 600
  test::Sim sim(f);
  CliProcess run({"station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "--from",
                  "2018-01-22 03:00:00", "--until", "2018-01-22 04:00:00", "--speed", "600"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string err = run.err();
  expect_clean(err);
  const std::vector<LogLine> log = log_lines(run.out());
  ASSERT_EQ(log.size(), 3602u);  // every tick of the hour, and the parking at the end
  std::vector<std::string> sent;
  for (const LogLine& l : log) {
    // "failed": the connection went in the moment between the check and the write.
    EXPECT_TRUE(l.status == "sent" || l.status == "no link" || l.status == "failed") << l.status;
    if (l.status == "sent") sent.push_back(l.command);
  }
  const std::vector<std::string> got = settled_positions(sim, sent.size());
  std::size_t same = 0;
  while (same < got.size() && same < sent.size() && got[same] == sent[same]) ++same;
  EXPECT_TRUE(same == got.size() && same == sent.size())
      << "the simulator got " << got.size() << " lines, the log says " << sent.size() << " were sent; the first "
      << same << " agree";
  const int drops = sim.engine().drops();
  EXPECT_GE(drops, 3);
  // Each drop is reported once, and tracking goes on over the new connection (a drop
  // after the very last line is not seen by the station).
  int lost = 0, back = 0;
  for (std::size_t p = 0; (p = err.find(" lost (", p)) != std::string::npos; ++p) ++lost;
  for (std::size_t p = 0; (p = err.find(" is back", p)) != std::string::npos; ++p) ++back;
  EXPECT_GE(lost, drops - 1);
  EXPECT_LE(lost, drops);
  EXPECT_EQ(back, lost);
  // The pass in the hour went out (03:27:04 - 03:42:42).
  EXPECT_NE(run.out().find("2018-01-22 03:35:00\tNOAA 19\tgotopos=1,"), std::string::npos);
}

TEST(StationCli, ControllerNotThereYet) {
  int port = 0;
  {
    test::RawTcpPeer probe;  // a free port, closed again
    port = probe.port();
  }
  CliProcess run({"station", "--link", "tcp:127.0.0.1:" + std::to_string(port), "--from", "2018-01-22 03:30:00",
                  "--until", "2018-01-22 03:37:00", "--speed", "60"}, kAtData);
  sleep_ms(2000);
  rotor_sim::Options opt;
  opt.tcp_port = port;
  rotor_sim::Engine sim(opt);
  std::string error;
  ASSERT_TRUE(sim.start(&error)) << error;
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string err = run.err();
  const std::vector<LogLine> log = log_lines(run.out());
  ASSERT_EQ(log.size(), 422u);
  // Reported once; reopened after 1 + 2 seconds (3 to 5 s with the machine's pace).
  EXPECT_EQ(err.find("cannot open"), err.rfind("cannot open")) << err;
  EXPECT_NE(err.find("is back"), std::string::npos) << err;
  std::size_t first_sent = 0;
  while (first_sent < log.size() && log[first_sent].status != "sent") ++first_sent;
  EXPECT_GE(first_sent, 100u);
  EXPECT_LE(first_sent, 330u);
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].status, i < first_sent ? "no link" : "sent");
  std::vector<std::string> got;
  for (int i = 0; i < 300; ++i) {
    got.clear();
    for (const auto& l : sim.received())
      if (l.rfind("gotopos=", 0) == 0) got.push_back(l);
    if (got.size() >= log.size() - first_sent) break;
    sleep_ms(10);
  }
  EXPECT_EQ(got.size(), log.size() - first_sent);
  sim.stop();
}

TEST(StationCli, SigtermParksAndEnds) {
  test::Sim sim;
  CliProcess run({"station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "--park-once", "--from",
                  "2018-01-22 02:30:00", "--rep-time", "0.2"}, kAtData);  // between two passes: nothing is sent
  for (int i = 0; i < 500 && run.err().find("link tcp:") == std::string::npos; ++i) sleep_ms(10);
  sleep_ms(600);
  EXPECT_TRUE(sim_positions(sim).empty());
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(), 0);
  const std::vector<std::string> got = settled_positions(sim, 1);
  EXPECT_EQ(got, std::vector<std::string>{"gotopos=1,0.0,90.0"});
  EXPECT_NE(run.err().find("stopped"), std::string::npos);
  expect_clean(run.err());
}

// A stop while an external program runs: the program is not waited for, the rotor
// parks and the station ends well before the program would have.
TEST(StationCli, StopDuringALongExternalProgramParksAtOnce) {
  Sandbox box;
  test::Sim sim;
  const std::string started = box.path("started");
  box.write("tarvex.ini", edited_ini({{"Ext_progs", "y"}, {"Prog_track", "\"touch " + started + "; exec sleep 20\""}}));
  CliProcess run({"--ini", box.path("tarvex.ini"), "station", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()),
                  "--from", "2018-01-22 01:50:00"},  // in a pass: the program runs at the first output
                 kAtData);
  for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i) sleep_ms(10);
  ASSERT_TRUE(std::filesystem::exists(started)) << run.err();
  const std::int64_t signalled = monotonic_ms();
  run.signal(SIGTERM);
  // The program would hold a station that waits for it 20 s; the bound only tells the
  // two apart.
  for (int i = 0; i < 1500 && run.err().find("stopped") == std::string::npos; ++i) sleep_ms(10);
  EXPECT_LT(monotonic_ms() - signalled, 15000);
  EXPECT_EQ(run.wait(), 0);
  EXPECT_NE(run.err().find("stopped"), std::string::npos) << run.err();
  const std::vector<std::string> got = settled_positions(sim, 2);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "gotopos=1,0.0,90.0");
  expect_clean(run.err());
}

// The program's times end with 2099: a simulated clock that gets there stops with a
// word instead of running on into dates it cannot compute.
TEST(StationCli, SimulatedClockStopsAt2100) {
  CliProcess run({"station", "--no-output", "--from", "2099-12-31 23:59:00", "--speed", "1e6"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  EXPECT_NE(run.err().find("the station time has reached 2100-01-01"), std::string::npos) << run.err();
  for (const LogLine& l : log_lines(run.out())) EXPECT_TRUE(l.time.starts_with("2099-12-31 23:59:")) << l.time;
  expect_clean(run.err());
}

TEST(StationCli, AutoSelectionFollowsTheNextPass) {
  // Shown in the preference file: NOAA 15, 18, 19, METEOR-M 2 and METOP-B. NOAA 19's
  // pass ends at 03:42:42; then NOAA 15's (04:22:08 - 04:31:37) ends first, and after
  // it NOAA 19's next one.
  CliProcess run({"station", "--auto", "--no-output", "--park-once", "--from", "2018-01-22 03:40:00", "--until",
                  "2018-01-22 04:35:00", "--speed", "3000"}, kAtData);
  ASSERT_EQ(run.wait(), 0) << run.err();
  std::vector<std::pair<std::string, std::string>> runs;  // satellite, time of its last line
  int noaa15_up = 0;
  for (const LogLine& l : log_lines(run.out())) {
    if (runs.empty() || runs.back().first != l.sat) runs.emplace_back(l.sat, "");
    runs.back().second = l.time;
    noaa15_up += l.sat == "NOAA 15" && l.command != "gotopos=1,0.0,90.0";
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"NOAA 19", "2018-01-22 03:42:42"},   // its parking after the set
      {"NOAA 15", "2018-01-22 04:31:37"},
      {"NOAA 19", "2018-01-22 04:35:00"}};  // the parking at the end
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(noaa15_up, 569);  // 04:22:08 to 04:31:36
  const std::string err = run.err();
  EXPECT_LT(err.find("following NOAA 19"), err.find("following NOAA 15"));
}

TEST(StationCli, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"station", "--sat", "NOAA 19", "--auto"},
           {"station", "--link", "udp:1.2.3.4"},
           {"station", "--sat", "NO SUCH SAT"},
           {"station", "--speed", "0"}}) {
    CliProcess run(args, kAtData);
    EXPECT_EQ(run.wait(), 2) << args[1];
    const std::string err = run.err();
    const std::size_t last = err.rfind('\n', err.size() - 2);
    EXPECT_EQ(err.substr(last == std::string::npos ? 0 : last + 1, 12), "tarvex-cli: ") << err;
  }
}

}  // namespace
}  // namespace tarvex
