// tarvex-cli as a user runs it: on the bundled data, from the data directory, with its
// exit statuses, one-line errors and JSON output.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "support/cli_process.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::CliRun;

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the command line `args` as a user runs it: from the bundled data, in UTC and the
// C locale.
CliRun run_cli(const std::string& args, const std::string& dir = TARVEX_SOURCE_DIR "/data") {
  return test::run_cli_line(args, {.dir = dir, .env = {"TZ=UTC", "LC_ALL=C"}});
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string last_line(const std::string& s) {
  std::string t = s;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::ifstream(TARVEX_BIN_DIR "/tarvex-cli").good())
        << TARVEX_BIN_DIR "/tarvex-cli is missing: the build makes it with the tests";
  }
};

TEST_F(Cli, PassTableOfTheBundledStation) {
  const CliRun r = run_cli("passes --from '2018-01-21 00:00:00' --days 3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(TARVEX_TEST_DATA "/golden/passes_weather.txt"));
  // The same with worker threads.
  EXPECT_EQ(run_cli("passes --from '2018-01-21 00:00:00' --days 3 --threads 2").out, r.out);
}

// What standard error shows when it is a terminal: tarvex-cli with its standard error
// on a pseudo-terminal (standard output to a file), read until it exits.
std::string stderr_on_terminal(const std::string& args, std::string& out) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  const std::string out_path = ::testing::TempDir() + "cli_tty_out_" + std::to_string(::getpid());
  const std::string cmd = "cd " + quoted(TARVEX_SOURCE_DIR "/data") + " && TZ=UTC LC_ALL=C " +
                          quoted(TARVEX_BIN_DIR "/tarvex-cli") + " " + args + " >" + quoted(out_path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, 2);
    ::close(master);
    ::close(slave);
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  out = read_file(out_path);
  std::remove(out_path.c_str());
  return text;
}

