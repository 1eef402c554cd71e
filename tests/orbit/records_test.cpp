/*
 * Tests the satellite list and the epoch and orbit summary that init_elements fills in. Records
 * are appended, found by exact name and unlinked from the front. SUN, MOON and FIXED
 * pseudo-entries are added only when missing. A fresh element list replaces the old one while
 * keeping selection flags. The epoch, period and height are then checked against hand-worked
 * values.
 */
#include "orbit/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbit/elements_init.h"

namespace tarvex {
namespace {

// Collects the names in list order, so that order and content compare as one vector.
std::vector<std::string> names(const SatList& l) {
  std::vector<std::string> out;
  for (const auto& s : l) out.push_back(s.name);
  return out;
}

// Appends through sat_append and returns the new record, which the tests then edit in place.
Satellite& add(SatList& l, const char* name, int kind = SAT_NORMAL) {
  Satellite& s = sat_append(l);
  s.set_name(name);
  s.kind = kind;
  return s;
}

// sat_unlink returns the new head, which is nullptr once the last record is gone. sat_find matches
// case-sensitively, so "b" finds nothing.
TEST(SatList, AppendFindUnlinkKeepOrder) {
  SatList l;
  add(l, "A");
  add(l, "B");
  add(l, "B");  // a second record of the same name: find returns the first
  EXPECT_EQ(names(l), (std::vector<std::string>{"A", "B", "B"}));
  EXPECT_EQ(sat_find(l, "B"), &*std::next(l.begin()));
  EXPECT_EQ(sat_find(l, "b"), nullptr);
  Satellite* head = sat_unlink(l, &l.front());
  EXPECT_EQ(head, &l.front());
  EXPECT_EQ(head->name, "B");
  head = sat_unlink(l, &l.front());
  head = sat_unlink(l, &l.front());
  EXPECT_EQ(head, nullptr);
}

TEST(SatList, NameIsCutTo39Characters) {
  Satellite s;
  s.set_name(std::string(45, 'x'));
  EXPECT_EQ(s.name.size(), 39u);
}

// add_sun_moon builds a separate list with only the missing entries, which is spliced in front.
// add_fixed puts FIXED at the head and returns the existing record on a second call.
TEST(SatList, PseudoEntries) {
  SatList l;
  add(l, "NOAA 19");
  add(l, "MOON", SAT_MOON);
  SatList front = add_sun_moon(l);
  ASSERT_EQ(names(front), (std::vector<std::string>{"SUN"}));  // MOON already there
  EXPECT_EQ(front.front().kind, SAT_SUN);
  EXPECT_FLOAT_EQ(front.front().orbit.height, 1.5e11f);
  l.splice(l.begin(), front);
  Satellite& f = add_fixed(l);
  EXPECT_EQ(&f, &l.front());
  EXPECT_EQ(f.kind, SAT_FIXED);
  EXPECT_FLOAT_EQ(f.orbit.height, 800000.0f);
  EXPECT_EQ(&add_fixed(l), &f);  // found, not created again
  EXPECT_EQ(names(l), (std::vector<std::string>{"FIXED", "SUN", "NOAA 19", "MOON"}));
}

// Pseudo-entries stay in front in their old order, and GONE is dropped. Fresh records follow in
// fresh order, and a record matched by name keeps its sel and vis.
TEST(SatList, ReplaceElementsKeepsFlagsAndPseudoEntries) {
  SatList main;
  add(main, "SUN", SAT_SUN);
  Satellite& old = add(main, "NOAA 19");
  old.sel = 1;
  old.vis = 1;
  add(main, "GONE");
  add(main, "FIXED", SAT_FIXED);
  SatList fresh;
  add(fresh, "METEOR");
  add(fresh, "NOAA 19");
  replace_elements(main, std::move(fresh));
  EXPECT_EQ(names(main), (std::vector<std::string>{"SUN", "FIXED", "METEOR", "NOAA 19"}));
  const Satellite* n = sat_find(main, "NOAA 19");
  EXPECT_EQ(n->sel, 1);
  EXPECT_EQ(n->vis, 1);
  EXPECT_EQ(sat_find(main, "METEOR")->sel, 0);
}

TEST(InitElements, EpochAndOrbitSummary) {
  struct Row {
    int year;
    double day;
    double jd;
    int mon, mday, hour, min, sec;
  };
  // The year counts from 1900 and mon is zero-based. For example, year 124 with day 60.5 is 2024,
  // a leap year, so day 60 is 29 February and .5 is noon, giving JD 2460370.0.
  const Row rows[] = {
      {124, 1.0, 2460310.5, 0, 1, 0, 0, 0},
      {124, 60.5, 2460370.0, 1, 29, 12, 0, 0},   // 29 February of a leap year
      {118, 32.75, 2458151.25, 1, 1, 18, 0, 0},
      {70, 1.0, 2440587.5, 0, 1, 0, 0, 0},
  };
  for (const Row& r : rows) {
    Satellite s;
    s.kepler.epoch_year = r.year;
    s.kepler.epoch_day = static_cast<float>(r.day);
    s.kepler.epoch_day_read = r.day;
    s.kepler.mean_motion = 14.0f;
    init_elements(s, 0);
    SCOPED_TRACE(r.jd);
    EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.epoch_jd, r.jd);
    EXPECT_EQ(s.orbit.epoch_tm.mon, r.mon);
    EXPECT_EQ(s.orbit.epoch_tm.mday, r.mday);
    EXPECT_EQ(s.orbit.epoch_tm.hour, r.hour);
    EXPECT_EQ(s.orbit.epoch_tm.min, r.min);
    EXPECT_EQ(s.orbit.epoch_tm.sec, r.sec);
    // 2440587.5 is the JD of the Unix epoch, so the row with year 70 and day 1.0 gives 0.
    EXPECT_DOUBLE_EQ(s.orbit.epoch_unix, (r.jd - 2440587.5) * 86400.0);
  }
}

TEST(InitElements, EpochKeepsFullPrecisionUntilEdited) {
  Satellite s;
  s.kepler.epoch_year = 118;
  s.kepler.epoch_day_read = 17.12345678;
  s.kepler.epoch_day = static_cast<float>(s.kepler.epoch_day_read);
  init_elements(s, 0);
  // 2415019.5 plus day 1 is 1 January 1900. The 29 counts the leap years 1904 to 2016.
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.epoch_jd, 365.0 * 118 + 29 + 17.12345678 + 2415019.5);
  s.kepler.epoch_day = 18.5f;  // edited: the float value now counts
  init_elements(s, 0);
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.epoch_jd, 365.0 * 118 + 29 + 18.5 + 2415019.5);
}

TEST(InitElements, PeriodHeightAndRadians) {
  Satellite s;
  s.kepler.mean_motion = 1.0027f;  // geostationary
  s.kepler.incl_deg = 90;
  init_elements(s, 0);
  EXPECT_NEAR(s.orbit.period, 86400 / 1.0027, 0.01);
  EXPECT_NEAR(s.orbit.height / 1000.0, 35786, 5);
  EXPECT_FLOAT_EQ(s.kepler.incl, static_cast<float>(90 * 3.14159262 / 180));
  // With zero mean motion, init_elements leaves period and height untouched.
  Satellite z;  // no mean motion: period and height stay
  z.orbit.period = 7;
  init_elements(z, 0);
  EXPECT_EQ(z.orbit.period, 7);
}

}  // namespace
}  // namespace tarvex
