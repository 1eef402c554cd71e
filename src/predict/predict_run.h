// Pass prediction over a date range: all passes of one satellite, of every selected
// satellite sorted by rise time, and the next-pass text of the followed satellite.
#pragma once

#include <optional>

#include <string>

#include "orbit/records.h"
#include "predict/pass_search.h"
#include "platform/ui_sink.h"
#include "predict/track.h"

namespace tarvex {

struct Settings;

// The thresholds of a prediction run (the prediction window's "^Horizon" and "^Detect",
// degrees x 3.14159262/180 without the 0.01 the settings add) and what stays fixed.
struct PredictParams {
  float horizon = 0;      // rad
  float detect = 0;       // rad
  float flip_elev = 0;    // rad, "Passflip_start_elev"
  GeoPos observer;
  int threads = 1;        // satellites predicted side by side; the result is the same
};

// Thresholds given in degrees as the prediction window takes them.
float predict_window_angle(double degrees);

PredictParams predict_params(const Settings& settings);

// All passes of `sat` from the full hour of `start` to `end`; each found pass is also
// left in `sat.pass`. `nsats` below 2 shows a progress window.
// The pass of `sat` already up at `start` (a whole second), from its real rise, when it
// counts under `p`'s thresholds: a prediction from `start` passes over it.
std::optional<PassInfo> pass_in_progress(const Satellite& sat, const TimeRec& start, const PredictParams& p);

PassList predict_sat(Satellite& sat, const TimeRec& start, const TimeRec& end, int nsats,
                     const PredictParams& params, UiSink& ui);

// The passes of every selected (and, with `include_visible`, visible) satellite from
// `start` over `range` (its months and days), sorted by rise time; passes that rise in
// the same second keep the satellite order.
PassList predict_all(SatList& sats, bool include_visible, const TimeRec& start, const TimeRec& range,
                     const PredictParams& params, UiSink& ui);

// End of a prediction: `start` plus the days and months of `range`, normalised.
TimeRec predict_end(const TimeRec& start, const TimeRec& range);

// Writes the next pass of `sat` (searched from `now` over a day, or `given`) as the
// lines of the main window's message area; for a `given` pass its track is rebuilt
// into `track`.
void next_pass_text(UiSink& ui, Satellite& sat, const PassInfo* given, int skip, const TimeRec& now,
                    const Settings& settings, const TrackInputs& inputs, PassTrack* track);

}  // namespace tarvex
