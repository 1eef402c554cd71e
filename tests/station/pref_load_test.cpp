#include "prefs/pref_load.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "elements/sat_select.h"
#include "orbit/angles.h"
#include "prefs/pref_table.h"
#include "rotor/link.h"
#include "station/startup.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sandbox;

float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }

std::vector<std::string> names(const SatList& l) {
  std::vector<std::string> out;
  for (const auto& s : l) out.push_back(s.name);
  return out;
}

// Three search directories inside a sandbox, and a loader run against them.
struct PrefLoad : ::testing::Test {
  Sandbox box;
  AppState app;
  Settings s;
  RecordingSink sink;
  int loader_calls = 0;

  void SetUp() override {
    app.dirs.current = box.mkdir("cur");
    app.dirs.home = box.mkdir("home");
    app.dirs.program = box.mkdir("prog");
    build_pref_defaults(s);
  }

  void load() {
    load_preferences(app, s, sink, [this](AppState& a, Settings&, UiSink&) {
      ++loader_calls;
      // The list is complete when the element files are read.
      EXPECT_NE(sat_find(a.sats, "FIXED"), nullptr);
    });
  }
};

TEST_F(PrefLoad, LoadsConvertsResolvesAndBuildsTheSatelliteList) {
  box.write("home/earth.gif", "GIF");
  box.write("prog/earth.gif", "GIF");  // the home directory is searched first
  box.write("prog/stations.txt", "");
  box.write("cur/places.xml", "");
  const std::string ini = box.write("home/tarvex.ini",
                                    "Observer_Lon 10\n"
                                    "Observer_Lat -33.5\n"
                                    "Elev_horizon 5\n"
                                    "Elev_detect 2\n"
                                    "Passflip_start_elev 80\n"
                                    "Passflip_if_maxelev 85\n"
                                    "Portnr 3\n"
                                    "Baudrate 9600\n"
                                    "Ethernet y\n"
                                    "Eth_IP 192.168.4.1\n"
                                    "Eth_PORT 4533\n"
                                    "Hour_Offset 1.5\n"
                                    "Map_file earth.gif\n"
                                    "Places_file places.xml\n"
                                    "Norad_file /abs/weather.txt\n"
                                    "Norad_file1 ./here.txt\n"
                                    "Norad_file2 missing.txt\n"
                                    "Satellite NOAA-19 1 1\n"
                                    "Satellite NOAA-19 0 0\n"  // a second time: ignored
                                    "Satellite ext 0 1\n"      // not a satellite
                                    "Satellite \"METEOR-M 2\"  0 1\n"
                                    "Satellite NO_FLAGS\n"     // no rest text: no satellite
                                    "Satellite HALF 1 x\n"     // one number: vis stays 0
                                    "Run_at_start y\n"
                                    "Output_pos y\n"
                                    "Rep_time 2.5\n");
  load();
  EXPECT_EQ(sink.diags, "Read preferences '" + ini + "'...\n");
  EXPECT_EQ(app.pref_path, ini);

  EXPECT_EQ(s.observer.lon, rad(10));
  EXPECT_EQ(s.observer.lat, rad(-33.5));
  EXPECT_EQ(s.elev_horizon, rad(5.01));
  EXPECT_EQ(s.elev_detect, rad(2.01));
  EXPECT_EQ(s.passflip_start_elev, rad(80.01));
  EXPECT_EQ(s.passflip_if_maxelev, rad(85.01));
  EXPECT_EQ(s.portnr, 2);

  const LinkParams link = link_params_from_settings(s);
  EXPECT_EQ(link.link_type, 2);
  EXPECT_EQ(link.serial_index, 2);
  EXPECT_EQ(link.serial_baud, 9600);
  EXPECT_EQ(link.tcp_host, "192.168.4.1");
  EXPECT_EQ(link.tcp_port, 4533);
  EXPECT_EQ(s.hour_offset, 1.5f);

  EXPECT_EQ(app.map_path, app.dirs.home + "/earth.gif");
  EXPECT_EQ(app.places_path, app.dirs.current + "/places.xml");
  EXPECT_EQ(s.kepler_slots[0].path, "/abs/weather.txt");
  EXPECT_EQ(s.kepler_slots[1].path, "./here.txt");
  EXPECT_EQ(s.kepler_slots[2].path, "");
  EXPECT_EQ(s.kepler_slots[3].path, app.dirs.program + "/stations.txt");

  EXPECT_EQ(names(app.sats), (std::vector<std::string>{"FIXED", "SUN", "MOON", "NOAA-19", "METEOR-M 2", "HALF"}));
  EXPECT_EQ(sat_find(app.sats, "HALF")->sel, 1);
  EXPECT_EQ(sat_find(app.sats, "HALF")->vis, 0);
  const Satellite* noaa = sat_find(app.sats, "NOAA-19");
  EXPECT_EQ(noaa->sel, 1);
  EXPECT_EQ(noaa->vis, 1);
  EXPECT_EQ(noaa->orbit.age_days, -1);
  const Satellite* meteor = sat_find(app.sats, "METEOR-M 2");
  EXPECT_EQ(meteor->sel, 0);
  EXPECT_EQ(meteor->vis, 1);
  EXPECT_EQ(sat_find(app.sats, "SUN")->kind, SAT_SUN);
  EXPECT_EQ(sat_find(app.sats, "SUN")->orbit.height, kSunHeight);
  EXPECT_EQ(sat_find(app.sats, "MOON")->kind, SAT_MOON);
  EXPECT_EQ(sat_find(app.sats, "MOON")->orbit.height, kMoonHeight);
  EXPECT_EQ(sat_find(app.sats, "FIXED")->kind, SAT_FIXED);

  EXPECT_TRUE(app.run_at_start);
  EXPECT_TRUE(app.output_on);
  EXPECT_EQ(rep_time_in_force(app, s), 2.5f);
  EXPECT_EQ(loader_calls, 1);
}

