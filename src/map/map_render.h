// The background rendering of the map canvas as the window schedules it: map image and
// raster into the canvas, then kept as the background copy of the shading. At most one
// runs at a time; a request while one runs makes it stop at its next row, and a fresh
// rendering follows. The scheduling itself (an idle callback) is the window's.
#pragma once

#include <string>

#include "map/map_draw.h"
#include "map/map_image.h"
#include "map/map_view.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "raster/rgbdraw.h"

namespace tarvex {

struct MapRenderFlags {
  bool background_busy = false;        // a rendering was requested while one ran
  bool redraw_under_way = false;       // a rendering is running
  bool scroll_set_by_program = false;  // the scroll bars are being set from the view
};

// While either is set, the tracking update draws nothing: no symbol may land in a
// canvas that is being rendered and then kept as background.
inline bool map_rendering(const MapRenderFlags& f) { return f.background_busy || f.redraw_under_way; }

enum class BackgroundOutcome {
  Rendered,  // the background copy is new
  Restart,   // a newer request came in meanwhile: the caller asks for another rendering
  Skipped,   // canvas updates are off (another rendering runs): it will stop and restart
  Abandoned, // before_row said the canvas is gone: nothing more was touched
};

// One run of the scheduled rendering. `hooks.before_row` lets the toolkit run one
// event; a request that arrives then (background_busy set again) stops the rendering.
// When before_row returns false the canvas no longer exists (its window was closed
// while events ran) and is not touched again. Otherwise the caller draws the overlays
// afterwards, whatever the outcome.
BackgroundOutcome run_background_rendering(MapRenderFlags& flags, const std::string& map_path, const MapView& view,
                                           const Settings& s, RGBI& canvas, MapBackground& bg, UiSink& sink,
                                           const MapRenderHooks& hooks = {});

}  // namespace tarvex
