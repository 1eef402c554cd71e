// The rotor position last computed for the followed satellite: read by the displays
// and by the external programs.
#pragma once

namespace tarvex {

struct RotorOut {
  bool valid = false;
  float elev = 0;       // degrees
  float azim = 0;       // degrees, may be negative after a flip
  float x = 0;          // degrees
  float y = 0;          // degrees
  bool east = false;
  float point_err = 0;  // degrees
};

}  // namespace tarvex
