// tarvex-cli map: the main window's map canvas as a PNG file, without a display. The
// same background rendering, positions and frame as the window, from the same
// preference and element files; with --every it keeps a status-page picture current.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "map/map_draw.h"
#include "map/map_image.h"
#include "map/map_png.h"
#include "map/map_view.h"
#include "orbit/shown_positions.h"
#include "platform/numbers.h"
#include "station/startup.h"
#include "station/stdio_sink.h"

namespace tarvex::cli {
namespace {

// Set from the signal handler and polled by the --every loop. volatile sig_atomic_t is the type a
// handler may write for the loop to read.
volatile std::sig_atomic_t g_stop = 0;
// Only sets the flag; the loop finishes its current frame and returns normally.
extern "C" void on_stop_signal(int) { g_stop = 1; }

const char* const kUsage =
    "usage: tarvex-cli map [--at T] [--ppl P] [--zoom Z] [--origin X,Y] [--sat NAME]...\n"
    "                      [--canvas WxH] [--every S] -o FILE.png\n"
    "  The map as the main window's canvas shows it at time T (default: now): map image,\n"
    "  raster, night side, every shown satellite with mark, name and footprint, the\n"
    "  followed satellite's ground track, sun, moon, observer mark and radio horizons.\n"
    "  --ppl P        pixels per degree, 0.1 to 6 (default: Map_size; 2 gives 720 x 360)\n"
    "  --zoom Z       zoom factor of both axes, 1 = whole world (default 1)\n"
    "  --origin X,Y   degrees of longitude from -180 and of latitude from +90 at the\n"
    "                 top left, held within the scroll bars' range (default 0,0)\n"
    "  --sat NAME     show this satellite (repeatable) instead of those with Vis in the\n"
    "                 preference file; the first one named is followed\n"
    "  --canvas WxH   the canvas's size in pixels as the window gives it (up to 8192 x\n"
    "                 8192), which sets the pixels per degree (default: the map's size)\n"
    "  --every S      render now, then again every S seconds into the same file (replaced\n"
    "                 whole each time) until interrupted\n"
    "  -o FILE.png    the picture to write (replaced whole, never half written)\n";

// "X,Y" as two whole numbers.
std::pair<int, int> parse_origin(const std::string& text) {
  // Splits at the first comma and needs a whole number on each side: "90,45" gives {90, 45}, while
  // "90" throws. The ±100000 bound keeps both values within int before the cast.
  const auto comma = text.find(',');
  std::optional<long> x, y;
  if (comma != std::string::npos) {
    x = parse_long(std::string_view(text).substr(0, comma));
    y = parse_long(std::string_view(text).substr(comma + 1));
  }
  if (!x || !y || *x < -100000 || *x > 100000 || *y < -100000 || *y > 100000)
    throw UsageError{"bad value '" + text + "' for --origin (want X,Y in whole degrees, e.g. 90,45)"};
  return {static_cast<int>(*x), static_cast<int>(*y)};
}

// "WxH" as a canvas size.
CanvasSize parse_canvas(const std::string& text) {
  // Splits at the first lowercase 'x', so "768x360" gives 768 by 360 while "768X360" throws. Each
  // side must be 1 to 8192.
  const auto x = text.find('x');
  std::optional<long> w, h;
  if (x != std::string::npos) {
    w = parse_long(std::string_view(text).substr(0, x));
    h = parse_long(std::string_view(text).substr(x + 1));
  }
  if (!w || !h || *w < 1 || *w > 8192 || *h < 1 || *h > 8192)
    throw UsageError{"bad value '" + text + "' for --canvas (want WxH in pixels, e.g. 768x360)"};
  return {static_cast<int>(*w), static_cast<int>(*h)};
}

// Shows exactly the named satellites and follows the first; without names, the
// preference file's Vis flags, and its last Sel one is followed (the selection panel's
// radio buttons leave only that one selected).
SatId choose_shown(Station& st, const std::vector<std::string>& names) {
  // With no names given, the last satellite whose sel is set is the one followed. If none has it
  // set, the result stays kNoSat and no satellite is selected.
  SatId followed = kNoSat;
  if (names.empty()) {
    for (const Satellite& s : st.app.sats)
      if (s.sel) followed = s.id;
  } else {
    std::vector<SatId> shown;
    // Every name is resolved before any vis flag is cleared.
    for (const std::string& n : names) shown.push_back(find_satellite(st, n).id);
    for (Satellite& s : st.app.sats) s.vis = 0;
    for (SatId id : shown) sat_by_id(st.app.sats, id)->vis = 1;
    // names is non-empty here, so shown has at least one entry and front() is valid.
    followed = shown.front();
  }
  // Clears sel on every other satellite, so at most the followed one stays selected.
  for (Satellite& s : st.app.sats) s.sel = s.id == followed ? 1 : 0;
  return followed;
}

// Parses the options, loads the station, builds the canvas and view, and renders the background
// once. It then draws one frame, or with --every keeps drawing frames into the same file until
// SIGINT or SIGTERM.
int cmd_map(int argc, char** argv) {
  Options o(argc, argv,
            {{"--at", true}, {"--ppl", true}, {"--zoom", true}, {"--origin", true}, {"--sat", true, true},
             {"--every", true}, {"-o", true}, {"--canvas", true}});
  if (command_help(o, kUsage)) return kExitOk;
  refuse_positional(o);
  const std::string out_path = required_output(o, "FILE.png");
  const std::optional<TimeRec> at = time_option(o, "--at");
  // The default of 0 is never used as a period, because the loop runs only when --every was given,
  // and then its value is 1 to 86400.
  const double every = o.number("--every", 0, 1, 86400);
  if (at && o.has("--every")) throw UsageError{"--every renders the current time; it does not go with --at"};
  const double zoom = o.number("--zoom", 1, 1.0 / 64, 64);
  std::pair<int, int> origin{0, 0};
  if (const auto v = o.value("--origin")) origin = parse_origin(*v);

  Station st;
  load_station(st);
  research_map_path(st.app, st.settings);
  // The default pixels per degree is the preference file's Map_size after clamp_map_size; an
  // explicit --ppl must be 0.1 to 6.
  const float ppl = static_cast<float>(o.number("--ppl", clamp_map_size(st.settings.map_size), 0.1, 6));
  const SatId followed = choose_shown(st, o.values("--sat"));

  // The canvas as the window makes it, and its first resize.
  const CanvasSize size = o.has("--canvas") ? parse_canvas(*o.value("--canvas")) : canvas_size(ppl);
  // Only a size derived from ppl can get here empty, since an explicit --canvas is already at
  // least 1 by 1.
  if (size.width <= 0 || size.height <= 0) throw UsageError{"--ppl gives an empty picture"};
  RGBI canvas;
  // The canvas is allocated at its final size before the view is resized to the same dimensions,
  // matching the window's first resize.
  canvas.renew(size.width, size.height);
  MapView view;
  map_resize(view, size.width, size.height);
  view.zoom_x = view.zoom_y = static_cast<float>(zoom);
  view.origin_x = origin.first;
  view.origin_y = origin.second;
  // Runs after zoom and origin are set, so an origin outside the scroll range is pulled back into
  // it.
  apply_scroll_rule(view);

  // The background: map image and raster, once.
  UiSink& sink = stderr_sink();
  // A missing or unreadable map image only warns: the background stays black and a picture is
  // still written.
  const MapRenderResult r = render_background(st.app.map_path, view, canvas, sink);
  if (r == MapRenderResult::NoFile)
    std::fprintf(stderr, "warning: no map image: '%s' cannot be read (Map_file '%s'); the map is black\n",
                 st.app.map_path.c_str(), st.settings.map_file.c_str());
  else if (r == MapRenderResult::Failed)
    std::fprintf(stderr, "warning: the map image '%s' cannot be shown; the map is black\n", st.app.map_path.c_str());
  draw_raster(canvas, view, st.settings);
  MapBackground bg;
  // The canvas holding the map image and raster is kept in bg, so each frame draws over that copy
  // instead of rendering the background again.
  keep_background(canvas, bg);

  // The scene holds pointers into st, which lives until cmd_map returns and so outlives every
  // frame.
  const MapScene scene{&st.app.sats, followed, &st.settings, nullptr};
  ShownPositions shown;
  // For each frame: warns about stale elements of every shown or followed satellite, computes
  // positions at t, draws over bg, and replaces the PNG.
  auto render_at = [&](const TimeRec& t) {
    for (const Satellite& s : st.app.sats)
      if (s.vis || s.id == followed) warn_if_stale(st, s, t);
    compute_map_positions(st.app.sats, t, st.settings, st.app.fixed_point, &shown);
    render_map_frame(scene, t, view, bg, canvas);
    write_png_file(canvas, out_path);
  };

  if (!o.has("--every")) {
    render_at(at.value_or(station_now(st)));
    return kExitOk;
  }
  // Handlers are installed only in the --every case; a single render keeps the default signal
  // behaviour.
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
  while (!g_stop) {
    // The due time is taken before rendering, so frames start S seconds apart. A frame that takes
    // longer than S is followed straight away by the next.
    const double due = static_cast<double>(std::time(nullptr)) + every;
    render_at(station_now(st));
    // Sleep until S seconds after this frame began, waking for signals.
    while (!g_stop && static_cast<double>(std::time(nullptr)) < due) {
      // Sleeping in 200 ms steps means a stop signal is noticed within about a fifth of a second,
      // even with a long --every.
      timespec pause{0, 200 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  return kExitOk;
}

Registration reg{{"map", "the map canvas at a moment as a PNG picture (also kept current)", cmd_map}};

}  // namespace
}  // namespace tarvex::cli
