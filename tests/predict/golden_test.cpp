// Golden files of the text outputs on the bundled weather satellites at the default
// station, three days from 2018-01-21 00:00 UTC (the elements' epochs): the pass table,
// the track of one pass and the PostScript calendar. TARVEX_UPDATE_GOLDEN=1 rewrites
// the files from the current code (review the diff before committing it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "station/app_state.h"
#include "elements/keplerfile.h"
#include "orbit/timeconv.h"
#include "predict/calendar.h"
#include "predict/pass_table.h"
#include "predict/predict_run.h"
#include "predict/track.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "prefs/settings.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

// Each name must be found in the first element file read, or SetUp fails on it.
const char* const kStationSats[] = {"NOAA 15", "NOAA 18", "NOAA 19", "METEOR-M 2", "METOP-B"};

// A missing file reads as an empty string, which expect_golden turns into a failure.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Reads the output back in binary chunks, so the comparison is byte for byte, line ends included.
std::string captured(const std::function<void(std::FILE*)>& write) {
  std::FILE* f = std::tmpfile();
  write(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(TARVEX_TEST_DATA) + "/golden/" + name;
  // Only the exact value "1" rewrites the file, and no comparison is made in that run.
  if (const char* u = std::getenv("TARVEX_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  const std::string want = read_file(path);
  ASSERT_FALSE(want.empty()) << path;
  // The comparison is a boolean, so a failure reports only the two names, not both texts.
  EXPECT_TRUE(text == want) << name << " differs from " << path;
}

class Golden : public ::testing::Test {
 protected:
  void SetUp() override {
    build_pref_defaults(settings);
    to_internal_units(settings);
    // year counts from 1900 and mon from 0, so this is 21 January 2018. The other fields keep
    // their defaults.
    start.year = 118;
    start.mon = 0;
    start.mday = 21;
    TimeRec s = start;
    ASSERT_NE(read_keplerfile(app.kepler_files, TARVEX_SOURCE_DIR "/data/weather.txt", tm_to_unix(s), null_sink()), nullptr);
    for (const char* name : kStationSats) {
      const Satellite* src = sat_find(app.kepler_files.front().sats, name);
      ASSERT_NE(src, nullptr) << name;
      // Each set is copied into the application's list and marked selected with sel = 1.
      Satellite& c = app.sats.emplace_back(*src);
      c.sel = 1;
    }
    TimeRec range;
    // A range of three days, as a day count.
    range.mday = 3;
    passes = predict_all(app.sats, false, start, range, predict_params(settings), null_sink());
  }

  Settings settings;
  AppState app;
  TimeRec start;
  PassList passes;
};

TEST_F(Golden, PassTable) {
  // Guards against an empty or truncated prediction before the text is compared.
  ASSERT_GT(passes.size(), 100u);
  expect_golden("passes_weather.txt",
                captured([&](std::FILE* f) { write_pass_table(f, passes, app.sats, settings.localtime_utcoffset); }));
}

TEST_F(Golden, TrackOfOnePass) {
  const Satellite* noaa = sat_find(app.sats, "NOAA 19");
  ASSERT_NE(noaa, nullptr);
  const PassInfo* first = nullptr;
  // Keeps the first NOAA 19 pass in list order; later matches leave `first` unchanged.
  for (const PassInfo& p : passes)
    if (p.sat == noaa->id && !first) first = &p;
  ASSERT_NE(first, nullptr);
  const std::string text = captured([&](std::FILE* f) {
    // write_track must report a positive result for the pass from AOS to LOS.
    EXPECT_GT(write_track(f, *noaa, first->aos_tm, first->los_tm, settings, track_inputs(app), &app.track,
                          null_sink()),
              0);
  });
  // The first sample is the AOS: at or just above the horizon.
  EXPECT_NE(text.find("elev= 0.0"), std::string::npos);
  expect_golden("track_noaa19.txt", text);
}

TEST_F(Golden, Calendar) {
  CalendarParams cp;
  cp.sat = sat_find(app.sats, "NOAA 19")->id;
  cp.sat_name = "NOAA 19";
  cp.start = start;
  cp.utc_offset = settings.localtime_utcoffset;
  cp.observer = settings.observer;
  test::RecordingSink ui;
  expect_golden("calendar_noaa19.ps", captured([&](std::FILE* f) { write_calendar(f, passes, cp, ui); }));
  EXPECT_EQ(ui.console_text, "hour min=2, max=24\n");  // sun-synchronous orbits: nothing at 00-02 local
}

}  // namespace
}  // namespace tarvex