TEST_F(Cli, ProgressOnATerminalOnly) {
  const std::string args = "passes --from '2018-01-21 00:00:00' --days 3";
  std::string out;
  const std::string tty = stderr_on_terminal(args, out);
  // One line rewritten in place up to the end, then wiped; the table unchanged.
  EXPECT_NE(tty.find("Predicting...   0%"), std::string::npos) << tty;
  EXPECT_NE(tty.find("\rPredicting... 100%\r" + std::string(18, ' ') + "\r"), std::string::npos) << tty;
  EXPECT_EQ(out, read_file(TARVEX_TEST_DATA "/golden/passes_weather.txt"));
  // A file or a pipe gets none of it.
  const CliRun r = run_cli(args);
  EXPECT_EQ(r.err.find("Predicting"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  // The calendar of one satellite shows how far its month has come, and takes --threads.
  const std::string cal =
      stderr_on_terminal("calendar --sat 'NOAA 19' --from '2018-01-21 00:00:00' --threads 1 -o /dev/null", out);
  EXPECT_NE(cal.find("\rPredicting...  50%"), std::string::npos) << cal;
}

TEST_F(Cli, StaleElementsAreSaidOnceWithTheirAge) {
  // The bundled 2018 elements, today: one warning per satellite, on standard error only.
  const CliRun today = run_cli("look 'NOAA 19' 'NOAA 19' METOP-B");
  EXPECT_EQ(today.status, 0) << today.err;
  const std::string warning = "warning: elements of NOAA 19 are ";
  ASSERT_NE(today.err.find(warning), std::string::npos) << today.err;
  EXPECT_EQ(today.err.find(warning), today.err.rfind(warning));
  EXPECT_NE(today.err.find("days old; passes and positions are unreliable"), std::string::npos);
  EXPECT_NE(today.err.find("warning: elements of METOP-B"), std::string::npos);
  EXPECT_EQ(today.out.find("warning"), std::string::npos);

  // At the elements' own epoch nothing is said, and the JSON carries the age.
  const CliRun then = run_cli("look --at '2018-01-26 00:00:00' --json 'NOAA 19'");
  EXPECT_EQ(then.err.find("warning"), std::string::npos) << then.err;
  EXPECT_NE(then.out.find("\"age_days\": 5}"), std::string::npos) << then.out;
  // Six days on (the limit is nor_elem.max_age, 5 days) the warning is back.
  EXPECT_NE(run_cli("passes --from '2018-01-27 00:00:00' --days 1 --sat 'NOAA 19'").err.find(warning),
            std::string::npos);
}

TEST_F(Cli, NamedPreferenceFileAndElementFile) {
  test::Sandbox box;
  const std::string ini = box.write("station.ini", "Observer_Lon        : -71.5\nObserver_Lat        : -33.25\n"
                                                   "Satellite           : \"NOAA 19\"  1 0\n");
  const CliRun r = run_cli("--ini " + quoted(ini) + " --elements " +
                           quoted(std::string(TARVEX_SOURCE_DIR) + "/data/weather.txt") + " info");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Preference file     : " + ini + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Observer            : lon -71.5000  lat -33.2500"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("METOP-B                  sat    1   0   "), std::string::npos) << r.out;  // every set taken
}

// The three numbers after the time of a "propagate" line.
std::vector<double> position_of(const std::string& out) {
  std::istringstream in(out);
  std::string day, time;
  std::vector<double> p(3, 0.0);
  in >> day >> time >> p[0] >> p[1] >> p[2];
  return p;
}

// A geostationary set takes the deep-space terms unless "Deep_space" is n or
// --near-earth asks for the near-earth model; a day after its epoch the two are
// kilometres apart, and the deep-space one is where python3-sgp4 puts it.
TEST_F(Cli, DeepSpaceSettingAndNearEarthOption) {
  test::Sandbox box;
  const std::string sets = "--elements " + quoted(TARVEX_TEST_DATA "/satellites_979.txt") + " ";
  // GOES 16, epoch + 1 day, from tests/data/sgp4_deep_reference.txt.
  const std::string at = "propagate --sat 'GOES 16' --at '2018-01-20 21:03:56'";
  const std::vector<double> ref = {42154.160011, 721.721511, -16.779569};
  {
    std::ifstream in(TARVEX_TEST_DATA "/sgp4_deep_reference.txt");
    std::string line;
    bool found = false;
    while (std::getline(in, line)) found = found || line == "20 41866 1516482236 0 42154.160011 721.721511 -16.779569";
    ASSERT_TRUE(found) << "the reference row moved";
  }
  const CliRun deep = run_cli(sets + at);
  ASSERT_EQ(deep.status, 0) << deep.err;
  const auto p = position_of(deep.out);
  EXPECT_LT(std::hypot(p[0] - ref[0], p[1] - ref[1], p[2] - ref[2]), 0.1) << deep.out;

  const CliRun near = run_cli("--near-earth " + sets + at);
  ASSERT_EQ(near.status, 0) << near.err;
  const auto q = position_of(near.out);
  EXPECT_GT(std::hypot(q[0] - ref[0], q[1] - ref[1], q[2] - ref[2]), 1.0) << near.out;

  // The same from the preference file.
  std::string ini = read_file(TARVEX_SOURCE_DIR "/data/tarvex.ini");
  const std::size_t line = ini.find("Deep_space          : y\n");
  ASSERT_NE(line, std::string::npos);
  std::ofstream(box.path("deep.ini")) << ini;
  std::ofstream(box.path("near.ini")) << ini.replace(line, 23, "Deep_space          : n");
  EXPECT_EQ(run_cli("--ini " + quoted(box.path("near.ini")) + " " + sets + at).out, near.out);
  EXPECT_EQ(run_cli("--ini " + quoted(box.path("deep.ini")) + " " + sets + at).out, deep.out);
  EXPECT_EQ(run_cli("--ini " + quoted(box.path("deep.ini")) + " --near-earth " + sets + at).out, near.out);

  EXPECT_NE(run_cli("--near-earth info").out.find("Deep_space          : n (--near-earth)\n"), std::string::npos);
  EXPECT_NE(run_cli("info").out.find("Deep_space          : y\n"), std::string::npos);
  EXPECT_NE(run_cli("-h").out.find("  --near-earth "), std::string::npos);
}

TEST_F(Cli, JsonShapes) {
  const CliRun p = run_cli("passes --from '2018-01-21 00:00:00' --days 1 --sat 'NOAA 19' --json");
  ASSERT_EQ(p.status, 0) << p.err;
  // UTC times, with the zone the person reads them in.
  EXPECT_EQ(p.out.rfind("{\"utc_offset\": 1, \"zone\": \"local, UTC+1.00\", "
                        "\"passes\": [{\"name\": \"NOAA 19\", \"aos\": \"2018-01-21 01:58:39\", "
                        "\"max_time\": \"2018-01-21 02:04:39\", \"los\": \"2018-01-21 02:10:39\", \"max_elev_deg\": ",
                        0),
            0u)
      << p.out;
  const CliRun l = run_cli("look --at '2018-01-21 12:00:00' --json 'NOAA 19'");
  ASSERT_EQ(l.status, 0) << l.err;
  for (const char* key : {"{\"utc_offset\": 1, \"zone\": \"local, UTC+1.00\", \"satellites\": [",
                          "\"name\": \"NOAA 19\"", "\"time\": \"2018-01-21 12:00:00\"", "\"lon_deg\": ", "\"lat_deg\": ",
                          "\"elev_deg\": ", "\"azim_deg\": ", "\"x_deg\": ", "\"y_deg\": ", "\"range_km\": ",
                          "\"range_rate_kmh\": ", "\"doppler_ppm\": "})
    EXPECT_NE(l.out.find(key), std::string::npos) << key;
  const CliRun g = run_cli("propagate --sat 'NOAA 19' --at '2018-01-21 12:00:00' --step 0.5 --count 2 --json");
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_NE(g.out.find("{\"time\": \"2018-01-21 12:00:00.500\", \"x_km\": "), std::string::npos) << g.out;
}

TEST_F(Cli, NamesFromFilesAreEscapedInJson) {
  test::Sandbox box;
  std::string name = "Q\"uote\\back\x01 end";
  box.write("odd.txt", name +
                           "\n1 33591U 09005A   18021.21494460  .00000042  00000-0  47735-4 0  9993\n"
                           "2 33591  99.1375  17.9396 0013861 273.5425  86.4163 14.12258812462106\n");
  const CliRun r = run_cli("--elements " + quoted(box.path("odd.txt")) + " look --at '2018-01-21 12:00:00' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  // The reader has shown the control character as '?'; quote and backslash are escaped.
  EXPECT_NE(r.out.find("\"name\": \"Q\\\"uote\\\\back? end\""), std::string::npos) << r.out;
}

TEST_F(Cli, ErrorsAreOneLineWithStatus2) {
  struct Row {
    const char* args;
    const char* message;
  };
  const Row rows[] = {
      {"passes --bogus", "tarvex-cli: unknown option '--bogus'"},
      {"passes --from '2018-02-30 00:00:00'",
       "tarvex-cli: bad time '2018-02-30 00:00:00' (want YYYY-MM-DD HH:MM:SS, UTC, 1970-01-01 00:00:00 to "
       "2099-12-31 23:59:59)"},
      {"look --at 'yesterday'",
       "tarvex-cli: bad time 'yesterday' (want YYYY-MM-DD HH:MM:SS, UTC, 1970-01-01 00:00:00 to 2099-12-31 23:59:59)"},
      {"look --at '2100-01-01 00:00:00'",
       "tarvex-cli: bad time '2100-01-01 00:00:00' (want YYYY-MM-DD HH:MM:SS, UTC, 1970-01-01 00:00:00 to "
       "2099-12-31 23:59:59)"},
      {"passes --from '2099-12-15 00:00:00' --days 30",
       "tarvex-cli: range ending 2100-01-14 00:00:00 refused: times run from 1970-01-01 00:00:00 to "
       "2099-12-31 23:59:59"},
      {"look 'NO SUCH SAT'", "tarvex-cli: no satellite named 'NO SUCH SAT'"},
      {"track --sat 'NOAA 19' --from '2018-01-21 00:00:00' --to '2018-01-22 00:00:01'",
       "tarvex-cli: track of 86401 s refused: --to must be 1 s to one day after --from"},
      {"passes --days x", "tarvex-cli: bad value 'x' for --days (a whole number from -3660 to 3660)"},
      {"frobnicate", "tarvex-cli: unknown command 'frobnicate' (see tarvex-cli -h)"},
      {"--ini /nonexistent/tarvex.ini info", "tarvex-cli: no preference file '/nonexistent/tarvex.ini'"},
  };
  for (const Row& row : rows) {
    const CliRun r = run_cli(row.args);
    EXPECT_EQ(r.status, 2) << row.args;
    EXPECT_EQ(last_line(r.err), row.message) << row.args;
    EXPECT_EQ(r.err.find("tarvex-cli:"), r.err.rfind("tarvex-cli:")) << row.args;
  }
  for (const char* cmd : {"info", "look", "propagate", "passes", "track", "calendar"}) {
    const CliRun r = run_cli(std::string(cmd) + " -h");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_EQ(r.out.rfind(std::string("usage: tarvex-cli ") + cmd, 0), 0u) << cmd;
  }
}

// The number after `"key": ` in a JSON text (NaN when the key is missing).
double json_number(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\"" + key + "\": ");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + key.size() + 4, nullptr);
}

