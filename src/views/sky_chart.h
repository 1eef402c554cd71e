// The sky at a glance: the passes of several satellites over the coming hours as a
// timeline, one row per satellite and one box per pass from rise to set, shaded by the
// pass's maximum elevation, under a time axis in the user's local time. The layout,
// the search and the drawing are here so that tarvex-cli sky and the "Sky" window
// draw the same picture; the window only adds the clicks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "predict/predict_run.h"
#include "raster/rgbdraw.h"

namespace tarvex {

inline constexpr int kSkyHoursDefault = 8;
inline constexpr int kSkyHoursMin = 1;
inline constexpr int kSkyHoursMax = 48;

struct SkyLayout {
  std::int64_t start_unix = 0;  // left end of the axis: the full hour (UTC) of the moment
  std::int64_t end_unix = 0;    // right end
  std::int64_t now_unix = 0;    // the moment itself, drawn as a line
  float utc_offset = 0;         // hours, "Localtime_UTCOffset"
  int label_w = 0;              // pixels of the name column
  int plot_w = 0;               // pixels of the axis
  int top_h = 0;                // pixels above the first row
  int row_h = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
};

struct SkyRowName {
  SatId sat = kNoSat;
  std::string name;
};

struct SkyBox {
  int row = 0;
  int x0 = 0, x1 = 0;  // first and last column, both drawn
  int y0 = 0, y1 = 0;
  PassInfo pass;
};

SkyLayout sky_layout(const std::vector<SkyRowName>& rows, const TimeRec& now, int hours, float utc_offset);

// Column of a moment on the axis (not held to the axis: a moment outside it gives a
// column outside it).
int sky_x(const SkyLayout& l, std::int64_t unix_seconds);

// One box per pass of a satellite with a row that overlaps the axis, held to the axis.
std::vector<SkyBox> sky_boxes(const SkyLayout& l, const std::vector<SkyRowName>& rows, const PassList& passes);

// The box under a pixel; null when there is none.
const SkyBox* sky_box_at(const std::vector<SkyBox>& boxes, int x, int y);

// The colour of a box for a pass as high as `max_elev` (rad).
RgbColor sky_shade(float max_elev);

// Draws the whole chart into `out` (renewed to the layout's size).
void draw_sky(RGBI& out, const SkyLayout& l, const std::vector<SkyRowName>& rows, const std::vector<SkyBox>& boxes);

// The passes of the normal satellites of `work` that rise before the end of `l`'s axis
// or are in progress at its start, as the prediction searches them (the pass search of
// predict_sat, and for a pass in progress at the start its real rise), sorted by rise.
// `ui` hears the progress, one step per satellite, and may cancel: the passes found so
// far are returned and `cancelled` is set.
PassList sky_passes(SatList& work, const SkyLayout& l, const PredictParams& p, UiSink& ui, bool* cancelled);

}  // namespace tarvex
