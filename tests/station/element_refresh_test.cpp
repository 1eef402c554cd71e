// The main window's "Download" without the window: which files are too old for the
// followed satellite, and the reload after a download, which reads the new file even
// where the old one was found in another search directory and keeps every record's id.
#include "station/element_refresh.h"

#include <gtest/gtest.h>

#include <string>

#include "elements/keplerfile.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

constexpr std::int64_t kEpoch19 = 1516485852;  // epoch of NOAA 19 in data/weather.txt, 2018-01-20 22:04 UTC
constexpr std::int64_t kDay = 86400;

std::string weather() { return test::Sandbox::read(TARVEX_SOURCE_DIR "/data/weather.txt"); }

class ElementRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    build_pref_defaults(s_);
    app_.dirs = {box_.mkdir("cur"), box_.mkdir("home"), box_.mkdir("prog")};
    box_.write("home/weather.txt", weather());
    s_.kepler_slots[0] = {true, "weather.txt", ""};
    s_.kepler_slots[1] = {true, "weather.txt", ""};  // the same file twice: once
    s_.kepler_slots[2] = {true, "geo.txt", ""};      // nowhere yet
    for (KeplerFileSlot& slot : s_.kepler_slots) slot.path = resolve_data_file(slot.name, app_.dirs);
    for (const char* name : {"SUN", "NOAA 19", "METOP-B"}) app_.sats.emplace_back().set_name(name);
    app_.sats.front().kind = SAT_SUN;
    load_element_files(app_.kepler_files, app_.sats, s_, kEpoch19, sink_);
    app_.followed = sat_find(app_.sats, "NOAA 19")->id;
  }

  test::Sandbox box_;
  test::RecordingSink sink_;
  AppState app_;
  Settings s_;
};

TEST_F(ElementRefresh, TheFollowedSatellitesAgeDecidesPerFile) {
  struct Case {
    std::int64_t at;
    bool download;
  };
  for (const Case c : {Case{kEpoch19 + 5 * kDay + 100, false}, Case{kEpoch19 + 6 * kDay + 100, true}}) {
    const std::vector<SlotRefresh> plan = plan_element_refresh(app_, s_, c.at);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].slot, 0);
    EXPECT_EQ(plan[0].name, "weather.txt");
    EXPECT_EQ(plan[0].download, c.download);
    ASSERT_TRUE(plan[0].age);
    EXPECT_EQ(*plan[0].age, (c.at - kEpoch19) / kDay);
    EXPECT_EQ(plan[1].name, "geo.txt");
    EXPECT_FALSE(plan[1].age) << "a file that is not there has no age";
    EXPECT_TRUE(plan[1].download);
  }
  EXPECT_EQ(up_to_date_text(3, 5), "Up to date: age= 3 < 5 days.");

  // Following the sun, or nothing, no file can be judged: each is fetched.
  app_.followed = app_.sats.front().id;
  EXPECT_TRUE(plan_element_refresh(app_, s_, kEpoch19)[0].download);
}

TEST_F(ElementRefresh, ReloadReadsTheNewFileAndKeepsTheRecords) {
  const SatId noaa = app_.followed;
  const SatId metop = sat_find(app_.sats, "METOP-B")->id;
  // The download put a newer weather.txt in the current directory, where the search
  // looks first; its NOAA 19 has another inclination.
  std::string fresh = weather();
  const std::size_t at = fresh.find("2 33591  99.1238");
  ASSERT_NE(at, std::string::npos);
  fresh.replace(at, 16, "2 33591  98.0000");
  box_.write("cur/weather.txt", fresh);

  const std::int32_t age = reload_after_download(app_, s_, kEpoch19 + 2 * kDay + 100, sink_);
  EXPECT_EQ(s_.kepler_slots[0].path, app_.dirs.current + "/weather.txt");
  ASSERT_EQ(app_.kepler_files.size(), 1u);
  EXPECT_EQ(app_.kepler_files.front().path, s_.kepler_slots[0].path);
  const Satellite* followed = followed_sat(app_);
  ASSERT_NE(followed, nullptr);
  EXPECT_EQ(followed->id, noaa);
  EXPECT_FLOAT_EQ(followed->kepler.incl_deg, 98.0f);
  EXPECT_NE(sat_by_id(app_.sats, metop), nullptr);
  // The age shown is that of the last slot in use's first set; geo.txt is still
  // missing, so there is none.
  EXPECT_EQ(age, -1);
  s_.kepler_slots[2].use = false;
  EXPECT_EQ(reload_after_download(app_, s_, kEpoch19 + 2 * kDay + 100, sink_),
            app_.kepler_files.front().sats.front().orbit.age_days);
  EXPECT_GE(app_.kepler_files.front().sats.front().orbit.age_days, 1);
}

}  // namespace
}  // namespace tarvex
