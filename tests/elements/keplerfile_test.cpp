/*
 * Exercises the element-file reader from one set up to the whole start-up. It covers building a
 * satellite record (weather-satellite radio data, geostationary marking), wildcard name patterns,
 * reading two-line and OMM XML files with capped diagnostics, and filling the main list from the
 * preference slots. Helpers build checksummed two-line text and minimal OMM documents in memory,
 * so each case varies one field. For a name found in several files, the set read later overwrites
 * the earlier one, and a slot whose file name repeats an earlier slot is read only once.
 */
#include "elements/keplerfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "station/startup.h"
#include "elements/mem_file.h"
#include "orbit/elements_init.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using testing::mem_file;
using test::Sandbox;

constexpr std::int64_t kNow = 1704110400;  // 2024-01-01 12:00 UTC

// A line with its checksum digit (column 69) put right.
std::string checksummed(std::string line) {
  // Digits add their value, '-' adds 1 and every other character adds 0 over the first 68 columns;
  // for "1 2-" the sum is 1 + 2 + 1 = 4, so '4' goes into index 68.
  int sum = 0;
  for (std::size_t i = 0; i < 68 && i < line.size(); ++i)
    sum += line[i] == '-' ? 1 : std::isdigit(static_cast<unsigned char>(line[i])) ? line[i] - '0' : 0;
  // Padding with spaces lets a short line take the digit, and a longer line is cut to 69
  // characters.
  line.resize(69, ' ');
  line[68] = static_cast<char>('0' + sum % 10);
  return line;
}

// A two-line set; `mm` is the mean motion (rev/day) in columns 53-63.
std::string tle(const std::string& name, const char* mm = "14.12345678", const char* day = "24001.50000000") {
  // Every `day` passed in is 14 characters and every `mm` 11, so the fields after them stay in
  // their columns and the garbled values below land exactly in the epoch and mean-motion fields.
  return name + "\n" + checksummed(std::string("1 25338U 98030A   ") + day + "  .00000123  00000-0  12345-4 0  999") +
         "\n" + checksummed(std::string("2 25338  98.5000 123.4567 0001234  45.6789 314.5678 ") + mm + "34567") + "\n";
}

std::string omm(const std::string& name, const char* mm = "14.5") {
  // Only the object name and mean motion vary; the epoch is 2024-01-01T00:00:00 and the drag terms
  // are zero.
  return std::string("<omm><body><segment><metadata><OBJECT_NAME>") + name +
         "</OBJECT_NAME></metadata><data><meanElements><EPOCH>2024-01-01T00:00:00</EPOCH><MEAN_MOTION>" + mm +
         "</MEAN_MOTION><ECCENTRICITY>0.001</ECCENTRICITY><INCLINATION>98</INCLINATION>"
         "<RA_OF_ASC_NODE>10</RA_OF_ASC_NODE><ARG_OF_PERICENTER>20</ARG_OF_PERICENTER>"
         "<MEAN_ANOMALY>30</MEAN_ANOMALY></meanElements><tleParameters><BSTAR>0</BSTAR>"
         "<MEAN_MOTION_DOT>0</MEAN_MOTION_DOT><MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT></tleParameters>"
         "</data></segment></body></omm>\n";
}

std::vector<std::string> names(const SatList& l) {
  std::vector<std::string> out;
  for (const auto& s : l) out.push_back(s.name);
  return out;
}

// Year 124 is how the loader stores 2024, as 118 stands for 2018 further down; day 1 puts the
// epoch 12 hours before kNow, and every other element keeps its default.
KeplerSet set_with_motion(float mm) {
  KeplerSet k;
  k.epoch_year = 124;
  k.epoch_day = 1;
  k.mean_motion = mm;
  return k;
}

