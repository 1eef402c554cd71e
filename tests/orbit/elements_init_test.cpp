#include "orbit/elements_init.h"

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "orbit/sgp4.h"

namespace tarvex {
namespace {

TEST(InitElements, MeanMotionKeepsFullPrecisionUntilEdited) {
  Satellite s;
  s.kepler.epoch_year = 118;
  s.kepler.epoch_day = 20.5f;
  s.kepler.mean_motion_read = 15.23813118;
  s.kepler.mean_motion = static_cast<float>(s.kepler.mean_motion_read);
  init_elements(s, 0);
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.xno, 15.23813118 * 2 * kPiD / 1440);
  s.kepler.mean_motion = 15.5f;  // edited
  init_elements(s, 0);
  EXPECT_DOUBLE_EQ(s.kepler.sgp4_in.xno, 15.5 * 2 * kPiD / 1440);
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