std::string json_string(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\"" + key + "\": \"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size() + 5;
  return text.substr(from, text.find('"', from) - from);
}

// A made-up element set of 2040 (tests/data/set_2040.txt): times past 2038-01-19
// 03:14:07 are taken, propagated, searched and looked at.
TEST_F(Cli, TimesAfter2038) {
  const std::string elements = "--elements " + quoted(TARVEX_TEST_DATA "/set_2040.txt") + " ";
  const CliRun at = run_cli(elements + "look --at '2040-06-01 00:00:00' 'TEST 2040'");
  ASSERT_EQ(at.status, 0) << at.err;
  EXPECT_NE(at.out.find("\nTEST 2040            2040-06-01 00:00:00 "), std::string::npos) << at.out;

  // One position against python3-sgp4 (tests/data/sgp4_reference_after_2038.txt, the
  // row at Unix second 2222103600).
  const CliRun pos = run_cli(elements + "propagate --sat 'TEST 2040' --at '2040-05-31 19:00:00' --json");
  ASSERT_EQ(pos.status, 0) << pos.err;
  EXPECT_NEAR(json_number(pos.out, "x_km"), -4509.358167, 0.01) << pos.out;
  EXPECT_NEAR(json_number(pos.out, "y_km"), -4042.028044, 0.01) << pos.out;
  EXPECT_NEAR(json_number(pos.out, "z_km"), -3906.815231, 0.01) << pos.out;

  // The pass search and the look agree on the highest point of a pass in 2040.
  const CliRun p = run_cli(elements + "passes --from '2040-06-01 00:00:00' --days 1 --sat 'TEST 2040' --json");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_GT(json_number(p.out, "aos_unix"), 2222121600.0 - 1) << p.out;
  const std::string max_time = json_string(p.out, "max_time");
  ASSERT_EQ(max_time.rfind("2040-06-01 ", 0), 0u) << p.out;
  const CliRun top = run_cli(elements + "look --at '" + max_time + "' --json 'TEST 2040'");
  ASSERT_EQ(top.status, 0) << top.err;
  EXPECT_NEAR(json_number(top.out, "elev_deg"), json_number(p.out, "max_elev_deg"), 0.01) << top.out;
}

