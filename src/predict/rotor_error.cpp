#include "predict/rotor_error.h"

#include <cmath>

#include "orbit/angles.h"

namespace tarvex {
namespace {

constexpr float kFullTurn = 6.28318524f;

// An angle brought into 0..2pi. Far from that range a float step exceeds a turn, so
// adding turns would never get there (and never ends on an infinity): such angles are
// reduced by the exact remainder first. Not a number, or an infinity, gives NaN.
float into_turn(float a) {
  if (!(std::fabs(a) < 4 * kFullTurn)) a = std::fmod(a, kFullTurn);
  while (a < 0) a += kFullTurn;
  while (a >= kFullTurn) a -= kFullTurn;
  return a;
}

// Angle between two directions given in radians, degrees.
float angle_deg(float el1, float az1, float el2, float az2) {
  double p = std::cos(el1) * std::cos(az1) * std::cos(el2) * std::cos(az2) +
             std::cos(el1) * std::sin(az1) * std::cos(el2) * std::sin(az2) +
             std::sin(el1) * std::sin(el2);
  if (p > 1) p = 1;
  if (p < -1) p = -1;
  return static_cast<float>(std::acos(p) * 180.0 / kPiD);
}

float clip(float value, float around, float limit) {
  if (value > around + limit) return around + limit;
  if (value < around - limit) return around - limit;
  return value;
}

}  // namespace

float RotorAzError::operator()(const LookAngles* current, const LookAngles* target, float speed) {
  if (!current || !target) {
    reset();
    return 0;
  }
  const float cur_az = into_turn(current->azim);
  const float tgt_az = into_turn(target->azim);
  if (remembered_ == kUnset || speed == 0) {
    remembered_ = tgt_az;
  } else {
    // Both angles lie within a turn (or are NaN), so these loops run at most once.
    double d = (tgt_az - remembered_) * 180.0 / kPiD;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    if (std::fabs(d) >= speed) {
      const float move = speed * kPiFlip / 180.0f;
      remembered_ += d > 0 ? move : -move;
    } else {
      remembered_ = tgt_az;
    }
    remembered_ = into_turn(remembered_);
  }
  if (speed == 0) return angle_deg(current->elev, cur_az, target->elev, tgt_az);
  return angle_deg(target->elev, tgt_az, target->elev, remembered_);
}

float RotorSpeedError::operator()(LookAngles* look, float ax_maxspeed, float ey_maxspeed) {
  if (!look) {
    reset();
    return 0;
  }
  const LookAngles wanted = *look;
  if (!first_) {
    if (ey_maxspeed != 0) {
      look->elev = clip(look->elev, elev_, ey_maxspeed);
      look->y_angle = clip(look->y_angle, y_, ey_maxspeed);
    }
    if (ax_maxspeed != 0) {
      look->azim = clip(look->azim, azim_, ax_maxspeed);
      look->x_angle = clip(look->x_angle, x_, ax_maxspeed);
    }
  }
  elev_ = look->elev;
  azim_ = look->azim;
  x_ = look->x_angle;
  y_ = look->y_angle;
  first_ = false;
  const double daz = wanted.azim - look->azim;
  const double del = wanted.elev - look->elev;
  const double across = daz * std::cos(look->elev);
  return static_cast<float>(std::sqrt(across * across + del * del) * 180.0 / kPiD);
}

}  // namespace tarvex
