// The track of a satellite from the list: computed on a private copy, so that the
// record's own sub-point and look angles stay those of the tracking cycle.
#include "app/app_state.h"
#include "orbit/sat_compute.h"
#include "predict/track.h"
#include "prefs/settings.h"

namespace tarvex {

int write_track(std::FILE* file, const Satellite& sat, const TimeRec& start, const TimeRec& end,
                AppState& app, const Settings& settings, const PredictUi& ui) {
  Satellite copy = sat;
  const LookConfig cfg = look_config(settings);
  const GeoPos observer = settings.observer;
  const GeoPos fixed = app.fixed_point;
  return write_track_with(file, sat.name, sat.kind, start, end, track_params(settings, app), &app.track, ui,
                          [&](const TimeRec& t, GeoPos& subsat, LookAngles& look) {
                            sat_compute(t, copy, nullptr, &observer, true, cfg, fixed);
                            subsat = copy.subsat;
                            look = copy.look;
                          });
}

}  // namespace tarvex
