// A run without a window, for a station on a small board without a screen (tarvex-cli
// station): the tracking cycle ticks on the clock, or on a simulated one; the
// controller link is kept open through failures; with "Calc_remote" the controller's
// calculation is started at every (re)opening and whenever another satellite is
// followed; the parking position goes out once at the end. Progress is said line by
// line through a hook; what the cycle outputs goes to the run's view.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "orbit/records.h"
#include "station/run.h"

namespace tarvex {

struct HeadlessOptions {
  std::int64_t rep_ms = 1000;    // station time between ticks
  // A simulated clock: tick k is k * rep_ms after the start whatever the machine's pace,
  // so a dry run gives the same lines every time.
  bool simulated = false;
  std::optional<TimeRec> from;   // its start (UTC); unset: the run's clock at the start
  double speed = 1;              // it runs this many times as fast as the real one
  std::optional<TimeRec> until;  // the run ends after this station time (UTC)
  bool use_link = false;         // drive the run's link (its params set)
  bool dry_run = false;          // no link: the outputs are only shown, the parking too
};

struct HeadlessHooks {
  std::function<void(const std::string& line)> say;  // one line of progress, no line end
  std::function<bool()> stop;                        // true: end at the next look
};

class HeadlessStation {
 public:
  // `run` must have its satellites and settings in place: the simulated start is read
  // from its clock here.
  HeadlessStation(Run& run, const HeadlessOptions& options, HeadlessHooks hooks);

  // The station time of the next tick; before run_ticks, that of the first.
  TimeRec station_time();

  // Ticks until `stop` or past `until`, then parks the rotor once, over a link reopened
  // for it if need be, and closes the link.
  void run_ticks();

 private:
  Run& run_;
  HeadlessOptions options_;
  HeadlessHooks hooks_;
  std::int64_t sim_start_ms_ = 0;
  std::int64_t ticks_ = 0;
};

}  // namespace tarvex
