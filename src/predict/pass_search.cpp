#include "predict/pass_search.h"

#include "orbit/angles.h"

namespace tarvex {

LookAngles flip_pointing_limited(const LookAngles& look) {
  LookAngles r = look;
  const float h = look.in_degrees ? 180.0f : kPiFlip;
  const float f = look.in_degrees ? 360.0f : kTwoPiFlip;
  r.elev = h - look.elev;
  r.azim = look.azim - h;
  if (r.azim < 0) r.azim += f;
  if (r.azim > f) r.azim -= f;
  if (r.azim > 1.5f * h) r.azim -= f;
  return r;
}

}  // namespace tarvex
