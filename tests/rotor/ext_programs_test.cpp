// External programs: the code expansion, when each program runs, and the satellite name
// that reaches a real shell as one argument whatever it holds.
#include "rotor/ext_programs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "orbit/angles.h"
#include "platform/spawn.h"
#include "prefs/settings.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

ExtValues values() {
  ExtValues v;
  v.time.year = 124;
  v.time.mon = 4;
  v.time.mday = 1;
  v.time.hour = 12;
  v.name = "NOAA 19";
  v.east = 1;
  v.first = 123.4f;
  v.second = 45.6f;
  v.rotor.azim = 123.46f;
  v.rotor.elev = 45.6f;
  v.rotor.x = 60;
  v.rotor.y = 70;
  v.closing_kmh = -1234.5;
  v.doppler = 2.5;
  return v;
}

TEST(ExpandCommand, Codes) {
  const ExtValues v = values();
  struct Case {
    const char* command;
    const char* expected;
  } cases[] = {
      {"rec.bat %n %T", "rec.bat \"NOAA 19\" 2024-05-01 12:00:00"},
      {"%.1a", "123.5"},  // the rotor azimuth
      {"%p %A %E", "1 123.400002 45.599998"},
      {"%e,%x,%y", "45.599998,60.000000,70.000000"},
      {"%.1V %.3F", "-1234.5 2.500"},
      {"%8.2x|", "   60.00|"},
      {"tune %d", "tune %"},        // not a code: a single '%'
      {"50%% done", "50% done"},
      {"50% done 100%", "50% done 100%"},  // no letter after the '%': the text stays
  };
  for (const Case& c : cases) EXPECT_EQ(expand_command(c.command, v), c.expected) << c.command;
}

TEST(ExpandCommand, HostileNamesStayOneArgumentForTheShell) {
  test::Sandbox box;
  const std::string names[] = {
      "NOAA 19\"; touch pwned; \"", "$(touch pwned)", "`touch pwned`", "it's \\ a; *", "a\nb", "x\\",
  };
  for (const std::string& name : names) {
    ExtValues v = values();
    v.name = name;
    const std::string out = box.path("arg");
    const std::string command = "cd " + shell_quote(box.dir()) + " && printf '%%s' %n > " + shell_quote(out);
    EXPECT_EQ(run_shell(expand_command(command, v)), 0) << name;
    EXPECT_EQ(test::Sandbox::read(out), name);
    EXPECT_FALSE(std::filesystem::exists(box.path("pwned"))) << name;
  }
}

struct Recorder {
  std::vector<std::string> ran;
  CommandRunner runner() {
    return [this](const std::string& c) {
      ran.push_back(c);
      return 0;
    };
  }
};

Satellite sat_at(SatId id, double elev_deg) {
  Satellite sat;
  sat.id = id;
  sat.name = "SAT" + std::to_string(id);
  sat.look.elev = static_cast<float>(deg_to_rad(elev_deg));
  return sat;
}

TEST(RunExtPrograms, CrossingsOfEachSatellitesOwnElevation) {
  Settings s;
  s.elev_horizon = static_cast<float>(deg_to_rad(0.01));
  s.prog_track = "track %n";
  s.prog_trackup = "up-track %n";
  s.prog_up = "aos %n";
  s.prog_down = "los %n";
  ExtProgState state;
  Recorder rec;
  const CommandRunner run = rec.runner();
  // The rotor's elevation is the parking 90 below the horizon: it must not matter.
  ExtValues v = values();
  v.rotor.elev = 90;
  auto step = [&](const Satellite& sat) {
    rec.ran.clear();
    v.name = sat.name;
    run_ext_programs(v, sat, s, state, run);
    return rec.ran;
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(step(sat_at(7, -0.5)), (L{"track \"SAT7\""}));  // first output, below: no crossing
  EXPECT_EQ(step(sat_at(7, 0.3)), (L{"track \"SAT7\"", "up-track \"SAT7\"", "aos \"SAT7\""}));
  EXPECT_EQ(step(sat_at(7, 1.0)), (L{"track \"SAT7\"", "up-track \"SAT7\""}));
  // Another satellite between two outputs of the first does not make a crossing.
  EXPECT_EQ(step(sat_at(8, -20)), (L{"track \"SAT8\""}));
  EXPECT_EQ(step(sat_at(7, 0.5)), (L{"track \"SAT7\"", "up-track \"SAT7\""}));
  EXPECT_EQ(step(sat_at(7, -0.2)), (L{"track \"SAT7\"", "los \"SAT7\""}));
  EXPECT_EQ(step(sat_at(7, -3)), (L{"track \"SAT7\""}));
  // A run that starts during a pass counts the first output as the rise.
  EXPECT_EQ(step(sat_at(9, 30)), (L{"track \"SAT9\"", "up-track \"SAT9\"", "aos \"SAT9\""}));

  // A pass picked in the prediction window below "Elev_detect": nothing runs.
  s.elev_detect = static_cast<float>(deg_to_rad(10));
  Satellite low = sat_at(10, 5);
  low.sel_pass_maxelev = static_cast<float>(deg_to_rad(8));
  EXPECT_TRUE(step(low).empty());
  // Empty commands never run.
  s = Settings{};
  EXPECT_TRUE(step(sat_at(11, 30)).empty());
}

}  // namespace
}  // namespace tarvex