TEST_F(PrefLoad, NoFileKeepsTheDefaults) {
  load();
  EXPECT_EQ(sink.diags, "");
  EXPECT_EQ(app.pref_path, "");
  EXPECT_EQ(s.observer.lon, rad(5));
  EXPECT_EQ(s.observer.lat, rad(52));
  EXPECT_EQ(s.portnr, -1);  // an unset port
  EXPECT_EQ(link_params_from_settings(s).link_type, 0);
  EXPECT_EQ(link_params_from_settings(s).tcp_port, 23);
  EXPECT_EQ(app.map_path, "");  // earthmap.gif is nowhere
  EXPECT_EQ(names(app.sats), (std::vector<std::string>{"FIXED", "SUN", "MOON"}));
  EXPECT_EQ(rep_time_in_force(app, s), 1.0f);
  EXPECT_EQ(loader_calls, 1);
}

TEST_F(PrefLoad, CurrentDirectoryComesFirst) {
  box.write("cur/tarvex.ini", "Rep_time 3\n");
  box.write("home/tarvex.ini", "Rep_time 4\n");
  box.mkdir("prog/tarvex.ini");  // a directory is no preference file
  load();
  EXPECT_EQ(rep_time_in_force(app, s), 3.0f);
}

// The values of the issue: they reached the repetition time of the run and the local
// time of every list, where the conversions to whole numbers were undefined.
TEST_F(PrefLoad, WildNumbersAreRefusedBeforeTheRunSeesThem) {
  const std::string ini = box.write("cur/tarvex.ini",
                                    "Localtime_UTCOffset 1e30\n"
                                    "Rep_time 1e30\n"
                                    "Eth_PORT 9999999999999999999\n"
                                    "Portnr -2147483648\n");
  load();
  EXPECT_EQ(sink.diags,
            "Read preferences '" + ini + "'...\n"
            "Err in preferences: line 1: Localtime_UTCOffset 1e30 is out of range (-23..23); default 1.00 kept\n"
            "Err in preferences: line 2: Rep_time 1e30 is out of range (0.1..100); default 1.0 kept\n"
            "Err in preferences: line 3: Eth_PORT 9999999999999999999 is out of range (1..65535); default 23 kept\n"
            "Err in preferences: line 4: Portnr -2147483648 is out of range (0..28); default 0 kept\n");
  EXPECT_EQ(s.localtime_utcoffset, 1.0f);
  EXPECT_EQ(rep_time_in_force(app, s), 1.0f);
  EXPECT_EQ(link_params_from_settings(s).tcp_port, 23);
  EXPECT_EQ(s.portnr, -1);
}

