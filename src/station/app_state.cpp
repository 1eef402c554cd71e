/*
 * Helpers that read AppState: satellites looked up by id, the tick interval in force and the track
 * inputs.
 */
#include "station/app_state.h"

namespace tarvex {

Satellite* followed_sat(AppState& app) { return sat_by_id(app.sats, app.followed); }

Satellite* auto_selected_sat(AppState& app) { return sat_by_id(app.sats, app.auto_selected); }

// A given 0 still wins; only an unset value falls back to the setting.
float rep_time_in_force(const AppState& app, const Settings& s) { return app.rep_time_given.value_or(s.rep_time); }

TrackInputs track_inputs(const AppState& app) {
  TrackInputs in;
  in.max_azimspeed = app.max_azimspeed;
  in.fixed_point = app.fixed_point;
  return in;
}

}  // namespace tarvex
