// The pace of a headless run: each tick's station time, handed to Run::tick (the link,
// "Auto sel", the remote calculation, the update), then what the update changed. The
// run keeps the link from the start: a station without a user must get it back by
// itself.
#include "station/headless.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/timing.h"
#include "rotor/protocol.h"

namespace tarvex {
namespace {

TimeRec time_at_ms(std::int64_t unix_ms) {
  const std::int64_t secs = unix_ms >= 0 ? unix_ms / 1000 : -((-unix_ms + 999) / 1000);
  TimeRec t = unix_to_tm(secs);
  t.msec = static_cast<int>(unix_ms - secs * 1000);
  return t;
}


}  // namespace

HeadlessStation::HeadlessStation(Run& run, const HeadlessOptions& options, HeadlessHooks hooks)
    : run_(run), options_(options), hooks_(std::move(hooks)) {
  if (!hooks_.say) hooks_.say = [](const std::string&) {};
  if (!hooks_.stop) hooks_.stop = [] { return false; };
  const ClockOffsets offsets = run_.offsets();
  sim_start_ms_ = options_.from ? unix_millis(*options_.from) : unix_millis(now_utc(0, &offsets));
  // No set can have happened before the first tick.
  run_.cycle.prev_shown_elev = -90;
}

TimeRec HeadlessStation::station_time() {
  return options_.simulated ? time_at_ms(sim_start_ms_ + ticks_ * options_.rep_ms) : run_.clock_now();
}

void HeadlessStation::run_ticks() {
  run_.keep_link(options_.use_link);
  const std::optional<std::int64_t> until_ms =
      options_.until ? std::optional(unix_millis(*options_.until)) : std::nullopt;

  const std::int64_t start_mono = monotonic_ms();
  std::int64_t next_tick = start_mono;
  while (!hooks_.stop()) {
    const TimeRec now = station_time();
    if (until_ms && unix_millis(now) > *until_ms) break;
    if (unix_millis(now) >= kEndTimeUnix * 1000) {
      // The program's times end with 2099; a simulated clock must not run on silently.
      hooks_.say("the station time has reached 2100-01-01, past the times the program computes");
      break;
    }
    const RunUpdate u = run_.tick(now, monotonic_ms());
    if (u.followed_changed) {
      if (const Satellite* f = followed_sat(run_.app())) {
        hooks_.say("following " + f->name);
        run_.find_followed_pass();
      }
    }
    ++ticks_;
    if (options_.simulated) {
      const double station_ms = static_cast<double>(ticks_ * options_.rep_ms);
      next_tick = start_mono + static_cast<std::int64_t>(station_ms / options_.speed);
    } else {
      next_tick += options_.rep_ms;
      // Ticks that fell due while this one ran are dropped, as the window's timer does.
      const std::int64_t now_mono = monotonic_ms();
      if (next_tick < now_mono) next_tick += ((now_mono - next_tick) / options_.rep_ms + 1) * options_.rep_ms;
    }
    sleep_until_ms(next_tick, hooks_.stop);
  }

  // The parking position goes out once more, over a link reopened for it if need be.
  if (options_.use_link) run_.finish(monotonic_ms());
  else if (options_.dry_run) run_.park();
}

}  // namespace tarvex
