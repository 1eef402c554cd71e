// The pass search: steps simulated time through the look angles of one object, coarse
// while it is below the horizon or a pass is to be skipped, one second at a time from
// the rise through the highest point to the set. It allocates nothing, so it can run
// for every second of a month-long prediction.
#pragma once

#include <cstdint>

#include "orbit/look.h"
#include "orbit/records.h"
#include "orbit/timeconv.h"

namespace tarvex {

struct PassQuery {
  TimeRec start_tm;          // UTC; on return: where the search stopped
  TimeRec end_tm;            // UTC; before the start means start + 1 day
  float min_max_elev = 0;    // rad: a pass counts only with this maximum ("Detect")
  float horizon = 0;         // rad: rise and set threshold ("Horizon")
  float flip_elev = 0;       // rad: bounds the high-pass manoeuvre
  char dir_filter = 0;       // 's' southbound only, 'n' northbound only, else all
};

// Searches the next pass of `sat` seen from `observer`. Returns 1 and fills `pass`
// (links and `sat` untouched) when one is found, 0 otherwise. Without `skip` a pass in
// progress at the start is reported from its real rise; with `skip` it is passed over.
int find_pass(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip);

// The same search stepping through every second it names (find_pass_core over the
// object's own angles). find_pass gives what this gives, to the last bit, with far
// fewer propagations: it is kept as the measure the faster search is tested against.
int find_pass_reference(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip);

// 270 degrees: a flip that starts beyond it is taken from the negative side.
inline constexpr float kAzim270 = static_cast<float>(270.0 * 3.14159262 / 180.0);

// The search itself around any source of angles. `src.look(when, look)` gives the
// elevation and azimuth of the object at Unix second `when`; `src.position(when, pos)`
// its sub-point. Sub-points and broken-down times are only taken where the pass
// records them (rise, maximum, set): every other second needs the elevation alone.
template <class Source>
int find_pass_core(const GeoPos& observer, bool sun_or_moon, PassInfo& pass, PassQuery& q,
                   int skip, Source& src) {
  std::int64_t when = tm_to_unix(q.start_tm);
  std::int64_t end = tm_to_unix(q.end_tm);
  if (end < when) end = when + 86400;
  const auto clear = [&pass] {
    const SatId sat = pass.sat;
    pass = PassInfo{};
    pass.sat = sat;
  };
  clear();
  const std::int64_t extra = sun_or_moon ? 10 : 0;
  std::int64_t last = when;
  int state = 0;
  bool max_pending = false, los_pending = false;
  const auto settle = [&] {
    if (max_pending) {
      pass.max_tm = unix_to_tm(pass.max_time);
      src.position(pass.max_time, pass.max_pos);
      max_pending = false;
    }
    if (los_pending) {
      pass.los_tm = unix_to_tm(pass.los_time);
      src.position(pass.los_time, pass.los_pos);
      los_pending = false;
    }
  };
  LookAngles look;
  for (;;) {
    if (when >= end) {
      settle();
      q.start_tm = unix_to_tm(last);
      return 0;
    }
    look = LookAngles{};
    src.look(when, look);
    last = when;
    const float el = look.elev;
    switch (state) {
      case 0:
        if (el < q.horizon) {
          clear();
          max_pending = los_pending = false;
          state = 1;
        } else {
          when += skip ? 1200 : -1200;
        }
        break;
      case 1:
        if (el >= q.horizon) {
          when -= 61;
          state = 2;
        } else {
          when += 60;
        }
        break;
      case 2:
        if (el >= q.horizon) {
          pass.aos_time = when;
          pass.aos_tm = unix_to_tm(when);
          src.position(when, pass.aos_pos);
          // The highest point so far is the rise itself. Starting from 0 instead would
          // take a horizon below 0 for the way down at once, and lose the pass.
          pass.max_time = when;
          pass.max_elev = el;
          max_pending = true;
          state = 3;
        }
        break;
      case 3:
        if (el < q.flip_elev) {
          pass.flip_start_time = when;
          pass.flip_start_look = look;
        }
        if (el < pass.max_elev) {
          settle();
          pass.east = observer.lon < pass.max_pos.lon ? 1 : 0;
          pass.southbound = pass.max_pos.lat < pass.aos_pos.lat ? 1 : 0;
          state = 4;
        } else {
          pass.max_time = when;
          pass.max_elev = el;
          max_pending = true;
        }
        break;
      default:
        if (el > q.flip_elev) {
          pass.flip_end_time = when;
          pass.flip_end_look = flip_pointing(look, true);
        }
        pass.los_time = when;
        los_pending = true;
        if (el <= q.horizon) {
          settle();
          const bool dir_ok = q.dir_filter == 's'   ? pass.southbound != 0
                              : q.dir_filter == 'n' ? pass.southbound == 0
                                                    : true;
          if (pass.max_elev >= q.min_max_elev && dir_ok) {
            if (pass.flip_start_look.azim > kAzim270) pass.flip_start_look.azim -= 6.283185f;
            q.start_tm = unix_to_tm(when);
            return 1;
          }
          when += 1200;
          state = 0;
        }
        break;
    }
    when += 1 + extra;
  }
}

}  // namespace tarvex
