// The satellite selection without its window: which list a set lands in, the cap on
// the rows, the sorted column titles and the records "Accept" makes.
#include "elements/sat_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

constexpr std::int64_t kNow = 1516500000;  // 2018-01-21

std::string tle_sets(const std::string& prefix, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += prefix + " " + std::to_string(i) + "\n";
    s += "1 33591U 09005A   18020.50000000  .00000100  00000-0  80000-4 0  9990\n";
    s += "2 33591  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\n";
  }
  return s;
}

TEST(SatSelect, RowsGoLeftOrRightByTheMainListAndStopAtTheCap) {
  test::Sandbox box;
  KeplerFileList files;
  test::RecordingSink sink;
  read_keplerfile(files, box.write("big.txt", tle_sets("SAT", 1500)), kNow, sink);
  read_keplerfile(files, box.write("more.txt", tle_sets("OTHER", 3)), kNow, sink);
  SatList main;
  main.emplace_back().set_name("SAT 7");
  main.emplace_back().set_name("SUN");

  const SatSelectRows rows = sat_select_rows(files, main);
  EXPECT_EQ(rows.listed, 1000);
  ASSERT_EQ(rows.right.size(), 1u);
  EXPECT_EQ(rows.right[0].name, "SAT 7");
  EXPECT_EQ(rows.right[0].ref_time, "Day 20 year 18");
  // 999 sets of the first file, then one "More..." row for each file beyond the cap.
  ASSERT_EQ(rows.left.size(), 999u + 2u);
  EXPECT_EQ(rows.left[998].name, "SAT 999");
  for (std::size_t i : {999u, 1000u}) {
    EXPECT_EQ(rows.left[i].name, "More...");
    EXPECT_EQ(rows.left[i].ref_time, "(truncated at 1000)");
  }
}

TEST(SatSelect, SortTitlesCarryTheMarkAfterTheName) {
  EXPECT_EQ(sat_select_title("Satellite", 0, SortMark::None), "Satellite" + std::string(21, ' '));
  EXPECT_EQ(sat_select_title("Satellite", 0, SortMark::Ascending), "Satellite [v]" + std::string(17, ' '));
  EXPECT_EQ(sat_select_title("Ref time", 1, SortMark::Descending), "Ref time [^]");
  EXPECT_EQ(sat_select_title("Ref time", 1, SortMark::None), "Ref time  ");
}

TEST(SatSelect, AcceptTakesTheFirstSetOfANameAndDropsUnknownNames) {
  test::Sandbox box;
  KeplerFileList files;
  test::RecordingSink sink;
  read_keplerfile(files, TARVEX_SOURCE_DIR "/data/weather.txt", kNow, sink);
  std::string later = tle_sets("NOAA 19", 1);
  later.replace(0, 10, "NOAA 19\n");  // the same name, other elements, in a later file
  read_keplerfile(files, box.write("later.txt", later), kNow, sink);
  ASSERT_EQ(files.size(), 2u);

  const SatList fresh = accepted_sats(files, {"NOAA 19", "More...", "FENGYUN 4A", "NOAA 19"}, kNow);
  ASSERT_EQ(fresh.size(), 2u);
  const Satellite& noaa = fresh.front();
  const Satellite& first = *sat_find(files.front().sats, "NOAA 19");
  EXPECT_EQ(noaa.name, "NOAA 19");
  EXPECT_EQ(noaa.kepler.incl_deg, first.kepler.incl_deg) << "the first file wins";
  EXPECT_NE(noaa.id, first.id);
  EXPECT_EQ(noaa.orbit.height, first.orbit.height);
  EXPECT_FLOAT_EQ(noaa.freq_high, 1698.0f);
  EXPECT_EQ(noaa.freq_mark, 'P');
  EXPECT_GT(noaa.orbit.line_pixels, 0);
  // A geostationary satellite becomes one only with the next refresh from the files.
  EXPECT_EQ(sat_find(files.front().sats, "FENGYUN 4A")->kind, SAT_GEO);
  EXPECT_EQ(fresh.back().kind, SAT_NORMAL);
}

}  // namespace
}  // namespace tarvex
