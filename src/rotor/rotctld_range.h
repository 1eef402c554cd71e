// What a rotctld daemon says its rotator can reach ("dump_state"), degrees.
#pragma once

namespace tarvex {

struct RotctldRange {
  bool known = false;  // false: the daemon did not say (or gave nothing usable)
  double min_az = 0, max_az = 360;
  double min_el = 0, max_el = 90;
};

}  // namespace tarvex