TEST_F(Cli, TrackAndCalendarFiles) {
  test::Sandbox box;
  const CliRun t = run_cli("track --sat 'NOAA 19' --from '2018-01-21 01:58:39' --to '2018-01-21 02:10:39' -o " +
                        quoted(box.path("t.txt")));
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(read_file(box.path("t.txt")), read_file(TARVEX_TEST_DATA "/golden/track_noaa19.txt"));
  const CliRun c = run_cli("calendar --sat 'NOAA 19' --from '2018-01-21 00:00:00'", box.dir());
  // From the sandbox the station's files are not found: the satellite has no elements.
  EXPECT_EQ(c.status, 2);
  const CliRun c2 = run_cli("calendar --sat 'NOAA 19' --from '2018-05-21 00:00:00' -o " + quoted(box.path("n.ps")));
  ASSERT_EQ(c2.status, 0) << c2.err;
  EXPECT_EQ(read_file(box.path("n.ps")).rfind("/Times-Roman findfont\n", 0), 0u);
  // Its progress texts are no result: standard output stays empty.
  EXPECT_EQ(c2.out, "");
  EXPECT_NE(c2.err.find("hour min="), std::string::npos) << c2.err;
  EXPECT_NE(c2.err.find("Info: Generated " + box.path("n.ps")), std::string::npos);
}