// Angles at the ends of their ranges come back from radians a few float steps beyond
// them; the saved file must still load without a complaint.
TEST_F(PrefLoad, AnglesAtTheirBoundsSurviveSaveAndLoad) {
  box.write("cur/tarvex.ini", "Observer_Lon 180\nObserver_Lat -90\nElev_horizon 90\nPassflip_if_maxelev 90\n");
  load();
  const std::string out = box.path("cur/saved.ini");
  ASSERT_EQ(save_preferences(s, app.sats, false, out, sink), 0);
  RecordingSink again;
  Settings s2;
  build_pref_defaults(s2);
  ASSERT_EQ(read_pref_file(out, s2, again), 0);
  EXPECT_EQ(again.diags, "");
  EXPECT_NEAR(s2.observer.lon, 180, 1e-4);
  EXPECT_NEAR(s2.observer.lat, -90, 1e-4);
}

TEST_F(PrefLoad, SunAndMoonNamedInTheFileGetTheirKinds) {
  box.write("cur/tarvex.ini", "Satellite NOAA-15 0 1\nSatellite SUN 0 1\n");
  load();
  EXPECT_EQ(names(app.sats), (std::vector<std::string>{"FIXED", "MOON", "NOAA-15", "SUN"}));
  EXPECT_EQ(sat_find(app.sats, "SUN")->kind, SAT_SUN);
  EXPECT_EQ(sat_find(app.sats, "SUN")->vis, 1);
  EXPECT_EQ(sat_find(app.sats, "SUN")->orbit.height, kSunHeight);
}

TEST_F(PrefLoad, SavedAnglesAreWholeDegreesAndLoadBackWithTheMargin) {
  box.write("cur/tarvex.ini", "Elev_horizon 5\nObserver_Lon 4.9\nPortnr 2\n"
                              "Satellite NOAA-18 1 1\nSatellite NOAA-19 0 1\n");
  load();
  const float horizon = s.elev_horizon, lon = s.observer.lon;
  sat_find(app.sats, "NOAA-19")->sel = 1;

  const std::string out = box.path("cur/saved.ini");
  ASSERT_EQ(save_preferences(s, app.sats, true, out, sink), 0);
  // The values in use are not touched by the save.
  EXPECT_EQ(s.elev_horizon, horizon);
  EXPECT_EQ(s.observer.lon, lon);
  EXPECT_EQ(s.portnr, 1);
  const std::string text = Sandbox::read(out);
  EXPECT_NE(text.find("Elev_horizon        : 5\n"), std::string::npos);
  EXPECT_NE(text.find("Observer_Lon        : 4.900000\n"), std::string::npos);
  EXPECT_NE(text.find("Portnr              : 2\n"), std::string::npos);
  // What was read and what was changed; not the entries the list made itself that
  // nobody chose.
  EXPECT_NE(text.find("Satellite           : NOAA-18  1 1\n"
                      "Satellite           : NOAA-19  1 1\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("FIXED"), std::string::npos) << text;
  EXPECT_EQ(text.find("SUN"), std::string::npos) << text;

  // Loading the saved file again gives the same internal values.
  std::filesystem::rename(out, box.path("cur/tarvex.ini"));
  AppState app2;
  app2.dirs = app.dirs;
  Settings s2;
  build_pref_defaults(s2);
  load_preferences(app2, s2, sink, nullptr);
  EXPECT_EQ(s2.elev_horizon, rad(5.01));
  EXPECT_EQ(s2.portnr, 1);
  EXPECT_EQ(names(app2.sats), (std::vector<std::string>{"FIXED", "SUN", "MOON", "NOAA-18", "NOAA-19"}));
  EXPECT_EQ(sat_find(app2.sats, "NOAA-19")->sel, 1);
}

// An installed program (program directory <prefix>/bin) without preferences of the
// user's own starts from the installed default and finds the installed map and
// elements; the user's files still come first, and saving writes the current
// directory, never the installed file.
TEST_F(PrefLoad, InstalledDefaultsComeLastAndSavingWritesTheCurrentDirectory) {
  app.dirs.program = box.mkdir("usr/bin");
  const std::string installed = box.write("usr/share/tarvex/tarvex.ini",
                                          "Observer_Lat 40\nMap_file earthmap.gif\nSatellite SUN 0 1\n");
  box.write("usr/share/tarvex/earthmap.gif", "GIF");
  box.write("usr/share/tarvex/weather.txt", "");
  box.write("home/weather.txt", "");
  EXPECT_EQ(app.dirs.in_order(), (std::vector<std::string>{app.dirs.current, app.dirs.home, app.dirs.program,
                                                            box.path("usr/share/tarvex")}));
  load();
  EXPECT_EQ(app.pref_path, installed);
  EXPECT_EQ(s.observer.lat, rad(40));
  EXPECT_EQ(app.map_path, box.path("usr/share/tarvex/earthmap.gif"));
  EXPECT_EQ(s.kepler_slots[0].path, box.path("home/weather.txt"));  // the user's copy wins

  test::CwdGuard cwd(app.dirs.current);
  s.observer_name = "Roof";
  ASSERT_EQ(save_preferences(s, app.sats, false, sink), 0);
  EXPECT_NE(Sandbox::read(box.path("cur/tarvex.ini")).find("Observer_Name       : Roof\n"), std::string::npos);
  EXPECT_EQ(Sandbox::read(installed), "Observer_Lat 40\nMap_file earthmap.gif\nSatellite SUN 0 1\n");

  // From then on the user's file is the one read.
  AppState again;
  again.dirs = app.dirs;
  Settings s2;
  build_pref_defaults(s2);
  load_preferences(again, s2, sink, nullptr);
  EXPECT_EQ(again.pref_path, box.path("cur/tarvex.ini"));
  EXPECT_EQ(s2.observer_name, "Roof");
}

TEST_F(PrefLoad, SaveWithoutTheListKeepsTheEntriesRead) {
  box.write("cur/tarvex.ini", "Satellite \"NOAA 19\" 1 1\nSatellite ext 0 0\n");
  load();
  const std::string out = box.path("cur/saved.ini");
  ASSERT_EQ(save_preferences(s, app.sats, false, out, sink), 0);
  const std::string text = Sandbox::read(out);
  EXPECT_NE(text.find("Satellite           : \"NOAA 19\"  1 1\nSatellite           : ext  0 0\n"),
            std::string::npos);
}

// Writing fails half-way (the file-size limit stops it even for root): the old file
// must stay as it was, and no stray file may be left beside it.
TEST_F(PrefLoad, FailedSaveLeavesTheOldFileUntouched) {
  const std::string path = box.write("cur/tarvex.ini", "Rep_time 3\n");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = save_preferences(s, app.sats, false, path, sink);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(rc, 1);
  EXPECT_EQ(Sandbox::read(path), "Rep_time 3\n");
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0].first, "Error");
  EXPECT_EQ(sink.boxes[0].second, "Can't open pref-file " + path + " for write.");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(app.dirs.current)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(PrefLoad, SaveIntoAMissingDirectoryOrOverADirectoryFails) {
  for (const std::string& path : {box.path("nodir/tarvex.ini"), box.mkdir("cur/tarvex.ini")}) {
    RecordingSink rec;
    EXPECT_EQ(save_preferences(s, app.sats, false, path, rec), 1) << path;
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].second, "Can't open pref-file " + path + " for write.");
  }
  EXPECT_TRUE(std::filesystem::is_directory(box.path("cur/tarvex.ini")));
}

