// The track of a satellite from the list: computed on a private copy, so that the
// record's own sub-point and look angles stay those of the tracking cycle.
#include "orbit/sat_compute.h"
#include "predict/track.h"
#include "prefs/settings.h"

namespace tarvex {

int write_track(std::FILE* file, const Satellite& sat, const TimeRec& start, const TimeRec& end,
                const Settings& settings, const TrackInputs& inputs, PassTrack* track, UiSink& ui) {
  Satellite copy = sat;
  const LookConfig cfg = look_config(settings);
  const GeoPos observer = settings.observer;
  const GeoPos fixed = inputs.fixed_point;
  return write_track_with(file, sat.name, sat.kind, start, end, track_params(settings, inputs.max_azimspeed),
                          track, ui,
                          [&](const TimeRec& t, GeoPos& subsat, LookAngles& look) {
                            sat_compute(t, copy, nullptr, &observer, true, cfg, fixed);
                            subsat = copy.subsat;
                            look = copy.look;
                          });
}

}  // namespace tarvex