// Output that never arrives is a failure: a full disk under standard output or under
// an -o file, and a closed standard output.
TEST_F(Cli, LostOutputIsAFailure) {
  struct Row {
    const char* args;
    const char* message;
  };
  const Row rows[] = {
      {"passes --from '2018-01-21 00:00:00' --days 3 >/dev/full", "can't write standard output: No space left on device"},
      {"look --at '2018-01-21 12:00:00' --json 'NOAA 19' >/dev/full", "can't write standard output: No space left on device"},
      {"track --sat 'NOAA 19' --from '2018-01-21 01:58:39' --to '2018-01-21 02:10:39' >/dev/full",
       "can't write standard output: No space left on device"},
      {"track --sat 'NOAA 19' --from '2018-01-21 01:58:39' --to '2018-01-21 02:10:39' -o /dev/full",
       "can't write '/dev/full': No space left on device"},
      {"info >/dev/full", "can't write standard output: No space left on device"},
  };
  for (const Row& row : rows) {
    const CliRun r = run_cli(row.args);
    EXPECT_EQ(r.status, 1) << row.args;
    EXPECT_EQ(last_line(r.err), std::string("tarvex-cli: ") + row.message) << row.args;
    EXPECT_EQ(r.err.find("tarvex-cli:"), r.err.rfind("tarvex-cli:")) << r.err;
  }
  // A device that takes the text is written as it stands.
  const CliRun ok = run_cli("track --sat 'NOAA 19' --from '2018-01-21 01:58:39' --to '2018-01-21 02:10:39' -o /dev/stdout");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, read_file(TARVEX_TEST_DATA "/golden/track_noaa19.txt"));
}

// A set below the surface at its epoch and one that comes down two days after it
// (2018-01-23 00:17 UTC): the reason instead of numbers, no pass after the re-entry.
TEST_F(Cli, DecayedSatellitesGiveTheReasonAndNoPasses) {
  const std::string sets = "--elements " + quoted(TARVEX_TEST_DATA "/sgp4_failure_sets.txt") + " ";
  const CliRun look = run_cli(sets + "look --at '2018-01-21 12:00:00'");
  EXPECT_EQ(look.status, 0) << look.err;  // REENTRY is still up
  EXPECT_NE(look.out.find("BELOW SURFACE        2018-01-21 12:00:00 decayed\n"), std::string::npos) << look.out;
  EXPECT_EQ(look.out.find("propagation failed"), std::string::npos) << look.out;
  const CliRun json = run_cli(sets + "look --json --at '2018-01-24 12:00:00'");
  EXPECT_EQ(json.status, 1);  // neither has a position then
  EXPECT_NE(json.out.find("\"name\": \"REENTRY\", \"time\": \"2018-01-24 12:00:00\", \"failed\": true, \"reason\": \"decayed\""),
            std::string::npos)
      << json.out;
  EXPECT_EQ(last_line(json.err), "tarvex-cli: no position of any satellite could be computed");

  const CliRun prop = run_cli(sets + "propagate --sat 'BELOW SURFACE' --at '2018-01-21 12:00:00' --count 2");
  EXPECT_EQ(prop.status, 1);
  EXPECT_EQ(prop.out, "2018-01-21 12:00:00  decayed\n2018-01-21 12:01:00  decayed\n");
  EXPECT_EQ(last_line(prop.err), "tarvex-cli: no position of BELOW SURFACE could be computed: decayed");

  const CliRun passes = run_cli(sets + "passes --from '2018-01-21 00:00:00' --days 4 --json --sat REENTRY");
  EXPECT_EQ(passes.status, 0) << passes.err;
  EXPECT_NE(passes.err.find("warning: passes of REENTRY end early: decayed by 2018-01-25 00:00:00"), std::string::npos)
      << passes.err;
  std::size_t count = 0;
  for (std::size_t at = 0; (at = passes.out.find("\"los_unix\": ", at)) != std::string::npos; ++count) {
    at += 12;
    EXPECT_LT(std::stoll(passes.out.substr(at)), 1516666620) << passes.out;  // 2018-01-23 00:17
  }
  EXPECT_GT(count, 3u) << passes.out;
  const CliRun none = run_cli(sets + "passes --from '2018-01-21 00:00:00' --days 1 --sat 'BELOW SURFACE'");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("warning: no passes of BELOW SURFACE: decayed at 2018-01-21 00:00:00\n"), std::string::npos)
      << none.err;
}

