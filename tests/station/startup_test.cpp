/*
 * Exercises start-up from a sandbox that serves as both the current and the home directory:
 * `run_startup` reads the preference file there, then applies the command line, and fills
 * `AppState`, `Settings`, the diagnostics sink and the returned canvas size. Fixture tests share
 * one preference file (map size 3, repetition time 1.5), and their hooks fix the downloader probe
 * so no real tool is started. Other tests cover the free functions: usage text, map-size clamping,
 * program info, the downloader probe and the global propagation-model switch. `deep_space()` is
 * process-wide, so the test that changes it sets it back.
 */
#include "station/startup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "orbit/sgp4.h"
#include "prefs/pref_table.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

// `posix_spawn` needs an environment array; passing `environ` gives the child the `HOME` and
// `DISPLAY` values the `EnvGuard`s have set.
extern char** environ;

namespace tarvex {
namespace {

using test::CwdGuard;
using test::EnvGuard;
using test::RecordingSink;
using test::Sandbox;

// The start-up code stores float radians and the tests compare with `EXPECT_EQ`, so the expected
// value goes through the same double-to-float narrowing.
float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }

// Start-up in a sandbox that is both the current and the home directory, with a
// preference file that sets the map size to 3 and the repetition time to 1.5.
struct Startup : ::testing::Test {
  Sandbox box;
  // Members are built in declaration order, so `box` exists before these guards use its directory,
  // and they are destroyed first, restoring the directory and `HOME` before the sandbox goes.
  CwdGuard cwd{box.dir()};
  EnvGuard home{"HOME", box.dir()};
  AppState app;
  Settings s;
  RecordingSink sink;
  StartupHooks hooks;

  void SetUp() override {
    box.write("tarvex.ini", "Map_size 3\nRep_time 1.5\n");
    // A fixed answer keeps the probe from starting curl or wget and makes `download_tool`
    // predictable.
    hooks.probe_downloader = [] { return DL_WGET; };
  }

