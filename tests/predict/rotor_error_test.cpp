#include "predict/rotor_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvex {
namespace {

LookAngles dir(double elev_deg, double azim_deg) {
  LookAngles l;
  l.elev = static_cast<float>(elev_deg * 3.14159262 / 180);
  l.azim = static_cast<float>(azim_deg * 3.14159262 / 180);
  return l;
}

TEST(RotorAzError, RotorTurnsAtMostTheSpeedPerSample) {
  struct Row {
    double target_az;
    float speed;
    double error;  // degrees
  };
  // One rotor, fed the rows in order.
  const Row rows[] = {
      {0, 10, 0},     // first call: the rotor starts on the target
      {30, 10, 20},   // turned 10 of 30
      {30, 10, 10},
      {30, 10, 0},    // exactly the speed away: one more full step
      {-20, 10, 40},  // negative azimuths count from north: 350 degrees, 40 back
      {350, 10, 20},  // turned from 20 back through north to 10
      {5, 10, 0},     // within one step: the rotor reaches the target
  };
  RotorAzError e;
  LookAngles prev = dir(0, 0);
  for (const Row& r : rows) {
    const LookAngles t = dir(0, r.target_az);
    EXPECT_NEAR(e(&prev, &t, r.speed), r.error, 2e-3) << r.target_az;
    prev = t;
  }
  EXPECT_EQ(e(nullptr, nullptr, 10), 0);
  const LookAngles far = dir(0, 120);
  EXPECT_NEAR(e(&prev, &far, 10), 0, 1e-6);  // forgotten: starts on the target again
}

TEST(RotorAzError, WithoutSpeedItIsTheAngleMoved) {
  RotorAzError e;
  const LookAngles a = dir(10, 350), b = dir(10, 20);
  const double expected =
      std::acos(std::cos(0.17453292) * std::cos(0.17453292) * std::cos(0.52359877) +
                std::sin(0.17453292) * std::sin(0.17453292)) * 180 / 3.14159262;
  EXPECT_NEAR(e(&a, &b, 0), expected, 1e-3);
}

// Azimuths far outside a turn, or infinite, kept the wrapping loops going for ever: a
// float step there is larger than the turn they add. Such a call must end, and the
// next sane one give a sane answer.
TEST(RotorAzError, WildAnglesAndSpeedsEndAndTheRotorRecovers) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (float wild : {kInf, -kInf, 1e30f, -1e30f, 4e7f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(wild);
    RotorAzError e;
    const LookAngles sane = dir(10, 30);
    LookAngles odd = sane;
    odd.azim = wild;
    e(&sane, &sane, 10);
    e(&sane, &odd, 10);
    e(&odd, &sane, wild);
    e(&odd, &odd, 0);
    const LookAngles next = dir(10, 35);
    EXPECT_TRUE(std::isfinite(e(&sane, &next, 10)));
  }
}

TEST(RotorSpeedError, ClipsEachAxisToItsLimit) {
  RotorSpeedError e;
  LookAngles l = dir(10, 100);
  EXPECT_EQ(e(&l, 0.01f, 0.01f), 0);  // the first call clips nothing
  LookAngles next = dir(10, 100);
  next.elev += 0.05f;
  next.azim -= 0.03f;
  const LookAngles wanted = next;
  const float err = e(&next, 0.01f, 0.02f);
  EXPECT_FLOAT_EQ(next.elev, l.elev + 0.02f);
  EXPECT_FLOAT_EQ(next.azim, l.azim - 0.01f);
  const double daz = (wanted.azim - next.azim) * std::cos(next.elev);
  const double del = wanted.elev - next.elev;
  EXPECT_NEAR(err, std::sqrt(daz * daz + del * del) * 180 / 3.14159262, 1e-4);
  LookAngles free = dir(80, 300);  // no limits: nothing clipped
  EXPECT_EQ(e(&free, 0, 0), 0);
  EXPECT_EQ(e(nullptr, 0, 0), 0);
  LookAngles jump = dir(0, 0);
  EXPECT_EQ(e(&jump, 0.01f, 0.01f), 0);  // after a reset: first call again
}

}  // namespace
}  // namespace tarvex
