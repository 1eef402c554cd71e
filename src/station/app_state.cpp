#include "station/app_state.h"

namespace tarvex {

Satellite* followed_sat(AppState& app) { return sat_by_id(app.sats, app.followed); }

Satellite* auto_selected_sat(AppState& app) { return sat_by_id(app.sats, app.auto_selected); }

TrackInputs track_inputs(const AppState& app) {
  TrackInputs in;
  in.max_azimspeed = app.max_azimspeed;
  in.fixed_point = app.fixed_point;
  return in;
}

}  // namespace tarvex
