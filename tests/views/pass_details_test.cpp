// The pass table's moments: the rise, every step after it, and the set, with the step
// held to 1..600 s; and the saved text's shape.
#include "views/pass_details.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "prefs/settings.h"

namespace tarvex {
namespace {

TEST(PassDetails, RowsFromRiseToSetAtTheStep) {
  Satellite sun;
  sun.kind = SAT_SUN;  // needs no elements
  sun.name = "SUN";
  Settings s;
  PassInfo pass;
  pass.aos_time = 1516492800;  // 2018-01-21 00:00:00 UTC
  pass.los_time = pass.aos_time + 95;
  struct Case {
    int step;
    std::vector<std::int64_t> offsets;
  };
  const Case cases[] = {
      {30, {0, 30, 60, 90, 95}},
      {95, {0, 95}},      // the set is a row once
      {600, {0, 95}},
      {5000, {0, 95}},    // held to 600
  };
  for (const Case& c : cases) {
    const std::vector<DetailRow> rows = pass_detail_rows(sun, pass, c.step, s, GeoPos{});
    std::vector<std::int64_t> got;
    for (const DetailRow& r : rows) got.push_back(r.unix - pass.aos_time);
    EXPECT_EQ(got, c.offsets) << c.step;
  }
  EXPECT_EQ(pass_detail_rows(sun, pass, 0, s, GeoPos{}).size(), 96u);  // held to 1 s: 0 to 95
  PassInfo backwards = pass;
  backwards.los_time = pass.aos_time - 1;
  EXPECT_TRUE(pass_detail_rows(sun, backwards, 30, s, GeoPos{}).empty());

  // Heading, column titles, one line per row; no downlink for the sun.
  const std::vector<DetailRow> rows = pass_detail_rows(sun, pass, 30, s, GeoPos{});
  const std::string text = pass_details_text("SUN", pass, rows, 1.0f);
  EXPECT_EQ(text.rfind("# SUN  pass of 2018-01-21  01:00:00 to 01:01:35", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + static_cast<long>(rows.size()));
  EXPECT_NE(text.find("\n01:01:35 "), std::string::npos) << text;
  EXPECT_EQ(detail_cells(rows[0], 1.0f)[5], "-");
}

}  // namespace
}  // namespace tarvex
