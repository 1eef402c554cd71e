/*
 * Runs one scheduled rendering, guarded by the shared flags. background_busy is set on entry, so a
 * rendering already running sees it at its next row and stops.
 */
#include "map/map_render.h"

namespace tarvex {

BackgroundOutcome run_background_rendering(MapRenderFlags& flags, const std::string& map_path, const MapView& view,
                                           const Settings& s, RGBI& canvas, MapBackground& bg, UiSink& sink,
                                           const MapRenderHooks& hooks) {
  flags.background_busy = true;
  if (!canvas.enable_update) return BackgroundOutcome::Skipped;
  flags.redraw_under_way = true;
  flags.background_busy = false;
  canvas.enable_update = false;
  MapRenderHooks h = hooks;
  bool gone = false;
  // A request that arrives while the toolkit runs an event sets background_busy again and stops
  // render_background at the next row; `gone` records that the canvas no longer exists.
  h.before_row = [&] {
    if (hooks.before_row && !hooks.before_row()) gone = true;
    return !gone && !flags.background_busy;
  };
  render_background(map_path, view, canvas, sink, h);
  if (gone) {
    flags.background_busy = false;
    flags.redraw_under_way = false;
    return BackgroundOutcome::Abandoned;
  }
  BackgroundOutcome outcome = BackgroundOutcome::Rendered;
  if (flags.background_busy) {
    flags.background_busy = false;
    outcome = BackgroundOutcome::Restart;
  } else {
    draw_raster(canvas, view, s);
  }
  keep_background(canvas, bg);
  canvas.enable_update = true;
  flags.redraw_under_way = false;
  return outcome;
}

}  // namespace tarvex