// The attack of a hostile element file: names that decode to a line break and a
// setting. Read, selected ("Select satellite", "Accept") and saved, they stay satellite
// names and switch nothing on.
TEST_F(PrefLoad, NamesFromAnElementFileCannotBecomeSettings) {
  const char* const names[] = {"x&#10;Ext_progs y #", "x&#10;Output_pos y #", "x&#10;Prog_track id&gt;P #"};
  std::string xml = "<?xml version=\"1.0\"?>\n<ndm>\n";
  for (const char* n : names)
    xml += std::string("<omm><body><segment><metadata><OBJECT_NAME>") + n +
           "</OBJECT_NAME></metadata><data><meanElements><EPOCH>2024-01-01T12:00:00</EPOCH>"
           "<MEAN_MOTION>15.5</MEAN_MOTION><ECCENTRICITY>.0004</ECCENTRICITY><INCLINATION>51.6</INCLINATION>"
           "<RA_OF_ASC_NODE>200</RA_OF_ASC_NODE><ARG_OF_PERICENTER>90</ARG_OF_PERICENTER>"
           "<MEAN_ANOMALY>269</MEAN_ANOMALY></meanElements><tleParameters><BSTAR>.0001</BSTAR>"
           "<MEAN_MOTION_DOT>0</MEAN_MOTION_DOT><MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT></tleParameters>"
           "</data></segment></body></omm>\n";
  xml += "</ndm>\n";
  const std::string path = box.write("cur/hostile.xml", xml);
  KeplerFileList files;
  ASSERT_NE(read_keplerfile(files, path, 1704110400, sink), nullptr);
  std::vector<std::string> chosen;
  for (const Satellite& sat : files.front().sats) chosen.push_back(sat.name);
  ASSERT_EQ(chosen.size(), 3u);
  SatList picked = accepted_sats(files, chosen, 1704110400);
  app.sats.splice(app.sats.end(), picked);

  const std::string out = box.path("cur/tarvex.ini");
  ASSERT_EQ(save_preferences(s, app.sats, true, out, sink), 0);
  Settings back;
  build_pref_defaults(back);
  RecordingSink reread;
  ASSERT_EQ(read_pref_file(out, back, reread), 0);
  EXPECT_FALSE(back.ext_progs);
  EXPECT_FALSE(back.output_pos);
  EXPECT_EQ(back.prog_track, "");
  // The names come back as names, up to their '#', which starts a comment in the file.
  std::vector<std::string> saved;
  for (const PrefEntry& e : back.satellite_entries) saved.push_back(e.value);
  EXPECT_EQ(saved, (std::vector<std::string>{"x?Ext_progs y ", "x?Output_pos y ", "x?Prog_track id>P "}))
      << Sandbox::read(out);
}