  StartupResult run(std::vector<std::string> args) {
    // Arguments follow the program name, as in a real argv.
    args.insert(args.begin(), "tarvex");
    return run_startup(args, app, s, sink, hooks);
  }
};

// What the command line can change, as one comparable text.
std::string snapshot(const AppState& app, const Settings& s) {
  // The "|" joins give one string, so any option that leaks into a setting, path or run value
  // makes it differ from the baseline.
  return format_pref_file(s) + "|" + app.map_path + "|" + app.rotor_log_path + "|" +
         std::to_string(rep_time_in_force(app, s)) + "|" + std::to_string(app.pixels_per_degree) + "|" +
         std::to_string(app.run_at_start) + "|" + std::to_string(app.max_azimspeed) + "|" +
         s.kepler_slots[0].path + "|" + std::to_string(s.hour_offset);
}

TEST_F(Startup, DefaultsPreferencesAndCanvas) {
  StartupResult r = run({});
  EXPECT_FALSE(r.exit_now);
  EXPECT_EQ(app.download_tool, DL_WGET);
  // Years count from 1900 here (118 is 2018 in these tests), so this only checks that the clock
  // was read.
  EXPECT_GT(app.now.year, 100);
  EXPECT_EQ(app.pref_path, box.path("tarvex.ini"));
  // Only the read message: the file gave no errors.
  EXPECT_EQ(sink.diags, "Read preferences '" + box.path("tarvex.ini") + "'...\n");
  EXPECT_EQ(rep_time_in_force(app, s), 1.5f);
  EXPECT_EQ(app.pixels_per_degree, 3.0f);
  // Map size 3 gives 3 × 360 by 3 × 180.
  EXPECT_EQ(r.canvas.width, 1080);
  EXPECT_EQ(r.canvas.height, 540);
}

TEST_F(Startup, CommandLineOptions) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const AppState&, const Settings&, CanvasSize)> check;
  };
  // Map sizes are clamped to 0.1..6, and the canvas is 360 and 180 times that; 10 and 1e300
  // (finite as a double, unlike "inf" below) clamp to 6, and 0 and -3 to 0.1, giving 36 by 18.
  const std::vector<Case> cases = {
      {{"-ppl", "10"}, [](const AppState& a, const Settings&, CanvasSize c) {
         EXPECT_EQ(a.pixels_per_degree, 6.0f); EXPECT_EQ(c.width, 2160); EXPECT_EQ(c.height, 1080); }},
      {{"-ppl", "0"}, [](const AppState&, const Settings&, CanvasSize c) {
         EXPECT_EQ(c.width, 36); EXPECT_EQ(c.height, 18); }},
      {{"-ppl", "-3"}, [](const AppState&, const Settings&, CanvasSize c) { EXPECT_EQ(c.width, 36); }},
      {{"-ppl", "1e300"}, [](const AppState&, const Settings&, CanvasSize c) { EXPECT_EQ(c.width, 2160); }},
      {{"-ppl", "1"}, [](const AppState&, const Settings&, CanvasSize c) {
         EXPECT_EQ(c.width, 360); EXPECT_EQ(c.height, 180); }},
      // Last without a value: the preference file's 3 stays.
      {{"-ppl"}, [](const AppState&, const Settings&, CanvasSize c) { EXPECT_EQ(c.width, 1080); }},
      {{"-rlon", "10.5", "-rlat", "-20"}, [](const AppState&, const Settings& got, CanvasSize) {
         EXPECT_EQ(got.observer.lon, rad(10.5)); EXPECT_EQ(got.observer.lat, rad(-20)); }},
      {{"-f", "my file.txt"}, [](const AppState&, const Settings& got, CanvasSize) {
         EXPECT_EQ(got.kepler_slots[0].name, "my file.txt"); EXPECT_EQ(got.kepler_slots[0].path, "my file.txt"); }},
      {{"-f", std::string(600, 'f')}, [](const AppState&, const Settings& got, CanvasSize) {
         // A 600-character path is cut to 511 characters.
         EXPECT_EQ(got.kepler_slots[0].path.size(), 511u); }},
      // An option is taken as the value of the option before it.
      {{"-f", "-rlon", "7"}, [](const AppState&, const Settings& got, CanvasSize) {
         // The scan still reads "-rlon" as an option after `-f` took it as a value, so 7 also
         // reaches the longitude.
         EXPECT_EQ(got.kepler_slots[0].name, "-rlon"); EXPECT_EQ(got.observer.lon, rad(7)); }},
      {{"-rep_time", "0.25", "-run_at_start", "-log", "rotor.log", "-m", "other.gif"},
       [](const AppState& a, const Settings& got, CanvasSize) {
         EXPECT_EQ(rep_time_in_force(a, got), 0.25f); EXPECT_TRUE(a.run_at_start);
         EXPECT_EQ(a.rotor_log_path, "rotor.log"); EXPECT_EQ(a.map_path, "other.gif"); }},
      {{"-offset", "-2.5", "-max_azimspeed", "3"}, [](const AppState& a, const Settings& got, CanvasSize) {
         EXPECT_EQ(got.hour_offset, -2.5f); EXPECT_EQ(a.max_azimspeed, 3.0f); }},
      {{"-prog_up", "up.sh %s", "-prog_down", "down", "-prog_track", "trk", "-prog_trackup", std::string(300, 'p')},
       [](const AppState&, const Settings& got, CanvasSize) {
         EXPECT_EQ(got.prog_up, "up.sh %s"); EXPECT_EQ(got.prog_down, "down"); EXPECT_EQ(got.prog_track, "trk");
         // 300 characters are cut to 199.
         EXPECT_EQ(got.prog_trackup, std::string(199, 'p')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // Fresh state per case, so one case's options cannot carry over to the next.
    AppState a;
    Settings st;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tarvex");
    StartupResult r = run_startup(args, a, st, sink, hooks);
    EXPECT_FALSE(r.exit_now);
    c.check(a, st, r.canvas);
  }
}

// A value that is no number, not finite or outside what the preference dialog allows
// for the same setting keeps the value in force, with a message; so does a value that
// used to read as 0 ("junk") or reach a conversion out of range.
TEST_F(Startup, BadNumbersOnTheCommandLineKeepTheValueInForce) {
  run({});
  // Taken from a run without options: each rejected value must leave everything as this.
  const std::string baseline = snapshot(app, s);
  // The 5 and 52 come from settings this preference file does not set; 1.5 and 3 come from the
  // file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-rep_time", "1e30"}, "-rep_time 1e30 is out of range (0.1..100); 1.5 kept"},
      {{"-rep_time", "0"}, "-rep_time 0 is out of range (0.1..100); 1.5 kept"},
      {{"-rlon", "nan"}, "-rlon nan is not a number; 5 kept"},
      {{"-rlat", "91"}, "-rlat 91 is out of range (-90..90); 52 kept"},
      {{"-ppl", "inf"}, "-ppl inf is not finite; 3 kept"},
      {{"-ppl", "junk"}, "-ppl junk is not a number; 3 kept"},
      {{"-ppl", "2,5"}, "-ppl 2,5 is not a number; 3 kept"},
      {{"-offset", "1e30"}, "-offset 1e30 is out of range (-23..23); 0 kept"},
      {{"-max_azimspeed", "-1"}, "-max_azimspeed -1 is out of range (0..360); 0 kept"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    AppState a;
    Settings st;
    RecordingSink out;
    std::vector<std::string> full = args;
    full.insert(full.begin(), "tarvex");
    run_startup(full, a, st, out, hooks);
    EXPECT_EQ(snapshot(a, st), baseline);
    // The message follows the "Read preferences" line; comparing to the end also proves it is the
    // last diagnostic.
    const auto at = out.diags.find("Err in command line: ");
    ASSERT_NE(at, std::string::npos) << out.diags;
    EXPECT_EQ(out.diags.substr(at), "Err in command line: " + message + "\n");
  }
}

TEST_F(Startup, ArgumentsWithoutEffect) {
  run({});
  const std::string baseline = snapshot(app, s);
  // Unknown words, "--ppl" with two dashes, "-H", and options left without a value all change
  // nothing.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-width", "800"}, {"foo", "bar", "--ppl", "4", "-H"},
        {"-rlon"}, {"-width"}}) {
    AppState a;
    Settings st;
    std::vector<std::string> full = args;
    full.insert(full.begin(), "tarvex");
    run_startup(full, a, st, sink, hooks);
    EXPECT_EQ(snapshot(a, st), baseline) << args[0];
  }
}

