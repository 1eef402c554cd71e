#include "elements/kepler_age.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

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

TEST(KeplerAge, FollowedSatellite) {
  Satellite s;
  s.orbit.age_days = 3;
  EXPECT_EQ(followed_age(nullptr), -2);
  EXPECT_EQ(followed_age(&s), 3);
  s.kind = SAT_GEO;
  EXPECT_EQ(followed_age(&s), 3);
  for (int kind : {SAT_SUN, SAT_MOON, SAT_FIXED, SAT_EXTPOS}) {
    s.kind = kind;
    EXPECT_EQ(followed_age(&s), -2) << kind;
  }
}

}  // namespace
}  // namespace tarvex