TEST(MakeSat, WeatherSatelliteTable) {
  struct Row {
    const char* name;
    float high, low;
    char mark;
    float line_param;
    int pixels;
  } rows[] = {
      {"NOAA 15", 1702.5f, 137.62f, 'P', 0.9669123888015747f, 2048},
      {"NOAA 16", 0, 0, 'P', 0.9669123888015747f, 2048},
      {"NOAA 18", 1707.0f, 137.9125f, 'P', 0.9669123888015747f, 2048},
      {"NOAA 19 [15]", 1698.0f, 137.1f, 'P', 0.9669123888015747f, 2048},  // the later row wins
      {"NOAA 20", 7812.0f, 0, 'Q', 0.9669123888015747f, 2048},
      {"METEOR-M 2", 1700.0f, 137.9f, 'P', 0.9669123888015747f, 1540},
      {"METOP-B", 1701.3f, 0, 'Q', 0.9669123888015747f, 2048},
      {"METOP-D", 0, 0, 0, 0.9669123888015747f, 2048},
      {"FENGYUN 3C", 1701.3f, 0, 'Q', 0.9669123888015747f, 2048},
      {"FENGYUN 3A", 1704.5f, 0, 'Q', 0.9669123888015747f, 2048},
      {"YUN 3A", 0, 0, 0, 0, 0},  // frequencies only with a scan-line name
      {"SEASTAR??", 0, 0, 0, 1.0175269842147827f, 2048},
      {"noaa 19", 0, 0, 0, 0, 0},  // case matters
      {"ISS", 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SatList l;
    // A fresh list for each row keeps the returned reference from pointing at an earlier row's
    // record.
    const Satellite& s = make_sat(l, set_with_motion(14.1f), r.name, kNow);
    EXPECT_EQ(s.freq_high, r.high) << r.name;
    EXPECT_EQ(s.freq_low, r.low) << r.name;
    EXPECT_EQ(s.freq_mark, r.mark) << r.name;
    EXPECT_EQ(s.orbit.line_param, r.line_param) << r.name;
    EXPECT_EQ(s.orbit.line_pixels, r.pixels) << r.name;
  }
}

// A 45-character name is cut to 39, and 1.0027 revolutions a day gives about 35786 km and the
// geostationary kind; the epoch half a day before kNow gives age 0.
TEST(MakeSat, FillsRecordAndMarksGeostationary) {
  SatList l;
  const Satellite& s = make_sat(l, set_with_motion(1.0027f), std::string(45, 'G'), kNow);
  EXPECT_EQ(s.name.size(), 39u);
  EXPECT_NEAR(s.orbit.height / 1000, 35786, 20);
  EXPECT_EQ(s.kind, SAT_GEO);
  EXPECT_EQ(s.kepler_orig.mean_motion, 1.0027f);
  EXPECT_EQ(s.orbit.age_days, 0);
  EXPECT_EQ(make_sat(l, set_with_motion(14.1f), "LEO", kNow).kind, SAT_NORMAL);

  // Find the mean motion whose height is 33000 km to the float: that one is not
  // geostationary, the next lower motion (a higher orbit) is.
  const double period = 6.28318524 * 806.8227510567486 * std::pow(33000e3 / 6378135 + 1, 1.5);
  const float estimate = static_cast<float>(86400 / period);
  float mm = 0;
  bool found = false;
  Satellite probe;
  // The first pass steps down and the second up, each at most 4000 floats; once found is set,
  // neither inner loop takes another step.
  for (float toward : {0.0f, 2.0f}) {
    float cand = estimate;
    for (int i = 0; i < 4000 && !found; ++i, cand = std::nextafter(cand, toward)) {
      probe.kepler = set_with_motion(cand);
      init_elements(probe, kNow);
      found = probe.orbit.height / 1000.0f == 33000.0f;
      if (found) mm = cand;
    }
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(make_sat(l, set_with_motion(mm), "AT 33000", kNow).kind, SAT_NORMAL);
  float lower = mm;
  // Eight float steps lower means fewer revolutions, so the orbit lies above 33000 km; together
  // with the previous check this shows that exactly 33000 km is not geostationary and anything
  // higher is.
  for (int i = 0; i < 8; ++i) lower = std::nextafter(lower, 0.0f);
  EXPECT_EQ(make_sat(l, set_with_motion(lower), "ABOVE 33000", kNow).kind, SAT_GEO);
}

TEST(MakeSat, GarbledEpochsStayDefined) {
  // Files hold whatever an editor or a broken download left; the sanitizer build
  // watches the conversions.
  const std::string text = tle("NAN EPOCH", "14.12345678", "24nan        ") +
                           tle("HUGE EPOCH", "14.12345678", "241e30       ") +
                           tle("NEGATIVE", "-1.00000000", "24-999999999");
  // The three epochs are NaN, out of range and hugely negative; all three sets must still be
  // listed, in file order.
  auto f = mem_file(text);
  SatList l;
  read_sets(f.get(), "*", l, SetFormat::Tle, kNow);
  ASSERT_EQ(names(l), (std::vector<std::string>{"NAN EPOCH", "HUGE EPOCH", "NEGATIVE"}));
  EXPECT_EQ(l.back().orbit.height, 0);  // no mean motion: no orbit summary
}

// '*' matches any run of characters including none and '?' exactly one, case counts, and an empty
// pattern matches only an empty name. Pattern characters inside a name are ordinary characters.
TEST(ReadSets, Patterns) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*", "", true},          {"*", "NOAA 19", true},     {"NOAA*", "NOAA 19", true},
      {"NOAA*", "NOA", false},  {"*19", "NOAA 19", true},   {"N?AA 1?", "NOAA 19", true},
      {"N?AA", "NAA", false},   {"*A*A*", "NOAA", true},    {"*A*A*", "NOA", false},
      {"", "", true},           {"", "X", false},           {"noaa*", "NOAA 19", false},
      {"**1*9", "NOAA 19", true}, {"*?", "", false},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      // Names that hold the pattern characters themselves (found by fuzzing: the loader's
      // "*" dropped the set "*NOAA 19").
      {"*", "*NOAA 19", true},  {"*19", "*19", true},       {"N*", "N*X", true},
      {"?", "*", true},         {"*?", "*", true},
  };
  for (const Row& r : rows) EXPECT_EQ(name_matches(r.name, r.pattern), r.match) << r.pattern << " / " << r.name;

  // Each pattern of the ';' list is applied in turn and duplicates are kept: NOAA* yields NOAA 15
  // and NOAA 19, then *19 adds NOAA 19 again, and ISS matches neither.
  const std::string text = tle("NOAA 15") + tle("NOAA 19") + tle("ISS");
  auto f = mem_file(text);
  SatList l;
  read_sets(f.get(), "NOAA*;*19", l, SetFormat::Tle, kNow);
  EXPECT_EQ(names(l), (std::vector<std::string>{"NOAA 15", "NOAA 19", "NOAA 19"}));
  // Only the first 90 characters of a pattern list count; the file is read again from
  // its start.
  SatList l2;
  // 88 'x' characters plus ";*" make exactly 90, so ";ISS" is cut off and all three sets come from
  // "*" alone; this needs the same memory file read from its start again.
  read_sets(f.get(), std::string(88, 'x') + ";*;ISS", l2, SetFormat::Tle, kNow);
  EXPECT_EQ(names(l2), (std::vector<std::string>{"NOAA 15", "NOAA 19", "ISS"}));
}