// A horizon below 0, given on the command line or in the preference file, finds every
// pass horizon 0 finds, each rising earlier with the same highest point.
TEST_F(Cli, LowerHorizonNeverFindsFewerPasses) {
  const std::string cmd = "passes --from '2018-01-21 00:00:00' --days 1 --sat 'NOAA 19' --upcoming --json";
  const CliRun zero = run_cli(cmd);
  const CliRun minus = run_cli(cmd + " --horizon -1");
  test::Sandbox box;
  std::string ini = read_file(TARVEX_SOURCE_DIR "/data/tarvex.ini");
  ini.replace(ini.find("Elev_horizon        : 0"), 23, "Elev_horizon        : -1");
  box.write("tarvex.ini", ini);
  box.write("weather.txt", read_file(TARVEX_SOURCE_DIR "/data/weather.txt"));
  const CliRun from_ini = run_cli(cmd, box.dir());
  auto field = [](const std::string& out, const char* key) {
    std::vector<std::string> v;
    for (std::size_t at = 0; (at = out.find(key, at)) != std::string::npos; at += std::strlen(key))
      v.push_back(out.substr(at + std::strlen(key), 19));
    return v;
  };
  const auto zero_aos = field(zero.out, "\"aos\": \"");
  ASSERT_EQ(zero_aos.size(), 9u) << zero.out;
  for (const CliRun* r : {&minus, &from_ini}) {
    ASSERT_EQ(r->status, 0) << r->err;
    const auto aos = field(r->out, "\"aos\": \"");
    ASSERT_EQ(aos.size(), 9u) << r->out;
    EXPECT_EQ(field(r->out, "\"max_time\": \""), field(zero.out, "\"max_time\": \""));
    for (std::size_t i = 0; i < aos.size(); ++i) EXPECT_LT(aos[i], zero_aos[i]);
  }
}

