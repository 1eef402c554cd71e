// One run of the program: the station (settings, run-time state, satellite list), the
// rotor link, the tracking cycle, the clock and the controller polls. tarvex and
// tarvex-cli (station, rotctld) each construct one Run and drive it; neither assembles
// link, cycle and clock itself. The windows reach it by reference.
#pragma once

#include "orbit/clock.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/port_search.h"
#include "rotor/reply_poll.h"
#include "station/app_state.h"
#include "station/station.h"
#include "station/tracking.h"

namespace tarvex {

class Run {
 public:
  Run() { cycle.link = &link; }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  AppState& app() { return station.app; }
  const AppState& app() const { return station.app; }
  Settings& settings() { return station.settings; }
  const Settings& settings() const { return station.settings; }

  Station station;
  RotorLink link;
  TrackingCycle cycle;
  UtcClock clock;
  PortSearch port_search;
  PollShared polls;  // one for the run: only one reply poll reads the link at a time
};

}  // namespace tarvex
