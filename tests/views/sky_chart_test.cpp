// The timeline's geometry: the axis from the full hour, boxes held to it, the box under
// a pixel, and a shade that rises with the maximum elevation.
#include "views/sky_chart.h"

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "station/station.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

constexpr std::int64_t k0000 = 1516492800;  // 2018-01-21 00:00:00 UTC

PassInfo pass_of(SatId sat, std::int64_t aos, std::int64_t los, double max_deg) {
  PassInfo p;
  p.sat = sat;
  p.aos_time = aos;
  p.los_time = los;
  p.max_elev = static_cast<float>(deg_to_rad(max_deg));
  return p;
}

TEST(SkyChart, AxisFromTheFullHourAndBoxesHeldToIt) {
  const std::vector<SkyRowName> rows = {{7, "NOAA 19"}, {9, "METOP-B"}};
  const SkyLayout l = sky_layout(rows, unix_to_tm(k0000 + 1234), 8, 1.0f);
  EXPECT_EQ(l.start_unix, k0000);
  EXPECT_EQ(l.end_unix, k0000 + 8 * 3600);
  EXPECT_EQ(l.now_unix, k0000 + 1234);
  EXPECT_EQ(sky_x(l, l.start_unix), l.label_w);
  EXPECT_EQ(sky_x(l, l.end_unix), l.label_w + l.plot_w);
  EXPECT_EQ(sky_layout(rows, unix_to_tm(k0000), 0, 0).end_unix, k0000 + 3600);       // at least an hour
  EXPECT_EQ(sky_layout(rows, unix_to_tm(k0000), 99, 0).end_unix, k0000 + 48 * 3600);  // at most two days

  PassList passes;
  pass_append(passes) = pass_of(7, k0000 - 300, k0000 + 400, 20);               // up at the start
  pass_append(passes) = pass_of(9, k0000 + 3600, k0000 + 4500, 80);             // inside
  pass_append(passes) = pass_of(9, k0000 + 8 * 3600 - 60, k0000 + 8 * 3600 + 600, 5);  // past the end
  pass_append(passes) = pass_of(9, k0000 + 8 * 3600, k0000 + 8 * 3600 + 600, 50);       // after: not drawn
  pass_append(passes) = pass_of(3, k0000 + 3600, k0000 + 4500, 50);             // no row: not drawn
  const std::vector<SkyBox> boxes = sky_boxes(l, rows, passes);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].row, 0);
  EXPECT_EQ(boxes[0].x0, l.label_w);
  EXPECT_EQ(boxes[1].row, 1);
  EXPECT_EQ(boxes[1].x0, sky_x(l, k0000 + 3600));
  EXPECT_EQ(boxes[1].x1, sky_x(l, k0000 + 4500));
  EXPECT_EQ(boxes[2].x1, l.label_w + l.plot_w - 1);
  EXPECT_LT(boxes[0].y1, boxes[1].y0);

  const SkyBox* hit = sky_box_at(boxes, (boxes[1].x0 + boxes[1].x1) / 2, boxes[1].y0);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->pass.aos_time, k0000 + 3600);
  EXPECT_EQ(sky_box_at(boxes, boxes[1].x0 - 1, boxes[1].y0), nullptr);
  EXPECT_EQ(sky_box_at(boxes, boxes[1].x0, boxes[1].y1 + 1), nullptr);
}

TEST(SkyChart, HigherPassesAreBrighter) {
  int last = -1;
  for (int deg = 0; deg <= 90; deg += 5) {
    const RgbColor c = sky_shade(static_cast<float>(deg_to_rad(deg)));
    const int sum = c.red + c.green + c.blue;
    EXPECT_GT(sum, last) << deg;
    last = sum;
  }
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Hears the progress; cancels once `after` satellites are done.
class CancelAfter : public UiSink {
 public:
  explicit CancelAfter(int after) : after_(after) {}
  bool progress_update(double) override { return ++done_ >= after_; }
  int done_ = 0;

 private:
  int after_;
};

// On the bundled station: the passes come sorted by rise, the one up at the axis's start
// from its real rise; a cancel keeps what the satellites searched so far gave.
TEST(SkyChart, PassesOfTheBundledStationAndCancel) {
  Station st;
  {
    test::CwdGuard in_data(TARVEX_SOURCE_DIR "/data");
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    ASSERT_EQ(load_station(files, k0000, st, null_sink()), "");
  }
  SatList work;
  std::vector<SkyRowName> rows;
  for (SatId id : st.chosen) {
    work.push_back(*sat_by_id(st.app.sats, id));
    rows.push_back({id, work.back().name});
  }
  ASSERT_EQ(rows.size(), 5u);
  // 02:05 UTC: the axis starts at 02:00, inside NOAA 19's pass of 01:58:39 to 02:10:39
  // (tarvex-cli passes --from "2018-01-21 00:00:00" --days 1).
  const SkyLayout l = sky_layout(rows, unix_to_tm(k0000 + 2 * 3600 + 5 * 60), 8, 1.0f);
  CancelAfter never(1000);
  bool cancelled = true;
  const PassList all = sky_passes(work, l, predict_params(st.settings), never, &cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(never.done_, 5);
  ASSERT_GE(all.size(), 10u);
  std::int64_t last = 0;
  int up_at_start = 0;
  for (const PassInfo& p : all) {
    EXPECT_GE(p.aos_time, last);
    EXPECT_LT(p.aos_time, l.end_unix);
    EXPECT_GT(p.los_time, p.aos_time);
    last = p.aos_time;
    if (p.aos_time < l.start_unix) {
      ++up_at_start;
      EXPECT_EQ(p.aos_time, k0000 + 3600 + 58 * 60 + 39);
      EXPECT_EQ(p.los_time, k0000 + 2 * 3600 + 10 * 60 + 39);
    }
  }
  EXPECT_EQ(up_at_start, 1);

  CancelAfter first(1);
  const PassList some = sky_passes(work, l, predict_params(st.settings), first, &cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(first.done_, 1);
  ASSERT_FALSE(some.empty());
  for (const PassInfo& p : some) EXPECT_EQ(p.sat, rows[0].sat);
}

}  // namespace
}  // namespace tarvex
