/*
 * Copies the few settings fields that the clock and the observer geometry read into their own
 * small records.
 */
#include "prefs/settings.h"

namespace tarvex {

ClockOffsets clock_offsets(const Settings& s, float rep_time) {
  ClockOffsets off;
  off.hour_offset = s.hour_offset;
  off.sec_offset = s.sec_offset;
  off.rep_time = rep_time;
  return off;
}

LookConfig look_config(const Settings& s) {
  LookConfig c;
  c.x_at_disc = s.x_at_disc;
  c.highpass_flip = s.highpass_flip;
  c.passflip_if_maxelev = s.passflip_if_maxelev;
  return c;
}

}  // namespace tarvex
