// An element reload while a prediction list and a followed satellite exist: whatever
// refers to a satellite must find the new record, or nothing, never freed memory. The
// sanitizer build runs this too.
#include <gtest/gtest.h>

#include <string>

#include "elements/keplerfile.h"
#include "orbit/timeconv.h"
#include "predict/pass_table.h"
#include "predict/predict_run.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "station/app_state.h"

namespace tarvex {
namespace {

TEST(Reload, PredictionsAndTheFollowedSatelliteOutliveTheOldRecords) {
  AppState app;
  Settings settings;
  build_pref_defaults(settings);
  to_internal_units(settings);
  TimeRec start;
  start.year = 118;
  start.mday = 21;
  const std::int64_t now = tm_to_unix(start);
  ASSERT_NE(read_keplerfile(app.kepler_files, TARVEX_SOURCE_DIR "/data/weather.txt", now, null_sink()), nullptr);
  for (const char* name : {"NOAA 19", "METOP-B"}) {
    Satellite& s = app.sats.emplace_back(*sat_find(app.kepler_files.front().sats, name));
    s.sel = 1;
  }
  const SatId noaa = sat_find(app.sats, "NOAA 19")->id;
  const SatId metop = sat_find(app.sats, "METOP-B")->id;
  app.followed = noaa;
  TimeRec range;
  range.mday = 1;
  app.predictions = predict_all(app.sats, false, start, range, predict_params(settings), null_sink());
  ASSERT_FALSE(app.predictions.empty());
  const std::vector<PassRow> before = prediction_rows(app.predictions, app.sats, 0, false);

  // "Accept" of the satellite selection: NOAA 19 comes again from a fresh read of the
  // file, METOP-B is no longer chosen.
  KeplerFileList files;
  ASSERT_NE(read_keplerfile(files, TARVEX_SOURCE_DIR "/data/weather.txt", now, null_sink()), nullptr);
  SatList fresh;
  fresh.emplace_back(*sat_find(files.front().sats, "NOAA 19"));
  replace_elements(app.sats, std::move(fresh));
  file_list_free(app.kepler_files);  // the old file records go too

  Satellite* followed = followed_sat(app);
  ASSERT_NE(followed, nullptr);
  EXPECT_EQ(followed->name, "NOAA 19");
  EXPECT_EQ(followed->sel, 1);  // carried over by name
  EXPECT_EQ(sat_by_id(app.sats, metop), nullptr);

  // The list still shows every pass; the satellite that went away has no name left.
  const std::vector<PassRow> after = prediction_rows(app.predictions, app.sats, 0, false);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i][0] == "NOAA 19") {
      EXPECT_EQ(after[i][0], "NOAA 19");
    }
    if (before[i][0] == "METOP-B") {
      EXPECT_EQ(after[i][0], "");
    }
  }
  PassTrack track;
  for (const PassInfo& p : app.predictions)
    if (Satellite* s = sat_by_id(app.sats, p.sat))
      next_pass_text(null_sink(), *s, &p, 0, start, settings, track_inputs(app), &track);
  EXPECT_FALSE(track.points.empty());
}

}  // namespace
}  // namespace tarvex