// A "# header" line is skipped, and a trailing " (x)" is dropped from the name; the OMM set for
// NOAA 19 gets the same frequency as a two-line one.
TEST(ReadKeplerfile, FilesOfBothFormats) {
  Sandbox dir;
  const std::string txt = dir.write("weather.txt", "# header\n" + tle("NOAA 19 (x)") + tle("METEOR-M 2"));
  const std::string xml = dir.write("sats.xml", "<?xml version=\"1.0\"?><ndm>" + omm("NOAA 19") + "</ndm>");
  const std::string empty = dir.write("empty.txt", "");
  KeplerFileList files;

  test::RecordingSink sink;
  const KeplerFile* a = read_keplerfile(files, txt, kNow, sink);
  const KeplerFile* b = read_keplerfile(files, xml, kNow, sink);
  const KeplerFile* c = read_keplerfile(files, empty, kNow, sink);
  // A missing path and a folder both return null without a "Reading" line or a list node; the
  // empty file also returns null but keeps its node.
  EXPECT_EQ(read_keplerfile(files, dir.dir() + "/missing.txt", kNow, sink), nullptr);
  EXPECT_EQ(read_keplerfile(files, dir.dir(), kNow, sink), nullptr);  // a folder is no file
  EXPECT_EQ(sink.diags, "Reading " + txt + "...\nReading " + xml + "...\nReading " + empty + "...\n");

  ASSERT_TRUE(a && b);
  EXPECT_EQ(c, nullptr);
  ASSERT_EQ(files.size(), 3u);  // the empty file keeps its node
  EXPECT_EQ(names(a->sats), (std::vector<std::string>{"NOAA 19", "METEOR-M 2"}));
  EXPECT_EQ(a->path, txt);
  EXPECT_EQ(names(b->sats), (std::vector<std::string>{"NOAA 19"}));
  EXPECT_FLOAT_EQ(b->sats.front().kepler.mean_motion, 14.5f);
  EXPECT_EQ(b->sats.front().freq_high, 1698.0f);
  EXPECT_TRUE(files.back().sats.empty());
}

