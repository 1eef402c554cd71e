// The pass search: steps simulated time through the look angles of one object, coarse
// while it is below the horizon or a pass is to be skipped, one second at a time from
// the rise through the highest point to the set. It allocates nothing, so it can run
// for every second of a month-long prediction.
#pragma once

#include <cstdint>

#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/records.h"
#include "orbit/timeconv.h"

namespace tarvex {

// Why a search found no pass: it reached its end, or it gave up on an object that
// stayed up (or down) for one orbit's search.
enum class NoPass : std::int8_t { kSearchEnd = 0, kNeverSets, kNeverRises };

struct PassQuery {
  TimeRec start_tm;          // UTC; on return: where the search stopped
  TimeRec end_tm;            // UTC; before the start means start + 1 day
  float min_max_elev = 0;    // rad: a pass counts only with this maximum ("Detect")
  float horizon = 0;         // rad: rise and set threshold ("Horizon")
  float flip_elev = 0;       // rad: bounds the high-pass manoeuvre
  char dir_filter = 0;       // 's' southbound only, 'n' northbound only, else all
  NoPass no_pass = NoPass::kSearchEnd;  // on a return of 0: why
};

// One orbit's search: how long an object may stay up before the search says it never
// sets, and, where its sky track repeats within that time, how long it may stay down
// before it says it never rises. Without it a search that walks back to the rise of a
// pass in progress would walk back for ever from an object that never sets.
struct PassSpan {
  std::int64_t seconds = 86400;
  bool judges_rising = false;
};

// For a satellite one orbit, at least a sidereal day (the Earth's turn brings a low
// orbit over another horizon) and at most 30 days; the Sun and the Moon a day, never rising judged
// for the Sun alone (the Moon's declination moves too fast to say it from one day).
// An orbit judges rising when its track over the ground repeats every sidereal day:
// one or two revolutions in it, within 1 %.
PassSpan pass_span(const Satellite& sat);

// Where a search gives up: the second `at` (none with kSearchEnd: in state 2, or in
// state 1 when the span does not judge rising), the reason, and whether the sample at
// hand is there (`now`).
struct PassGiveUp {
  NoPass why = NoPass::kSearchEnd;
  std::int64_t at = 0;
  bool now = false;
};

// Both searches keep one: it knows where the present stretch of one state began (its
// first sample) and so where the search gives up, the same second for both.
class PassGiveUpWatch {
 public:
  PassGiveUpWatch(const PassSpan& span, int skip) : span_(span), skip_(skip) {}
  // At every sample `when` in `state`; `aos` is the pass's rise (states 3 and 4).
  PassGiveUp at(int state, std::int64_t when, std::int64_t aos) {
    if (state != state_) {
      state_ = state;
      from_ = when;
    }
    PassGiveUp g;
    if (state == 0) g = {NoPass::kNeverSets, skip_ ? from_ + span_.seconds : from_ - span_.seconds};
    else if (state == 1 && span_.judges_rising) g = {NoPass::kNeverRises, from_ + span_.seconds};
    else if (state >= 3) g = {NoPass::kNeverSets, aos + span_.seconds};
    if (g.why != NoPass::kSearchEnd) g.now = (state == 0 && !skip_) ? when <= g.at : when >= g.at;
    return g;
  }
  // The search ends without a pass, at its end or where it gave up; `last` is the last
  // second it sampled. Returns 0 for find_pass.
  static int stop(PassQuery& q, const PassGiveUp& g, std::int64_t last) {
    q.no_pass = g.now ? g.why : NoPass::kSearchEnd;
    q.start_tm = unix_to_tm(last);
    return 0;
  }

 private:
  const PassSpan& span_;
  int skip_;
  int state_ = -1;
  std::int64_t from_ = 0;
};

// The coarse step over a pass in progress: forward past it with skip, back to its rise
// without.
inline constexpr std::int64_t pass_skip_step(int skip) { return skip ? 1201 : -1199; }

// The pass ends at `when` (at or below the horizon). When the query takes it (highest
// point high enough, direction accepted) the pass is finished, the query's start moved
// to `when`, and the result is true; otherwise the search goes on kAfterRefusedPass
// seconds later.
inline constexpr std::int64_t kAfterRefusedPass = 1201;
bool pass_taken(PassInfo& pass, PassQuery& q, std::int64_t when);

// Searches the next pass of `sat` seen from `observer`. Returns 1 and fills `pass`
// (links and `sat` untouched) when one is found, 0 otherwise. Without `skip` a pass in
// progress at the start is reported from its real rise; with `skip` it is passed over.
int find_pass(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip);

// The same search stepping through every second it names (find_pass_core over the
// object's own angles). find_pass gives what this gives, to the last bit, with far
// fewer propagations: it is kept as the measure the faster search is tested against.
int find_pass_reference(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& query, int skip);

// The search itself around any source of angles. `src.look(when, look)` gives the
// elevation and azimuth of the object at Unix second `when`; `src.position(when, pos)`
// its sub-point. Sub-points and broken-down times are only taken where the pass
// records them (rise, maximum, set): every other second needs the elevation alone.
template <class Source>
int find_pass_core(const GeoPos& observer, bool sun_or_moon, PassInfo& pass, PassQuery& q,
                   int skip, Source& src, const PassSpan& span = PassSpan{}) {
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
  q.no_pass = NoPass::kSearchEnd;
  PassGiveUpWatch watch(span, skip);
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
    const PassGiveUp give_up = watch.at(state, when, pass.aos_time);
    if (when >= end || give_up.now) {
      settle();
      return PassGiveUpWatch::stop(q, give_up, last);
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
          when += pass_skip_step(skip) + extra;
          continue;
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
          if (pass_taken(pass, q, when)) return 1;
          when += kAfterRefusedPass + extra;
          state = 0;
          continue;
        }
        break;
    }
    when += 1 + extra;
  }
}

}  // namespace tarvex
