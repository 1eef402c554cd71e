#include "predict/predict_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "prefs/settings.h"
#include "support/recording_sink.h"
#include "support/utc.h"

namespace tarvex {
namespace {

using testing::utc;

class Predict : public ::testing::Test {
 protected:
  void SetUp() override {
    build_pref_defaults(settings);
    to_internal_units(settings);
    TimeRec s = utc(2018, 1, 21, 0, 0);
    ASSERT_NE(read_keplerfile(files, TARVEX_SOURCE_DIR "/data/weather.txt", tm_to_unix(s), null_sink()), nullptr);
    params = predict_params(settings);
  }
  Satellite copy_of(const char* name, const char* as = nullptr) {
    const Satellite* s = sat_find(files.front().sats, name);
    EXPECT_NE(s, nullptr) << name;
    Satellite c = *s;
    c.id = new_sat_id();  // a satellite of its own, not a copy of the file's
    if (as) c.set_name(as);
    c.sel = 1;
    return c;
  }
  Settings settings;
  KeplerFileList files;
  PredictParams params;
};

using Progress = test::RecordingSink;

// The message area's lines with their clear flags.
struct LineSink : UiSink {
  void message_line(std::string_view l, bool clear) override { lines.emplace_back(l, clear); }
  std::vector<std::pair<std::string, bool>> lines;
};

// The Sun and the Moon have no passes: the progress counts the satellites only.
TEST_F(Predict, SunAndMoonDoNotCountInTheProgress) {
  auto body = [](const char* name, std::int32_t kind) {
    Satellite b;
    b.id = new_sat_id();
    b.set_name(name);
    b.kind = kind;
    b.sel = 1;
    return b;
  };
  // Each list shows the progress of the same list without the Sun and the Moon.
  struct Case {
    std::vector<const char*> names;  // "SUN" and "MOON" are the bodies
    std::vector<const char*> satellites;
  };
  TimeRec range;
  range.mday = 1;
  auto progress_of = [&](const std::vector<const char*>& names, int threads) {
    SatList sats;
    for (const char* n : names) {
      if (std::string(n) == "SUN") sats.push_back(body(n, SAT_SUN));
      else if (std::string(n) == "MOON") sats.push_back(body(n, SAT_MOON));
      else sats.push_back(copy_of(n));
    }
    params.threads = threads;
    Progress ui;
    predict_all(sats, false, utc(2018, 1, 21, 0, 0), range, params, ui);
    return std::make_pair(ui.fractions, ui.progress.size());
  };
  for (const Case& c : {Case{{"NOAA 19", "SUN", "METOP-B", "MOON"}, {"NOAA 19", "METOP-B"}},
                        Case{{"SUN", "NOAA 19", "MOON"}, {"NOAA 19"}}}) {
    for (int threads : {1, 2}) {
      const auto with = progress_of(c.names, threads);
      EXPECT_EQ(with, progress_of(c.satellites, threads)) << c.names.size() << " threads " << threads;
      if (c.satellites.size() == 2) {
        EXPECT_EQ(with.first, (std::vector<double>{0.5, 1.0}));
      }
    }
  }
}

TEST_F(Predict, EqualRiseTimesKeepTheSatelliteOrder) {
  SatList sats;
  sats.push_back(copy_of("NOAA 19", "SECOND NAME FIRST"));
  sats.push_back(copy_of("NOAA 19"));
  sats.push_back(copy_of("METOP-B"));
  TimeRec range;
  range.mday = 1;
  const PassList l = predict_all(sats, false, utc(2018, 1, 21, 0, 0), range, params, null_sink());
  ASSERT_GT(l.size(), 10u);
  const SatId second_first = sats.front().id, noaa = (++sats.begin())->id;
  const PassInfo* prev = nullptr;
  for (const PassInfo& p : l) {
    if (prev) {
      EXPECT_LE(prev->aos_time, p.aos_time);
      if (prev->aos_time == p.aos_time) {
        EXPECT_EQ(prev->sat, second_first);
        EXPECT_EQ(p.sat, noaa);
      }
    }
    prev = &p;
  }
  params.threads = 2;
  const PassList t = predict_all(sats, false, utc(2018, 1, 21, 0, 0), range, params, null_sink());
  ASSERT_EQ(t.size(), l.size());
  auto a = l.begin();
  for (const PassInfo& p : t) {
    EXPECT_EQ(p.aos_time, a->aos_time);
    EXPECT_EQ(p.sat, a->sat);
    ++a;
  }
}

TEST_F(Predict, SatelliteRangeStartsOnTheFullHour) {
  Satellite sat = copy_of("NOAA 19");
  // NOAA 19 rises at 01:58:39 on the 21st: a start at 01:59 still finds it.
  const PassList l = predict_sat(sat, utc(2018, 1, 21, 1, 59), utc(2018, 1, 21, 3, 0), 1, params, null_sink());
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l.front().aos_tm.hour, 1);
  EXPECT_EQ(l.front().aos_tm.min, 58);
  EXPECT_EQ(l.front().sat, sat.id);
  EXPECT_EQ(sat.pass.aos_time, l.front().aos_time);
  // An end not after the full hour searches nothing.
  EXPECT_TRUE(predict_sat(sat, utc(2018, 1, 21, 1, 59), utc(2018, 1, 21, 1, 0), 1, params, null_sink()).empty());
  // Range 0 months 0 days: from the full hour to the start itself.
  TimeRec none;
  SatList one;
  one.push_back(copy_of("NOAA 19"));
  EXPECT_EQ(predict_all(one, false, utc(2018, 1, 21, 3, 55), none, params, null_sink()).size(), 1u);  // 03:38-03:54
  EXPECT_TRUE(predict_all(one, false, utc(2018, 1, 21, 3, 54), none, params, null_sink()).empty());  // sets at :54:21
}

// A range running past the last supported second is searched up to it and ends; it
// once searched on into 2100 for hours.
TEST_F(Predict, RangePastTheSupportedTimesStopsAtTheirEnd) {
  SatList one;
  one.push_back(copy_of("NOAA 19"));
  TimeRec start = utc(2018, 1, 15, 0, 0);
  start.year = 199;
  start.mon = 11;
  tm_to_unix(start);
  TimeRec range;
  range.mon = 3;
  const PassList l = predict_all(one, false, start, range, params, null_sink());
  for (const PassInfo& p : l) EXPECT_LE(p.los_time, kEndTimeUnix);
}

TEST_F(Predict, ProgressAndCancel) {
  Satellite sat = copy_of("NOAA 19");
  Progress pr;
  const PassList all = predict_sat(sat, utc(2018, 1, 21, 0, 0), utc(2018, 1, 22, 0, 0), 1, params, pr);
  EXPECT_EQ(pr.progress, std::vector<std::string>{"Predicting..."});
  EXPECT_EQ(pr.progress_closed, 1);
  ASSERT_EQ(pr.fractions.size(), all.size());
  for (std::size_t i = 1; i < pr.fractions.size(); ++i) EXPECT_GT(pr.fractions[i], pr.fractions[i - 1]);
  EXPECT_LT(pr.fractions.back(), 1.0);
  Progress cancel;
  cancel.cancel_after = 2;
  EXPECT_EQ(predict_sat(sat, utc(2018, 1, 21, 0, 0), utc(2018, 1, 22, 0, 0), 1, params, cancel).size(), 3u);
  // With two or more satellites the run shows one window, one step per satellite.
  SatList sats;
  sats.push_back(copy_of("NOAA 19"));
  sats.push_back(copy_of("FENGYUN 4A"));  // geosynchronous: neither counted nor predicted
  sats.push_back(copy_of("METOP-B"));
  Satellite& sun = sats.emplace_back();
  sun.set_name("SUN");
  sun.kind = SAT_SUN;
  sun.vis = 1;  // visible, but it has no passes: neither counted nor predicted
  Progress run;
  TimeRec range;
  range.mday = 1;
  const PassList l = predict_all(sats, true, utc(2018, 1, 21, 0, 0), range, params, run);
  EXPECT_EQ(run.fractions, (std::vector<double>{0.5, 1.0}));
  for (const PassInfo& p : l) EXPECT_NE(p.sat, sun.id);
}

TEST_F(Predict, NextPassText) {
  const TimeRec now = utc(2018, 1, 21, 3, 0);
  PassTrack track;
  Satellite sat = copy_of("NOAA 19");
  sat.freq_low = 137.1f;
  LineSink ui;
  std::vector<std::pair<std::string, bool>>& lines = ui.lines;
  auto next_pass = [&](Satellite& s, const PassInfo* given) {
    next_pass_text(ui, s, given, 0, now, settings, TrackInputs{}, &track);
  };
  next_pass(sat, nullptr);
  const std::vector<std::pair<std::string, bool>> want = {
      {"Next pass: NOAA 19\n", true},         {"Start: 04:38:36 (21-01)\n", false},
      {"Max. : 04:46:29 @ 61 (E)\n", false},  {"Stop : 04:54:21\n", false},
      {"Pass length: 15:45 (m:s)\n", false},  {"Highpass detected: No\n", false},
      {"Freq.: 137.100 MHz\n", false},
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(sat.pass.aos_tm.hour, 3);

  // A given pass is shown as it is; "Yes" only strictly above Passflip_if_maxelev.
  PassInfo given = sat.pass;
  for (const auto& [elev, text] : {std::pair{settings.passflip_if_maxelev, "No"},
                                   std::pair{std::nextafter(settings.passflip_if_maxelev, 2.0f), "Yes"}}) {
    given.max_elev = elev;
    lines.clear();
    next_pass(sat, &given);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5].first, std::string("Highpass detected: ") + text + "\n");
  }
  EXPECT_FALSE(track.points.empty());  // the picked pass's track is rebuilt

  given.max_elev = settings.elev_detect / 2;
  lines.clear();
  next_pass(sat, &given);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{"No pass for NOAA 19\n", true}}));

  Satellite dead = sat;
  dead.kepler.sgp4_coef.reset();  // cannot be propagated: never up
  lines.clear();
  next_pass(dead, nullptr);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{"NOAA 19 Can't predict\n", true}}));

  Satellite geo = copy_of("FENGYUN 4A");
  lines.clear();
  next_pass(geo, nullptr);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace tarvex
