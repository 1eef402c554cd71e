// The tick's batched positions: every shown satellite of the 979-set catalogue, through
// update_all, against the same satellite computed alone; the followed one bit for bit,
// the others within what single precision holds; the batch following a change of
// elements; and a short list left to the one-by-one path.
#include "orbit/shown_positions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "station/station.h"
#include "station/tracking.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

constexpr std::int64_t kTick = 1516591624;  // 2018-01-22 03:27:04, NOAA 19 rising

// Two single-precision steps of an angle up to 2 pi: a batched position lies within a
// millimetre of sgp4()'s (1.5e-10 rad at a low orbit), which moves a rounded angle by
// one step at most.
constexpr double kAngleTol = 5e-7;

class ShownPositionsTest : public ::testing::Test {
 protected:
  void load(const char* elements) {
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    files.elements = {elements};
    ASSERT_EQ(load_station(files, kTick, st_, sink_), "");
    for (Satellite& s : st_.app.sats) {
      s.sel = 0;
      s.vis = s.kind == SAT_NORMAL || s.kind == SAT_GEO;
    }
    st_.app.now = unix_to_tm(kTick);
    follow_satellite(st_.app, st_.settings, sat_find(st_.app.sats, "NOAA 19")->id, sink_);
  }
  void tick(std::int64_t t) { update_all(st_.app, st_.settings, cycle_, unix_to_tm(t), sink_); }

  // Each shown satellite against sat_compute alone on a copy; returns how many differ
  // in any bit.
  int compare_all() {
    int differ = 0;
    for (const Satellite& sat : st_.app.sats) {
      if (!sat.vis || (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO)) continue;
      Satellite alone = sat;
      sat_compute(st_.app.now, alone, &alone.pass, &st_.settings.observer, sat.sel != 0, look_config(st_.settings),
                  st_.app.fixed_point);
      const float got[] = {sat.subsat.lat, sat.subsat.lon, sat.look.elev, sat.look.azim};
      const float want[] = {alone.subsat.lat, alone.subsat.lon, alone.look.elev, alone.look.azim};
      EXPECT_EQ(sat.look.failed, alone.look.failed) << sat.name;
      bool same = sat.look.failed == alone.look.failed;
      for (int i = 0; i < 4; ++i) {
        same = same && std::bit_cast<std::uint32_t>(got[i]) == std::bit_cast<std::uint32_t>(want[i]);
        if (sat.sel) EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i])) << sat.name;
        // Azimuths straight up swing with any change: only where the satellite is low.
        if (i == 3 && std::fabs(want[2]) > 1.5f) continue;
        double d = std::fabs(static_cast<double>(got[i]) - want[i]);
        if (i % 2 == 1) d = std::min(d, std::fabs(d - 6.283185307179586));  // across the wrap
        EXPECT_LE(d, kAngleTol) << sat.name << " angle " << i;
      }
      differ += same ? 0 : 1;
    }
    return differ;
  }

  Station st_;
  test::RecordingSink sink_;
  TrackingCycle cycle_;
};

TEST_F(ShownPositionsTest, ACatalogueOnShowMatchesEachSatelliteComputedAlone) {
  load(TARVEX_TEST_DATA "/satellites_979.txt");
  for (const std::int64_t t : {kTick, kTick + 1, kTick + 3600}) {
    tick(t);
    // The near-earth sets went through the batch (the deep-space ones cannot).
    EXPECT_GT(cycle_.shown.size(), 600u);
    const int differ = compare_all();
    std::printf("%d of the shown satellites differ in a last bit\n", differ);
  }
}

TEST_F(ShownPositionsTest, NewElementsReachTheBatch) {
  load(TARVEX_TEST_DATA "/satellites_979.txt");
  tick(kTick);
  // Another set's elements for a shown satellite, as an element reload gives them: the
  // batch must not keep the old ones.
  Satellite* changed = sat_find(st_.app.sats, "ISS");
  const Satellite* donor = sat_find(st_.app.sats, "NOAA 15");
  ASSERT_TRUE(changed && donor);
  changed->kepler = donor->kepler;
  tick(kTick + 1);
  compare_all();
  EXPECT_NEAR(changed->subsat.lat, donor->subsat.lat, kAngleTol);
  EXPECT_NEAR(changed->subsat.lon, donor->subsat.lon, kAngleTol);
}

TEST_F(ShownPositionsTest, AShortListIsComputedOneByOne) {
  load(TARVEX_SOURCE_DIR "/data/weather.txt");
  int shown = 0;
  for (Satellite& s : st_.app.sats)
    if (s.vis && shown++ >= 4) s.vis = 0;
  tick(kTick);
  EXPECT_EQ(cycle_.shown.size(), 0u);
  EXPECT_EQ(compare_all(), 0);
}

}  // namespace
}  // namespace tarvex
