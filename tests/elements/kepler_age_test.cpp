/*
 * Checks how an element age in days becomes the shown text, selector and colour, and how the
 * followed satellite's age is counted from its epoch to the shown time rather than read from the
 * age stored at loading.
 */
#include "elements/kepler_age.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

// Ages -5 and -2 show "---" and -1 shows "Unknown"; from 0 up to max_age one selector and colour
// apply, and above it another, so 6 days flips between the two depending on whether the limit is 5
// or 30.
TEST(KeplerAge, TextAndColour) {
  struct Row {
    int days, max_age;
    const char* text;
    int selector, rgb;
  } rows[] = {
      {-5, 5, "---", 6, 0x000},   {-2, 5, "---", 6, 0x000},      {-1, 5, "Unknown", 6, 0xF00},
      {0, 5, "0   days", 6, 0x060}, {5, 5, "5   days", 6, 0x060}, {6, 5, "6   days", 10, 0xFAA},
      {1234, 5, "1234 days", 10, 0xFAA}, {6, 30, "6   days", 6, 0x060},
  };
  for (const Row& r : rows) {
    const KeplerAgeView v = kepler_age_view(r.days, r.max_age);
    EXPECT_EQ(v.text, r.text) << r.days;
    EXPECT_EQ(v.selector, r.selector) << r.days;
    EXPECT_EQ(v.rgb, r.rgb) << r.days;
  }
}

TEST(KeplerAge, FollowedSatelliteAtTheShownTime) {
  Satellite s;
  s.kepler.valid = true;
  s.orbit.epoch_unix = 1516579200;  // 2018-01-22 00:00 UTC
  s.orbit.age_days = 3252;          // counted to the clock at loading: never what is shown
  struct Row {
    std::int64_t shown;
    std::int32_t age;
  };
  // The count is whole days either side of the epoch: 3 days 5 s later gives 3, two days before
  // gives 2, and (1797724800 - 1516579200) / 86400 = 3254 exactly.
  for (const Row& r : {Row{1516579200, 0}, Row{1516579200 + 3 * 86400 + 5, 3}, Row{1516579200 - 2 * 86400, 2},
                       Row{1797724800, 3254}})
    EXPECT_EQ(followed_age(&s, r.shown), r.age) << r.shown;
  s.kind = SAT_GEO;
  EXPECT_EQ(followed_age(&s, 1516579200 + 86400), 1);
  // A null satellite and the sun, moon, fixed and external-position kinds give -2, while a normal
  // satellite without valid elements gives -1.
  EXPECT_EQ(followed_age(nullptr, 1516579200), -2);
  for (int kind : {SAT_SUN, SAT_MOON, SAT_FIXED, SAT_EXTPOS}) {
    s.kind = kind;
    EXPECT_EQ(followed_age(&s, 1516579200), -2) << kind;
  }
  s.kind = SAT_NORMAL;
  s.kepler.valid = false;
  EXPECT_EQ(followed_age(&s, 1516579200), -1);
}

}  // namespace
}  // namespace tarvex