// Loading converts every field whose row says so, and saving converts back, keeping
// the thresholds' margin so that a saved file reads back to the same values.
TEST_F(PrefLoad, UnitsGoToTheProgramAndBackToTheFile) {
  s.observer.lon = -21.5f;
  s.observer.lat = 64.0f;
  s.elev_detect = 5;
  s.elev_horizon = -2;
  s.passflip_if_maxelev = 88;
  s.passflip_start_elev = 70;
  s.portnr = 3;
  s.rep_time = 2.5f;
  const Settings file = s;

  to_internal_units(s);
  EXPECT_FLOAT_EQ(s.observer.lon, static_cast<float>(deg_to_rad(-21.5)));
  EXPECT_FLOAT_EQ(s.observer.lat, static_cast<float>(deg_to_rad(64.0)));
  EXPECT_FLOAT_EQ(s.elev_detect, static_cast<float>(deg_to_rad(5.01)));
  EXPECT_FLOAT_EQ(s.elev_horizon, static_cast<float>(deg_to_rad(-1.99)));
  EXPECT_FLOAT_EQ(s.passflip_if_maxelev, static_cast<float>(deg_to_rad(88.01)));
  EXPECT_FLOAT_EQ(s.passflip_start_elev, static_cast<float>(deg_to_rad(70.01)));
  EXPECT_EQ(s.portnr, 2);
  EXPECT_EQ(s.rep_time, 2.5f) << "a key without a unit is left alone";

  to_file_units(s);
  EXPECT_NEAR(s.observer.lon, file.observer.lon, 1e-4);
  EXPECT_NEAR(s.observer.lat, file.observer.lat, 1e-4);
  EXPECT_NEAR(s.elev_detect, file.elev_detect + kPrefElevMargin, 1e-4);
  EXPECT_NEAR(s.elev_horizon, file.elev_horizon + kPrefElevMargin, 1e-4);
  EXPECT_NEAR(s.passflip_if_maxelev, file.passflip_if_maxelev + kPrefElevMargin, 1e-4);
  EXPECT_NEAR(s.passflip_start_elev, file.passflip_start_elev + kPrefElevMargin, 1e-4);
  EXPECT_EQ(s.portnr, 3);
  EXPECT_EQ(format_pref_file(s), format_pref_file(file));
}

// "Hour_Offset" is held to whole quarter hours at load, as the dialog holds it, with a
// word of it; a value on the grid loads as it stands.
TEST_F(PrefLoad, HourOffsetIsCutToQuarterHours) {
  struct Row {
    const char* text;
    float hours;
    bool said;
  };
  for (const Row& r : {Row{"1.3", 1.25f, true}, Row{"-0.8", -0.75f, true}, Row{"2.75", 2.75f, false}}) {
    box.write("cur/tarvex.ini", std::string("Hour_Offset ") + r.text + "\n");
    sink.diags.clear();
    load();
    EXPECT_EQ(s.hour_offset, r.hours) << r.text;
    EXPECT_EQ(sink.diags.find("no whole quarter hour") != std::string::npos, r.said) << r.text << ": " << sink.diags;
  }
}

}  // namespace
}  // namespace tarvex