// A file that is damaged throughout says the first few things and then how many more.
TEST(ReadKeplerfile, MessagesAboutOneFileAreCapped) {
  Sandbox dir;
  std::string text;
  for (int i = 0; i < 25; ++i) {
    std::string set = tle("SAT " + std::to_string(i));
    set[set.size() - 2] = set[set.size() - 2] == '0' ? '1' : '0';  // line 2's checksum digit
    text += set;
  }
  const std::string path = dir.write("bad.txt", text);
  KeplerFileList files;
  test::RecordingSink sink;
  const KeplerFile* f = read_keplerfile(files, path, kNow, sink);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->sats.size(), 25u);  // every set is still used
  std::size_t warnings = 0;
  // Starting the next search one past each hit counts every warning line once.
  for (std::size_t at = 0; (at = sink.diags.find("warning: element set SAT ", at)) != std::string::npos; ++at)
    ++warnings;
  // Ten warnings are shown and the other 15 are summed up in one line naming the file.
  EXPECT_EQ(warnings, 10u);
  EXPECT_NE(sink.diags.find("(15 more messages about " + path + " not shown)\n"), std::string::npos) << sink.diags;
}

struct Fixture {
  Sandbox dir;
  KeplerFileList files;
  SatList sats;
  Settings settings;
  test::RecordingSink sink;

  // An empty text leaves a file written for an earlier slot of the same name alone.
  void slot(int i, bool use, const std::string& name, const std::string& text) {
    // The file goes into the sandbox, and the slot stores its use flag, its name and its full
    // path.
    settings.kepler_slots[i] = {use, name, text.empty() ? dir.path(name) : dir.write(name, text)};
  }
  Satellite& main_sat(const char* name) {
    Satellite& s = sat_append(sats);
    s.set_name(name);
    // Age -1 is the starting state a main-list entry has before any file supplies elements.
    s.orbit.age_days = -1;
    return s;
  }
};

TEST(LoadElementFiles, StartUpFillsTheSatelliteListByName) {
  Fixture fx;
  fx.slot(0, true, "weather.txt", tle("NOAA 19", "14.12345678") + tle("ISS"));
  fx.slot(1, true, "weather.txt", "");  // same name as slot 0: read once
  fx.slot(2, false, "geo.txt", tle("NOAA 19"));     // not used
  fx.slot(3, true, "later.txt", tle("NOAA 19", "14.22222222", "24002.50000000"));
  Satellite& noaa = fx.main_sat("NOAA 19");
  noaa.sel = 1;
  noaa.vis = 1;
  Satellite& absent = fx.main_sat("NOT IN ANY FILE");
  fx.sats.splice(fx.sats.begin(), add_sun_moon(fx.sats));

  // Slot 1 repeats slot 0's name and slot 2 is off, so only weather.txt and later.txt are read.
  load_element_files(fx.files, fx.sats, fx.settings, kNow, fx.sink);

  ASSERT_EQ(fx.files.size(), 2u);
  // The later file wins; the file lists keep both, unmarked.
  EXPECT_FLOAT_EQ(noaa.kepler.mean_motion, 14.2222222f);
  EXPECT_FLOAT_EQ(noaa.kepler_orig.mean_motion, 14.2222222f);
  EXPECT_EQ(noaa.orbit.age_days, -1);  // epoch 2024-01-02 12:00 is a day after kNow
  EXPECT_EQ(noaa.freq_high, 1698.0f);
  EXPECT_EQ(noaa.sel, 1);
  EXPECT_EQ(noaa.vis, 1);
  EXPECT_EQ(names(fx.files.front().sats), (std::vector<std::string>{"NOAA 19", "ISS"}));
  EXPECT_EQ(names(fx.files.back().sats), (std::vector<std::string>{"NOAA 19"}));
  // A name found in no file keeps age -1 and invalid elements; the sun and moon spliced in front
  // keep their kind.
  EXPECT_EQ(absent.orbit.age_days, -1);
  EXPECT_FALSE(absent.kepler.valid);
  EXPECT_EQ(fx.sats.front().kind, SAT_SUN);

  // A reload starts from scratch.
  fx.settings.kepler_slots[3].use = false;
  // With slot 3 off the list is rebuilt, not appended to, so only weather.txt remains.
  load_enabled_files(fx.files, fx.settings, kNow, fx.sink);
  EXPECT_EQ(fx.files.size(), 1u);
}

TEST(LoadElementFiles, BundledWeatherFile) {
  KeplerFileList files;
  SatList sats;
  Settings settings;
  settings.kepler_slots[0] = {true, "weather.txt", TARVEX_SOURCE_DIR "/data/weather.txt"};
  Satellite& s = sat_append(sats);
  s.set_name("NOAA 19");
  load_element_files(files, sats, settings, kNow, null_sink());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GT(files.front().sats.size(), 10u);
  EXPECT_TRUE(s.kepler.valid);
  EXPECT_EQ(s.kepler.epoch_year, 118);
  // The bundled file holds elements from January 2018, more than 2100 days before kNow.
  EXPECT_GT(s.orbit.age_days, 2100);  // January 2018 elements
  EXPECT_EQ(s.freq_high, 1698.0f);
}

