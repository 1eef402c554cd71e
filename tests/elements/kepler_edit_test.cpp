// The element editor's fields without the window: an edit reaches the degree and the
// radian field and the orbit summary, and restoring brings back the file's set.
#include "elements/kepler_edit.h"

#include <gtest/gtest.h>

#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

constexpr std::int64_t kNow = 1516500000;  // 2018-01-21

Satellite noaa19() {
  KeplerFileList files;
  test::RecordingSink sink;
  read_keplerfile(files, TARVEX_SOURCE_DIR "/data/weather.txt", kNow, sink);
  return *sat_find(files.front().sats, "NOAA 19");
}

TEST(KeplerEdit, EveryFieldShowsItsElement) {
  const Satellite s = noaa19();
  for (const KeplerEditField& f : kKeplerEditFields) EXPECT_TRUE(kepler_field_value(s.kepler, f.id)) << f.id;
  EXPECT_EQ(*kepler_field_value(s.kepler, "^Epoch year"), 118);
  EXPECT_FLOAT_EQ(static_cast<float>(*kepler_field_value(s.kepler, "^Inclination (deg)")), s.kepler.incl_deg);
  EXPECT_FALSE(kepler_field_value(s.kepler, "BSTAR"));
  // Every value of a real set lies inside its field's range, a decaying orbit's
  // negative decay included, so showing it never changes it.
  Satellite decaying = s;
  decaying.kepler.ndot2 = -3.6e-7f;
  for (const KeplerEditField& f : kKeplerEditFields) {
    const double v = *kepler_field_value(decaying.kepler, f.id);
    EXPECT_TRUE(v >= f.lower && v <= f.upper) << f.id << " " << v;
  }
}

TEST(KeplerEdit, AnglesSetDegreesAndRadiansAndTheOrbitFollows) {
  Satellite s = noaa19();
  ASSERT_TRUE(kepler_field_edit(s, "^Inclination (deg)", 98.0, kNow));
  EXPECT_FLOAT_EQ(s.kepler.incl_deg, 98.0f);
  EXPECT_FLOAT_EQ(s.kepler.incl, static_cast<float>(98.0 * 3.14159262 / 180.0));
  // The model takes the edited degrees, converted exactly; the float radians are shown.
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.xincl, 98.0 * kPiExact / 180.0);

  const float height = s.orbit.height;
  ASSERT_TRUE(kepler_field_edit(s, "^Mean motion", 14.0, kNow));
  EXPECT_FLOAT_EQ(s.kepler.mean_motion, 14.0f);
  EXPECT_GT(s.orbit.height, height) << "fewer revolutions a day: a higher orbit";
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.xno, 14.0 * 2.0 * kPiExact / 1440.0);

  ASSERT_TRUE(kepler_field_edit(s, "^Epoch day", 30.5, kNow));
  EXPECT_EQ(s.orbit.epoch_tm.mday, 30);
  // Out of range is held at the range.
  ASSERT_TRUE(kepler_field_edit(s, "^Eccentricity", 3.0, kNow));
  EXPECT_EQ(s.kepler.ecc, 1.0f);
  EXPECT_FALSE(kepler_field_edit(s, "BSTAR", 1.0, kNow));
}

TEST(KeplerEdit, RestoreBringsBackTheSetAsRead) {
  Satellite s = noaa19();
  const Satellite orig = s;
  kepler_field_edit(s, "^Raan (deg)", 10.0, kNow);
  kepler_field_edit(s, "^Mean motion", 13.0, kNow);
  kepler_field_edit(s, "^Epoch day", 2.0, kNow);
  kepler_restore(s, kNow);
  EXPECT_EQ(s.kepler.raan_deg, orig.kepler.raan_deg);
  EXPECT_EQ(s.kepler.raan, orig.kepler.raan);
  EXPECT_EQ(s.kepler.mean_motion, orig.kepler.mean_motion);
  EXPECT_EQ(s.kepler.sgp4_in.epoch_jd, orig.kepler.sgp4_in.epoch_jd) << "the epoch as read, in double precision";
  EXPECT_EQ(s.orbit.height, orig.orbit.height);
  EXPECT_EQ(s.orbit.age_days, orig.orbit.age_days);
}

}  // namespace
}  // namespace tarvex
