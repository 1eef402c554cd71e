// The tick order of a headless run: the time, the link, "Auto sel", the remote
// calculation, the update, then what the update changed. The link is looked after here
// rather than in the cycle: a window leaves a failed link to the user, a station
// without one must get it back by itself.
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


// Keeps the controller link open: reports a failure once, then tries again at the next
// tick and after growing waits, without stopping the run.
class LinkKeeper {
 public:
  LinkKeeper(RotorLink& link, const std::function<void(const std::string&)>& say) : link_(link), say_(say) {}

  // Before a tick: true when the link is open (and was just opened when `reopened`).
  // `no_wait` tries to open it even while waiting to try again (the parking at the end).
  bool ensure(std::int64_t now_ms, bool& reopened, bool no_wait = false) {
    reopened = false;
    if (link_.link_is_open()) {
      if (link_.link_alive()) return true;
      lost("the controller closed the connection");
    }
    if (now_ms < next_try_ms_ && !no_wait) return false;
    if (link_.link_open() == 0) {
      const std::string name = link_description(link_.params);
      say_(down_ ? "link " + name + " is back" : "link " + name + " open");
      down_ = false;
      wait_ms_ = 0;
      reopened = true;
      return true;
    }
    link_.link_close();
    if (!down_) {
      std::string why = "cannot open " + link_description(link_.params);
      if (link_.params.link_type == kLinkSerial && !link_.serial_error().empty()) why += ": " + link_.serial_error();
      say_(why + "; trying again until it opens");
    }
    down_ = true;
    wait_ms_ = link_retry_wait_ms(wait_ms_);
    next_try_ms_ = now_ms + wait_ms_;
    return false;
  }

  // The link failed during a tick: close it and try again at the next tick.
  void lost(const std::string& why) {
    link_.link_close();
    if (!down_) say_("link " + link_description(link_.params) + " lost (" + why + "); reopening");
    down_ = true;
    next_try_ms_ = 0;
  }

 private:
  RotorLink& link_;
  const std::function<void(const std::string&)>& say_;
  bool down_ = false;
  int wait_ms_ = 0;
  std::int64_t next_try_ms_ = 0;
};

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
  AppState& app = run_.app();
  const Settings& s = run_.settings();
  LinkKeeper keeper(run_.link, hooks_.say);
  SatId uploaded = kNoSat;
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
    app.now = now;
    bool reopened = false;
    const bool link_up = options_.use_link && keeper.ensure(monotonic_ms(), reopened);
    if (app.auto_sel) {
      // The followed satellite's elevation at the last tick, unrounded: rounded to the
      // window's one decimal, 0.04 would read as below a horizon of 0.01 while the
      // satellite is still up, and its own current pass would be chosen again.
      const Satellite* f = followed_sat(app);
      run_.auto_select(f && !f->look.failed ? static_cast<float>(rad_to_deg(f->look.elev)) : -90.0f);
    }
    if (s.calc_remote && link_up && (reopened || uploaded != app.followed)) {
      if (run_.remote_calc(true)) {
        uploaded = app.followed;
      } else {
        keeper.lost("the remote calculation could not start");
        uploaded = kNoSat;
      }
    }
    const RunUpdate u = run_.update(now);
    if (u.write_failed) keeper.lost("a write failed");
    if (u.followed_changed) {
      if (const Satellite* f = followed_sat(app)) {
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
  bool reopened = false;
  if (options_.use_link && keeper.ensure(monotonic_ms(), reopened, true)) {
    if (s.calc_remote) send_cmd(run_.link, "run_calc=0\n");
    run_.park();
    run_.link.link_close();
  } else if (options_.dry_run) {
    run_.park();
  }
}

}  // namespace tarvex