TEST_F(Startup, HelpPrintsTheUsageWithTheValuesInForceAndStops) {
  // Reading stops at "-h": the longitude and repetition time before it apply, while "-ppl 1" and
  // "-run_at_start" after it do not, so the usage shows 4 and the file's 3.
  StartupResult r = run({"-rlon", "7", "-rep_time", "4", "-h", "-ppl", "1", "-run_at_start"});
  EXPECT_TRUE(r.exit_now);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(s.observer.lon, rad(7));  // met before "-h"
  EXPECT_FALSE(app.run_at_start);    // after it
  EXPECT_EQ(sink.diags, "Read preferences '" + box.path("tarvex.ini") + "'...\n" +
                            usage_text("tarvex", 4.0f, 3.0f));
}

TEST(Usage, MatchesTheGoldenText) {
  // The checked-in usage text was made with repetition time 1 and map size 2.
  EXPECT_EQ(usage_text("tarvex", 1.0f, 2.0f),
            Sandbox::read(std::string(TARVEX_TEST_DATA) + "/station/usage.txt"));
}

#if TARVEX_GUI_PROGRAM
// The program itself: "-h" writes only the usage, with or without a display.
TEST(Usage, ProgramPrintsItOnStandardErrorAndExitsWithZero) {
  const std::string exe = std::string(TARVEX_BIN_DIR) + "/tarvex";
  ASSERT_EQ(::access(exe.c_str(), X_OK), 0) << exe << " is missing: the build makes it with the tests";
  Sandbox box;
  CwdGuard cwd(box.dir());
  EnvGuard home("HOME", box.dir());
  const std::string golden = Sandbox::read(std::string(TARVEX_TEST_DATA) + "/station/usage.txt");

  auto run_help = [&] {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output and error go to sandbox files, so the test can require an empty standard
    // output.
    posix_spawn_file_actions_addopen(&fa, 1, box.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, box.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {"tarvex", "-rlon", "5", "-h", nullptr};
    pid_t pid = 0;
    // `posix_spawn` takes a non-const argv, and `environ` passes the guarded environment.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Sandbox::read(box.path("out")), "");
    EXPECT_EQ(Sandbox::read(box.path("err")), golden);
  };
  // The display case runs only when one is set; the guard below unsets `DISPLAY` for the second
  // run.
  if (std::getenv("DISPLAY")) {
    SCOPED_TRACE("with a display");
    run_help();
  }
  EnvGuard no_display("DISPLAY", std::nullopt);
  SCOPED_TRACE("without a display");
  run_help();
}
#endif

TEST(MapSize, ClampAndCanvas) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in, clamped;
    int width, height;
  };
  // NaN and +inf go to the upper bound 6, and 0, negatives and -inf to 0.1; for example 2.5 gives
  // 900 by 450.
  for (Case c : {Case{2.0f, 2.0f, 720, 360}, Case{1.0f, 1.0f, 360, 180}, Case{6.0f, 6.0f, 2160, 1080},
                 Case{10.0f, 6.0f, 2160, 1080}, Case{inf, 6.0f, 2160, 1080}, Case{NAN, 6.0f, 2160, 1080},
                 Case{0.1f, 0.1f, 36, 18}, Case{0.0f, 0.1f, 36, 18}, Case{-5.0f, 0.1f, 36, 18},
                 Case{-inf, 0.1f, 36, 18}, Case{2.5f, 2.5f, 900, 450}}) {
    SCOPED_TRACE(c.in);
    const float p = clamp_map_size(c.in);
    EXPECT_EQ(p, c.clamped);
    EXPECT_EQ(canvas_size(p).width, c.width);
    EXPECT_EQ(canvas_size(p).height, c.height);
  }
}