// What cannot be computed says why, and a run that computed nothing is a failure.
TEST_F(Cli, WhyNothingCouldBeComputed) {
  test::Sandbox box;
  const std::string noaa19 =
      "NOAA 19\n1 33591U 09005A   18021.21494460  .00000042  00000-0  47735-4 0  9993\n"
      "2 33591  99.1375  17.9396 0013861 273.5425  86.4163 14.12258812462106\n";
  box.write("one.txt", noaa19);
  // Mean motion 0 (the checksum made to fit).
  box.write("still.txt", "STILL\n1 33591U 09005A   18021.21494460  .00000042  00000-0  47735-4 0  9993\n"
                         "2 33591  99.1375  17.9396 0013861 273.5425  86.4163  0.00000000462100\n");
  box.write("station.ini", "Norad_file          : one.txt\nuse_Norad_file      : y\n"
                           "Satellite           : \"NOAA 19\"  1 0\nSatellite           : \"NOAA 18\"  1 0\n");
  struct Row {
    std::string args;
    int status;
    std::string out;  // a piece of standard output
    std::string err;  // the last line of standard error
  };
  const std::string ini = "--ini " + quoted(box.path("station.ini")) + " ";
  const Row rows[] = {
      // Listed, but in no element file: no elements. NOAA 19 is still computed.
      {ini + "look --at '2018-01-21 12:00:00'", 0, "NOAA 18              2018-01-21 12:00:00 no elements\n", ""},
      {ini + "look --at '2018-01-21 12:00:00' 'NOAA 18'", 2, "",
       "tarvex-cli: no elements for satellite 'NOAA 18' in the element files"},
      {"--elements still.txt propagate --sat STILL --at '2018-01-21 12:00:00'", 1,
       "2018-01-21 12:00:00  mean motion not positive\n",
       "tarvex-cli: no position of STILL could be computed: mean motion not positive"},
      {"--elements still.txt passes --from '2018-01-21 00:00:00' --days 1", 1, "",
       "tarvex-cli: no satellite could be computed"},
      // In the element file, not in the list.
      {"--ini " + quoted(TARVEX_SOURCE_DIR "/data/tarvex.ini") + " look JPSS-1", 2, "",
       "tarvex-cli: satellite 'JPSS-1' is in " TARVEX_SOURCE_DIR "/data/weather.txt but not in the satellite list of "
       TARVEX_SOURCE_DIR "/data/tarvex.ini: add the line 'Satellite : \"JPSS-1\" 1 0' there, or use --elements "
       TARVEX_SOURCE_DIR "/data/weather.txt to take every set of the file"},
  };
  for (const Row& row : rows) {
    const CliRun r = run_cli(row.args, box.dir());
    EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.err;
    EXPECT_NE(r.out.find(row.out), std::string::npos) << row.args << "\n" << r.out;
    if (!row.err.empty()) EXPECT_EQ(last_line(r.err), row.err) << row.args;
  }
}

// An XML set without a usable epoch is used nowhere, and the reader's message names
// the set and the element.
TEST_F(Cli, EpochlessSetIsUsedNowhere) {
  test::Sandbox box;
  const std::string all = read_file(TARVEX_TEST_DATA "/satellites_979.xml");
  const std::size_t head_end = all.find("<omm ");
  const std::size_t at = all.rfind("<omm ", all.find("<OBJECT_NAME>JPSS-1<"));
  std::string set = all.substr(at, all.find('\n', at) + 1 - at);
  const std::size_t e = set.find("<EPOCH>") + 7;
  set.replace(e, set.find("</EPOCH>") - e, "yesterday");
  box.write("sets.xml", all.substr(0, head_end) + set + "</ndm>\n");
  box.write("tarvex.ini", "Norad_file          : sets.xml\nuse_Norad_file      : y\n"
                          "Satellite           : \"JPSS-1\"  1 0\n");
  for (const char* cmd : {"look JPSS-1", "passes --sat JPSS-1", "propagate --sat JPSS-1 --at '2018-01-21 00:00:00'",
                          "track --sat JPSS-1 --from '2018-01-21 00:00:00' --to '2018-01-21 00:10:00'"}) {
    const CliRun r = run_cli(cmd, box.dir());
    EXPECT_EQ(r.status, 2) << cmd;
    EXPECT_EQ(r.out, "") << cmd;
    EXPECT_NE(r.err.find("element set JPSS-1 left out: EPOCH 'yesterday' is not a date and time"), std::string::npos)
        << r.err;
    EXPECT_EQ(last_line(r.err), "tarvex-cli: no elements for satellite 'JPSS-1' in the element files") << cmd;
  }
  const CliRun chosen = run_cli("look --at '2018-01-21 00:00:00'", box.dir());
  EXPECT_EQ(chosen.status, 1);
  EXPECT_NE(chosen.out.find("JPSS-1               2018-01-21 00:00:00 no elements\n"), std::string::npos) << chosen.out;
}

