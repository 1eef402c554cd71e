#include "orbit/elements_init.h"

#include <gtest/gtest.h>

#include "elements/tle_reader.h"
#include "orbit/angles.h"
#include "orbit/sgp4.h"

namespace tarvex {
namespace {

// The model takes every field as read, in double precision and with the model's own
// unit conversions (pi to double precision), while the float field shown and stored
// still agrees with it; an edited field wins. Set 33333 of the 2006 verification sets:
// an eccentricity of 0.995, where the float's rounding alone moves the orbit by
// kilometres.
TEST(InitElements, ModelInputIsEveryFieldAsReadUntilEdited) {
  Satellite s;
  s.kepler = decode_tle_lines("1 33333U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                              "2 33333  96.4736 157.9986 9950000 244.0492 110.6523  4.00004038 10708");
  init_elements(s, 0);
  const Sgp4Input& in = s.kepler.sgp4_in;
  constexpr double rad = 3.141592653589793 / 180.0;
  constexpr double rev_per_day = 1440.0 / (2.0 * 3.141592653589793);  // in rad/min
  EXPECT_EQ(in.eo, 0.995);
  EXPECT_NE(in.eo, static_cast<double>(s.kepler.ecc)) << "not the float's 0.99500000476837158";
  EXPECT_EQ(in.xincl, 96.4736 * rad);
  EXPECT_EQ(in.xnodeo, 157.9986 * rad);
  EXPECT_EQ(in.omegao, 244.0492 * rad);
  EXPECT_EQ(in.xmo, 110.6523 * rad);
  EXPECT_EQ(in.xno, 4.00004038 / rev_per_day);
  EXPECT_DOUBLE_EQ(in.bstar, 0.24476e-3);
  EXPECT_EQ(in.xndt2o, 0.25992681 / (rev_per_day * 1440.0));
  // What is shown keeps the program's conversion.
  EXPECT_EQ(s.kepler.incl, static_cast<float>(static_cast<double>(s.kepler.incl_deg) * kPiD / 180.0));

  s.kepler.ecc = 0.5f;  // edited
  s.kepler.mean_motion = 15.5f;
  init_elements(s, 0);
  EXPECT_EQ(in.eo, 0.5);
  EXPECT_EQ(in.xno, 15.5 / rev_per_day);
  EXPECT_EQ(in.xincl, 96.4736 * rad) << "an unedited field stays as read";
}

TEST(InitElements, CoefficientsAreSharedAndNeverChanged) {
  Satellite s;
  s.kepler.epoch_year = 118;
  s.kepler.epoch_day = 20.5f;
  s.kepler.mean_motion = 15.2f;
  s.kepler.ecc = 0.001f;
  s.kepler.incl_deg = 97.4f;
  s.kepler.bstar = 1e-4f;
  init_elements(s, 0);
  ASSERT_TRUE(s.kepler.sgp4_coef);
  const Satellite copy = s;
  EXPECT_EQ(copy.kepler.sgp4_coef, s.kepler.sgp4_coef);
  const double aodp = copy.kepler.sgp4_coef->aodp;

  // Re-initialising after an edit gives the record a new block; the copy keeps its own.
  s.kepler.mean_motion = 14.0f;
  init_elements(s, 0);
  EXPECT_NE(copy.kepler.sgp4_coef, s.kepler.sgp4_coef);
  EXPECT_EQ(copy.kepler.sgp4_coef->aodp, aodp);
  EXPECT_GT(s.kepler.sgp4_coef->aodp, aodp);
}

}  // namespace
}  // namespace tarvex