TEST_F(Startup, MapPathIsSearchedAgainWhenItHasNoDirectory) {
  // A name without a directory is searched again and found in the sandbox.
  box.write("tarvex.ini", "Map_file .hidden.gif\n");  // taken as it stands by the loader
  box.write(".hidden.gif", "GIF");
  run({});
  EXPECT_EQ(app.map_path, box.path(".hidden.gif"));

  // A name with a directory part is kept as it stands, even though no such file exists.
  box.write("tarvex.ini", "Map_file ./nothere.gif\n");  // holds a directory: kept
  AppState a;
  Settings st;
  run_startup(std::vector<std::string>{"tarvex"}, a, st, sink, hooks);
  EXPECT_EQ(a.map_path, "./nothere.gif");
}

// The bundled preference file with the bundled elements: the satellites it names get
// their element sets at start-up.
TEST_F(Startup, BundledDataGivesSatellitesWithElements) {
  const std::string data = std::string(TARVEX_SOURCE_DIR) + "/data/";
  box.write("tarvex.ini", Sandbox::read(data + "tarvex.ini"));
  box.write("weather.txt", Sandbox::read(data + "weather.txt"));
  StartupHooks h = default_startup_hooks();
  // The real hooks, except that the probe reports no tool, so nothing is downloaded.
  h.probe_downloader = [] { return DL_NONE; };
  run_startup(std::vector<std::string>{"tarvex"}, app, s, sink, h);
  EXPECT_EQ(s.kepler_slots[0].path, box.path("weather.txt"));
  for (const char* name : {"NOAA 15", "NOAA 18", "NOAA 19", "METEOR-M 2", "METOP-B"}) {
    SCOPED_TRACE(name);
    const Satellite* sat = sat_find(app.sats, name);
    ASSERT_NE(sat, nullptr);
    EXPECT_TRUE(sat->kepler.valid);
    EXPECT_GE(sat->orbit.age_days, 0);
  }
  EXPECT_EQ(sat_find(app.sats, "NOAA 19")->sel, 1);
  // "FIXED" leads the satellite list.
  EXPECT_EQ(app.sats.front().name, "FIXED");
}