TEST(ReadSelectedFiles, MarksDuplicatesAndRefreshesElementsOnly) {
  Fixture fx;
  fx.slot(0, false, "weather.txt", tle("NOAA 19") + tle("NOAA 18"));
  fx.slot(1, true, "dir.d/noaa.xml", omm("NOAA 19", "14.9") + omm("NOAA 18", "14.8") + omm("NOAA 19", "14.7"));
  fx.slot(2, true, "noext", tle("NOAA 19", "14.66666666"));
  fx.slot(3, false, "weather.txt", "");
  Satellite& noaa = fx.main_sat("NOAA 19");
  const OrbitInfo orbit_before = noaa.orbit;
  std::vector<std::string> asked;
  auto resolve = [&](const std::string& name) {
    asked.push_back(name);
    return fx.dir.path(name);
  };

  // All four slots are selected here, so slot 0 is read although its use flag is off.
  read_selected_files(fx.files, fx.settings, {true, true, true, true}, resolve, kNow, fx.sink);
  // Slot 3 repeats slot 0's name and is read once, whatever the use flags say.
  EXPECT_EQ(asked, (std::vector<std::string>{"weather.txt", "dir.d/noaa.xml", "noext"}));
  ASSERT_EQ(fx.files.size(), 3u);
  auto f = fx.files.begin();
  EXPECT_EQ(names(f->sats), (std::vector<std::string>{"NOAA 19", "NOAA 18"}));
  // The mark comes from the file's own name, not from a '.' in a folder name.
  EXPECT_EQ(names((++f)->sats), (std::vector<std::string>{"NOAA 19x", "NOAA 18x", "NOAA 19x"}));
  EXPECT_EQ(names((++f)->sats), (std::vector<std::string>{"NOAA 19"}));  // no '.', no mark

  // NOAA 19 takes the set from noext, the last file that holds that exact name, since the marked
  // names from the XML file no longer match; the orbit summary is left as it was.
  refresh_elements_only(fx.files, fx.sats);
  EXPECT_FLOAT_EQ(noaa.kepler.mean_motion, 14.6666666f);  // the last file wins
  EXPECT_FLOAT_EQ(noaa.kepler_orig.mean_motion, 14.6666666f);
  EXPECT_EQ(noaa.orbit.age_days, orbit_before.age_days);
  EXPECT_EQ(noaa.orbit.period, orbit_before.period);
}

TEST(LoadElementFiles, StartUpReadsTheFilesNamedInThePreferences) {
  Sandbox box;
  test::CwdGuard cwd{box.dir()};
  test::EnvGuard home{"HOME", box.dir()};
  box.write("tarvex.ini",
            "Norad_file: weather.txt\nuse_Norad_file: y\nNorad_file2: sats.xml\nuse_Norad_file2: y\n"
            "Satellite: \"NOAA 19\"  1 1\nSatellite: ISS  0 1\nSatellite: GONE  0 0\n");
  box.write("weather.txt", tle("NOAA 19") + tle("ISS (ZARYA)"));
  box.write("sats.xml", "<ndm>" + omm("ISS") + "</ndm>");
  AppState app;
  Settings s;
  test::RecordingSink sink;
  StartupHooks hooks = default_startup_hooks();
  hooks.probe_downloader = [] { return DL_NONE; };
  // Preferences are read from a sandboxed working directory and HOME, and the downloader probe is
  // stubbed out so start-up does not look for one.
  run_startup(std::vector<std::string>{"tarvex"}, app, s, sink, hooks);

  ASSERT_EQ(app.kepler_files.size(), 2u);
  const Satellite* noaa = sat_find(app.sats, "NOAA 19");
  const Satellite* iss = sat_find(app.sats, "ISS");
  ASSERT_TRUE(noaa && iss);
  EXPECT_TRUE(noaa->kepler.valid);
  EXPECT_EQ(noaa->sel, 1);
  EXPECT_GT(noaa->orbit.age_days, 365);  // 2024 elements, counted to the clock
  EXPECT_NE(noaa->kepler.sgp4_coef, nullptr);
  // "ISS (ZARYA)" from weather.txt is read as ISS, and the XML file, listed later, overwrites it
  // with 14.5.
  EXPECT_FLOAT_EQ(iss->kepler.mean_motion, 14.5f);  // the XML file is read later and wins
  // GONE is in the preferences but in no file, so it keeps age -1.
  EXPECT_EQ(sat_find(app.sats, "GONE")->orbit.age_days, -1);
  EXPECT_EQ(sat_find(app.sats, "SUN")->kind, SAT_SUN);
}

}  // namespace
}  // namespace tarvex
