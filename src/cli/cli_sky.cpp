// tarvex-cli sky: the "Sky" window's timeline as a PNG file, without a display: the
// passes of the chosen satellites over the coming hours, from the same preference and
// element files and the same pass search as the window.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_progress.h"
#include "map/map_png.h"
#include "orbit/timeconv.h"
#include "predict/local_time.h"
#include "predict/predict_run.h"
#include "views/sky_chart.h"

namespace tarvex::cli {
namespace {

const char* const kUsage =
    "usage: tarvex-cli sky [--from T] [--hours H] [--sat NAME]... -o FILE.png\n"
    "  The passes of the chosen satellites over the coming hours as the Sky window\n"
    "  draws them: one row per satellite, one box per pass from rise to set shaded by\n"
    "  its maximum elevation (written in the box where it fits), the axis in local time\n"
    "  (Localtime_UTCOffset) from the full hour of T, a red line at T.\n"
    "  --from T       the moment (default: now)\n"
    "  --hours H      length of the axis, 1 to 48 (default 8)\n"
    "  --sat NAME     this satellite (repeatable) instead of those with Sel or Vis\n"
    "  -o FILE.png    the picture to write (replaced whole, never half written)\n";

// Chooses the rows, lays out the axis, searches the passes, then draws and writes, in that order:
// the layout both bounds the pass search and places the boxes.
int cmd_sky(int argc, char** argv) {
  Options o(argc, argv, {{"--from", true}, {"--hours", true}, {"--sat", true, true}, {"-o", true}});
  if (command_help(o, kUsage)) return kExitOk;
  refuse_positional(o);
  const std::string out_path = required_output(o, "FILE.png");
  const std::optional<TimeRec> from = time_option(o, "--from");
  // Read through o.integer, with kSkyHoursDefault when the option is absent and kSkyHoursMin to
  // kSkyHoursMax as its bounds.
  const int hours = static_cast<int>(o.integer("--hours", kSkyHoursDefault, kSkyHoursMin, kSkyHoursMax));

  Station st;
  load_station(st);
  const TimeRec at = from.value_or(station_now(st));
  std::vector<Satellite*> chosen;
  for (const std::string& n : o.values("--sat")) chosen.push_back(&find_satellite(st, n));
  // Without --sat the station's chosen list is used; an id that no longer names a satellite is
  // skipped.
  if (chosen.empty())
    for (SatId id : st.chosen)
      if (Satellite* s = sat_by_id(st.app.sats, id)) chosen.push_back(s);
  SatList work;
  std::vector<SkyRowName> rows;
  for (const Satellite* s : chosen) {
    if (s->kind != SAT_NORMAL) continue;  // only orbits have passes to draw
    // Checked by id against the copies already taken, so a satellite named twice gets one row.
    if (sat_by_id(work, s->id)) continue;   // named twice
    warn_if_stale(st, *s, at);
    work.push_back(*s);
    rows.push_back({s->id, s->name});
  }
  if (rows.empty()) throw UsageError{"no satellites with orbit elements: name one with --sat, or mark some with Sel or Vis"};

  // The UTC offset is taken once, at `at`, and holds for the whole axis.
  const SkyLayout layout = sky_layout(rows, at, hours, utc_offset_at(st.settings, unix_seconds(at)));
  TimeRec end = unix_to_tm(layout.end_unix);
  // The axis end must lie inside the supported times, or the pass search would run past them.
  if (tm_to_unix(end) > kEndTimeUnix) throw UsageError{std::string("an axis past the supported times refused: times run from ") + kTimeSpanText};
  PredictParams p = predict_params(st.settings);
  PassList passes;
  {
    TerminalProgress progress;
    passes = sky_passes(work, layout, p, progress, nullptr);
  }
  RGBI pic;
  // sky_boxes turns the passes into boxes on their satellites' rows; draw_sky renders them with
  // the layout into pic.
  draw_sky(pic, layout, rows, sky_boxes(layout, rows, passes));
  write_png_file(pic, out_path);
  return kExitOk;
}

// A namespace-scope object, so the command is registered during static initialisation, before main
// runs.
Registration reg{{"sky", "the passes of the coming hours as a timeline picture (PNG)", cmd_sky}};

}  // namespace
}  // namespace tarvex::cli