// "Deep_space" chooses the propagation model for the whole run as the preferences
// are read: n the near-earth model for every orbit, y (and no line, the default) the
// deep-space terms for long periods.
TEST_F(Startup, DeepSpaceSettingChoosesTheModel) {
  struct Case {
    const char* ini;
    bool deep;
  } cases[] = {{"Deep_space n\n", false}, {"Deep_space y\n", true}, {"Deep_space n\nMap_size 3\n", false},
               {"Map_size 3\n", true}};
  for (const Case& c : cases) {
    box.write("tarvex.ini", c.ini);
    AppState a;
    Settings st;
    run_startup(std::vector<std::string>{"tarvex"}, a, st, sink, hooks);
    EXPECT_EQ(st.deep_space, c.deep) << c.ini;
    // The setting also switches the model, which is global state.
    EXPECT_EQ(deep_space(), c.deep) << c.ini;
  }
  // Puts the global back to the default so later tests are unaffected.
  set_deep_space(true);
}

TEST(ProgInfo, ConnectionLine) {
  Settings s;
  build_pref_defaults(s);
  std::string plain = prog_info_text(s, nullptr);
  EXPECT_EQ(plain.rfind("tarvex release 2026.2c\n", 0), 0u);
  EXPECT_EQ(plain.back(), '\n');  // the connection line is empty

  s.ethernet = true;
  s.eth_ip = "rotor.local";
  // The resolver is passed in, so the test decides what the host resolves to.
  std::string found = prog_info_text(s, [](const std::string& h) { return h == "rotor.local" ? "10.1.2.3" : ""; });
  EXPECT_TRUE(found.ends_with("\ndevice=rotor.local  ip=10.1.2.3")) << found;
  std::string missing = prog_info_text(s, [](const std::string&) { return std::string(); });
  EXPECT_TRUE(missing.ends_with("\nip of rotor.local not found.")) << missing;
  std::string longer = prog_info_text(s, [](const std::string&) { return std::string(200, '9'); });
  // A 200-character address leaves a last line of 99 characters.
  EXPECT_EQ(longer.size() - longer.rfind('\n') - 1, 99u);
}

// The probe starts the tools themselves, without a shell; fake tools in PATH answer.
TEST(Downloader, ProbeFindsCurlThenWget) {
  Sandbox box;
  const std::string args_file = box.path("args");
  auto tool = [&](const std::string& name, int status) {
    // Each fake tool appends its arguments to one file and exits with the given status.
    std::string p = box.write("bin/" + name, "#!/bin/sh\necho \"$@\" >> '" + args_file + "'\nexit " +
                                                 std::to_string(status) + "\n");
    ::chmod(p.c_str(), 0755);
  };
  // `PATH` holds only the sandbox's bin, so no installed curl or wget is found.
  EnvGuard path("PATH", box.path("bin"));
  box.mkdir("bin");
  EXPECT_EQ(probe_downloader(), DL_NONE);
  tool("wget", 0);
  EXPECT_EQ(probe_downloader(), DL_WGET);
  // A curl that runs but exits non-zero does not count, and wget is asked next.
  tool("curl", 3);  // runs but fails
  EXPECT_EQ(probe_downloader(), DL_WGET);
  tool("curl", 0);
  EXPECT_EQ(probe_downloader(), DL_CURL);
  // The probes log, in order: wget alone ("-q --version"), failing curl ("--version") then wget,
  // and working curl alone, so wget is not run once curl succeeds.
  EXPECT_EQ(Sandbox::read(args_file), "-q --version\n--version\n-q --version\n--version\n");
}

// The toolkit's font size in use is the toolkit's: the setting keeps the file's 0, so a
// save writes back what was read.
TEST_F(Startup, FontSizeInUseIsNotTheSetting) {
  int asked = -1;
  // The hook records the size asked for and answers with the toolkit's size, 120, which must not
  // reach the setting.
  hooks.set_fontsize = [&asked](int size) {
    asked = size;
    return 120;
  };
  run({});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(s.font_size, 0);
  // A save would write back the 0 that was read.
  EXPECT_NE(format_pref_file(s).find("Font_size           : 0\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