// A preference file in another directory finds its element files beside it; one found
// nowhere is named with the places searched, and a run left with nothing fails.
TEST_F(Cli, ElementFilesBesideTheNamedPreferenceFile) {
  test::Sandbox box;
  box.write("station/tarvex.ini", read_file(TARVEX_SOURCE_DIR "/data/tarvex.ini"));
  box.write("station/weather.txt", read_file(TARVEX_SOURCE_DIR "/data/weather.txt"));
  const std::string elsewhere = box.mkdir("elsewhere");
  const CliRun r = run_cli("--ini ../station/tarvex.ini passes --from '2018-01-21 00:00:00' --days 3", elsewhere);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(TARVEX_TEST_DATA "/golden/passes_weather.txt"));

  std::remove(box.path("station/weather.txt").c_str());
  const CliRun missing = run_cli("--ini ../station/tarvex.ini passes --from '2018-01-21 00:00:00' --days 3", elsewhere);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("element file weather.txt not found in: " + elsewhere + ", "), std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find(", ../station\n"), std::string::npos) << missing.err;
  EXPECT_EQ(last_line(missing.err), "tarvex-cli: no satellite could be computed");
  EXPECT_EQ(missing.out, "");
}

// The pass in progress at the start is listed first, with its real rise; --upcoming
// leaves it out as the prediction window does.
TEST_F(Cli, PassInProgressAtTheStart) {
  const std::string cmd = "passes --from '2018-01-21 02:00:00' --days 1 --sat 'NOAA 19'";
  const CliRun r = run_cli(cmd);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("NOAA 19        21-01     02:58:39  03:10:39  03:04:39  "), r.out.find('\n') + 1) << r.out;
  const CliRun upcoming = run_cli(cmd + " --upcoming");
  EXPECT_EQ(upcoming.out.find("02:58:39"), std::string::npos) << upcoming.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(upcoming.out.begin(), upcoming.out.end(), '\n') + 1);
}

// A range that ends before it begins is refused with the reason.
TEST_F(Cli, EmptyRangesAreRefused) {
  for (const char* range : {"--days -1", "--months 0", "--months -3", "--days 0 --months 0", "--months 1 --days -31"}) {
    const CliRun r = run_cli(std::string("passes --from '2018-01-21 00:00:00' ") + range);
    EXPECT_EQ(r.status, 2) << range;
    EXPECT_NE(last_line(r.err).find("tarvex-cli: nothing to search: --days "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << range;
  }
}

// The README's examples of the batch commands are what the program prints: each shown
// line of output, in order, among the lines the command gives (a "..." stands for lines
// left out). Commands that need a link or write a picture are not run here.
TEST_F(Cli, ReadmeExamplesAreWhatTheProgramPrints) {
  std::istringstream readme(read_file(TARVEX_SOURCE_DIR "/README.md"));
  const std::string prompt = "    $ ../build/bin/tarvex-cli ";
  std::vector<std::string> lines;
  for (std::string l; std::getline(readme, l);) lines.push_back(l);
  int examples = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(prompt, 0) != 0) continue;
    std::string command = lines[i].substr(prompt.size());
    while (!command.empty() && command.back() == '\\' && i + 1 < lines.size()) {
      const std::string& next = lines[++i];
      command = command.substr(0, command.size() - 1) + " " + next.substr(next.find_first_not_of(' '));
    }
    const std::string verb = command.substr(0, command.find(' '));
    if (verb != "passes" && verb != "look" && verb != "track" && verb != "propagate") continue;
    std::vector<std::string> shown;
    for (std::size_t k = i + 1; k < lines.size() && lines[k].rfind("    ", 0) == 0; ++k) shown.push_back(lines[k].substr(4));
    const CliRun r = run_cli(command);
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    std::istringstream out(r.out);
    std::vector<std::string> printed;
    for (std::string l; std::getline(out, l);) printed.push_back(l);
    std::size_t at = 0;
    for (const std::string& want : shown) {
      if (want == "...") continue;
      while (at < printed.size() && printed[at] != want) ++at;
      ASSERT_LT(at, printed.size()) << "README, " << command << ": the program does not print\n" << want
                                    << "\nbut:\n" << r.out;
      ++at;
    }
    ++examples;
  }
  EXPECT_GE(examples, 3);
}

}  // namespace
}  // namespace tarvex
