// info, look, propagate, passes, track and calendar: each loads the station as tarvex
// does and runs the same core routines as the prediction window.
#include "cli/commands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_progress.h"
#include "orbit/angles.h"
#include "orbit/look.h"
#include "orbit/sat_compute.h"
#include "orbit/sgp4.h"
#include "elements/kepler_age.h"
#include "orbit/timeconv.h"
#include "predict/calendar.h"
#include "predict/pass_table.h"
#include "predict/predict_run.h"
#include "predict/track.h"
#include "platform/fs.h"
#include "platform/strformat.h"
#include "radio/frequencies.h"
#include "station/stdio_sink.h"
#include "views/sat_rows.h"

namespace tarvex::cli {
namespace {

// The short kind label of the info table; a kind not listed here prints as "?".
const char* kind_name(std::int32_t kind) {
  switch (kind) {
    case SAT_NORMAL: return "sat";
    case SAT_GEO: return "geo";
    case SAT_SUN: return "sun";
    case SAT_MOON: return "moon";
    case SAT_EXTPOS: return "extpos";
    case SAT_FIXED: return "fixed";
    default: return "?";
  }
}


// Unlike time_option there is no default: an absent option is a usage error naming it, such as
// "missing --at T".
TimeRec required_time(const Options& o, const char* name) {
  const auto v = o.value(name);
  if (!v) throw UsageError{std::string("missing ") + name + " T"};
  return parse_time(*v);
}

// A prediction over `range` from `from` must end inside the supported times too: past
// them the broken-down times of the passes and the seconds part by a day.
void check_range_end(const TimeRec& from, const TimeRec& range) {
  // predict_end adds the range's days and months to `from`; only the end is checked, as the start
  // is already a parsed, supported time.
  TimeRec end = predict_end(from, range);
  if (tm_to_unix(end) > kEndTimeUnix)
    throw UsageError{"range ending " + format_time(end) + " refused: times run from " + kTimeSpanText};
}

// Used by propagate, track and calendar, which each need exactly one satellite.
Satellite& required_sat(const Options& o, Station& st) {
  const auto v = o.value("--sat");
  if (!v) throw UsageError{"missing --sat NAME"};
  return find_satellite(st, *v);
}

// All JSON and track text goes out through write_stdout, not printf.
void print(const std::string& s) { write_stdout(s); }

// Why `sat` has no position at `t`: "no elements", the propagator's reason
// ("decayed", ...), or empty when it has one.
std::string position_failure(const Satellite& sat, const TimeRec& t) {
  // Sun, moon, fixed and external positions need no elements, so they never report a failure here.
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) return {};
  // Both checks are needed: elements may be marked valid while no SGP4 coefficients were made for
  // them.
  if (!sat.kepler.valid || !sat.kepler.sgp4_coef) return "no elements";
  TimeRec tt = t;
  const double jd = unix_to_jd(static_cast<double>(tm_to_unix(tt)), tt.msec);
  double p[3];
  // SGP4 takes minutes since the element epoch: a time half a day after the epoch gives 0.5 × 1440
  // = 720 minutes.
  const int status = sgp4((jd - sat.kepler.sgp4_in.epoch_jd) * 1440.0, sat.kepler.sgp4_in, *sat.kepler.sgp4_coef, p);
  // Only a failing status yields text; any other status means a position exists and the result is
  // empty.
  return sgp4_failed(status) ? sgp4_status_text(status) : std::string();
}

// The satellites a prediction runs over, as selected copies in their own list.
SatList working_list(const std::vector<Satellite*>& sats) {
  // The prediction works on copies, so setting sel and vis here never changes the station's own
  // list.
  SatList work;
  for (const Satellite* s : sats) {
    Satellite& c = work.emplace_back(*s);
    // sel = 1 marks each copy for the search, and add_passes_in_progress also picks only selected
    // copies; vis is cleared on every copy.
    c.sel = 1;
    c.vis = 0;
  }
  return work;
}

std::vector<Satellite*> named_or_chosen(const Options& o, Station& st, const std::vector<std::string>& names) {
  std::vector<Satellite*> out;
  for (const std::string& n : names) out.push_back(&find_satellite(st, n));
  // Names win: the station's chosen list is only consulted when no name was given at all.
  if (names.empty())
    for (SatId id : st.chosen)
      if (Satellite* s = sat_by_id(st.app.sats, id)) out.push_back(s);
  (void)o;
  // Empty both ways (no names and nothing chosen, or chosen ids all gone) is a usage error.
  if (out.empty()) throw UsageError{"no satellites: name one, or mark some with Sel or Vis in the preference file"};
  return out;
}

// Adds to `passes` the pass of each satellite that is up at the full hour of `from`
// (the search of a prediction passes over it), keeping the rise-time order. The
// satellites are searched side by side on `threads` threads; the passes go in in
// satellite order, so the list is the same for any count.
void add_passes_in_progress(const SatList& work, const TimeRec& from, const PredictParams& p, int threads,
                            PassList& passes) {
  TimeRec start = from;
  // Truncated to the full hour, where the prediction's search begins: 14:37:12.500 becomes
  // 14:00:00.000.
  start.min = start.sec = start.msec = 0;
  std::vector<const Satellite*> sats;
  for (const Satellite& sat : work)
    if (sat.kind == SAT_NORMAL && sat.sel) sats.push_back(&sat);
  // One slot per satellite, so each thread writes only the slots it took and no locking is needed.
  std::vector<std::optional<PassInfo>> found(sats.size());
  std::atomic<std::size_t> next{0};
  auto work_on = [&] {
    // The atomic counter hands out each index exactly once; a thread stops when the counter passes
    // the end.
    for (std::size_t i; (i = next++) < sats.size();) found[i] = pass_in_progress(*sats[i], start, p);
  };
  std::vector<std::thread> pool;
  // The calling thread works too, so min(threads, satellites) − 1 extra threads start: 8 threads
  // and 3 satellites give 2; one thread or no satellites give none.
  for (int t = 1; t < std::min<int>(threads, static_cast<int>(sats.size())); ++t) pool.emplace_back(work_on);
  work_on();
  // All threads must be joined before `found` is read.
  for (std::thread& th : pool) th.join();
  for (const std::optional<PassInfo>& pass : found) {
    if (!pass) continue;
    auto at = std::find_if(passes.begin(), passes.end(),
                           [&pass](const PassInfo& other) { return other.aos_time > pass->aos_time; });
    passes.insert(at, *pass);
  }
}

// --threads: satellites searched side by side; every processor unless told otherwise.
// The result is the same for any count.
int threads_option(const Options& o) {
  // hardware_concurrency may report 0 when unknown; the max makes that 1.
  const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
  // The default is the processor count, and an explicit value must lie in 1 to 256.
  return static_cast<int>(o.integer("--threads", cores, 1, 256));
}

}  // namespace

// Prints the loaded settings, directories, element files and satellite table; angles are held in
// radians and shown in degrees.
int cmd_info(int argc, char** argv) {
  Options o(argc, argv, {});
  if (command_help(o, "usage: tarvex-cli info\n"
               "  The settings in force, the search directories, the element files and the\n"
               "  satellite list (kind, Sel, Vis, element age in days).\n"))
    return kExitOk;
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  Station st;
  load_station(st);
  const Settings& s = st.settings;
  // An empty preference path means none was found and the defaults are in force.
  std::printf("Preference file     : %s\n", st.app.pref_path.empty() ? "(none found, defaults)" : st.app.pref_path.c_str());
  std::printf("Search directories  : %s\n", st.app.dirs.current.c_str());
  std::printf("                      %s\n", st.app.dirs.home.c_str());
  std::printf("                      %s\n", st.app.dirs.program.c_str());
  // The data directory is listed only when it is set.
  if (const std::string data = st.app.dirs.data(); !data.empty())
    std::printf("                      %s\n", data.c_str());
  std::printf("Observer            : lon %.4f  lat %.4f  (degrees)  height %.3f km\n",
              rad_to_deg(s.observer.lon), rad_to_deg(s.observer.lat), static_cast<double>(s.observer.height));
  std::printf("Elev_horizon        : %.2f\n", rad_to_deg(s.elev_horizon));
  std::printf("Elev_detect         : %.2f\n", rad_to_deg(s.elev_detect));
  std::printf("Passflip_start_elev : %.2f\n", rad_to_deg(s.passflip_start_elev));
  std::printf("Passflip_if_maxelev : %.2f\n", rad_to_deg(s.passflip_if_maxelev));
  // With automatic local time the offset depends on the moment, so it is shown as the zone label
  // at the current time.
  if (s.localtime_auto) std::printf("Localtime_UTCOffset : auto (%s now)\n", zone_label_at(s, std::time(nullptr)).c_str());
  else std::printf("Localtime_UTCOffset : %.2f\n", static_cast<double>(s.localtime_utcoffset));
  std::printf("Hour_Offset         : %.2f\n", static_cast<double>(s.hour_offset));
  std::printf("Sec_Offset          : %.1f\n", static_cast<double>(s.sec_offset));
  std::printf("Rep_time            : %.1f\n", static_cast<double>(s.rep_time));
  std::printf("Freq                : %s\n", s.freq_high ? "H" : "L");
  std::printf("Deep_space          : %s\n", s.deep_space ? "y" : (globals().near_earth ? "n (--near-earth)" : "n"));
  std::printf("frmt_track          : %s\n", s.frmt_track.empty() ? "(default)" : s.frmt_track.c_str());
  const GlobalOptions& g = globals();
  // Element files named on the command line replace the preference file's slots, so the slots are
  // shown only without them.
  if (!g.elements.empty()) {
    for (const std::string& e : g.elements) std::printf("Element file        : %s (--elements)\n", e.c_str());
  } else {
    for (std::size_t i = 0; i < s.kepler_slots.size(); ++i) {
      const KeplerFileSlot& k = s.kepler_slots[i];
      std::printf("Element file %zu      : %s %s -> %s\n", i, k.use ? "on " : "off", k.name.c_str(),
                  k.path.empty() ? "(not found)" : k.path.c_str());
    }
  }
  std::printf("\n%-24s %-6s %-3s %-3s %s\n", "Satellite", "Kind", "Sel", "Vis", "Age");
  for (const Satellite& sat : st.app.sats) {
    std::string age = "-";
    if (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO)
      age = sat.kepler.valid && sat.orbit.age_days >= 0 ? std::to_string(sat.orbit.age_days) + " days" : "no elements";
    std::printf("%-24s %-6s %-3d %-3d %s\n", sat.name.c_str(), kind_name(sat.kind), sat.sel, sat.vis, age.c_str());
  }
  return kExitOk;
}

// Each satellite goes through sat_row, the Satellites window's row computation, which also fills
// sat->look and sat->subsat used below.
int cmd_look(int argc, char** argv) {
  Options o(argc, argv, {{"--at", true}, {"--json", false}});
  if (command_help(o, "usage: tarvex-cli look [--at T] [--json] [SAT]...\n"
               "  Per satellite (default: those with Sel or Vis): time, sub-point lon/lat,\n"
               "  elevation, azimuth, X and Y of an X-Y mount (90 - mount angle, as in track\n"
               "  files), range km, range rate km/h (positive approaching), Doppler ppm,\n"
               "  Doppler Hz on the downlink where one is known (frequencies.txt beside the\n"
               "  preference file, else the built-in weather-satellite table), the next event\n"
               "  (\"AOS in 12:03\", \"LOS in 4:10\", or \"no pass in 3 days\") and the maximum\n"
               "  elevation of that pass, as the Satellites window shows them.\n"))
    return kExitOk;
  const std::optional<TimeRec> at = time_option(o, "--at");
  Station st;
  load_station(st);
  // Read only when it is there: looking never writes a file.
  FrequencyTable freqs;
  // A missing or non-regular file is skipped; a problem with the file's content is printed on
  // stderr but does not stop the command.
  if (const std::string path = frequency_file_path(st.app.pref_path); is_regular_file(path)) {
    std::vector<std::string> problems;
    load_frequencies(path, st.app.sats, freqs, problems);
    for (const std::string& p : problems) std::fprintf(stderr, "tarvex-cli: %s\n", p.c_str());
  }
  const TimeRec t = at.value_or(station_now(st));
  // The positional arguments are satellite names; with none, the chosen satellites are used.
  const std::vector<Satellite*> sats = named_or_chosen(o, st, o.positional());
  TimeRec t_norm = t;
  const std::int64_t t_unix = tm_to_unix(t_norm);
  // Times are UTC; the zone the person reads them in goes with them.
  Json j;
  j.begin_object().key("utc_offset").num(utc_offset_at(st.settings, t_unix));
  j.key("zone").str(zone_label_at(st.settings, t_unix));
  j.key("satellites").begin_array();
  if (!o.has("--json"))
    std::printf("%-20s %-19s %9s %8s %7s %7s %7s %7s %9s %10s %8s %10s %-17s %6s\n", "Satellite", "Time (UTC)", "Lon",
                "Lat", "Elev", "Azim", "X", "Y", "Range km", "Rate km/h", "Dopp ppm", "Dopp Hz", "Next event", "Max el");
  // Counts satellites with a position; the command fails only when none had one.
  int computed = 0;
  for (Satellite* sat : sats) {
    warn_if_stale(st, *sat, t);
    const SatRow row = sat_row(*sat, t, st.settings, st.app.fixed_point, &freqs);
    const LookAngles& l = sat->look;
    // Mount angles become X and Y as 90 minus the angle: a mount angle of 30 degrees gives 60.
    const double x = 90.0 - rad_to_deg(l.x_angle), y = 90.0 - rad_to_deg(l.y_angle);
    if (!row.failed) ++computed;
    // Only an AOS or LOS event carries a pass, and with it a time, maximum elevation and rise and
    // set.
    const bool has_pass = row.next.kind == NextEvent::Kind::Aos || row.next.kind == NextEvent::Kind::Los;
    const std::string next = next_event_text(row.next);
    if (o.has("--json")) {
      j.begin_object().key("name").str(sat->name).key("time").str(format_time(t));
      if (row.failed) {
        j.key("failed").boolean(true).key("reason").str(row.why);
      } else {
        j.key("lon_deg").num(rad_to_deg(sat->subsat.lon)).key("lat_deg").num(rad_to_deg(sat->subsat.lat));
        j.key("elev_deg").num(rad_to_deg(l.elev)).key("azim_deg").num(rad_to_deg(l.azim));
        j.key("x_deg").num(x).key("y_deg").num(y).key("range_km").num(l.range_m / 1000.0);
        // The closing speed is in km/s and shown in km/h: 2.5 km/s gives 9000 km/h.
        j.key("range_rate_kmh").num(l.closing_kms * 3600.0).key("doppler_ppm").num(l.doppler_ppm);
        j.key("range_rate_kms").num(row.closing_kms).key("up").boolean(row.up);
        if (row.downlink_hz) j.key("downlink_hz").num(*row.downlink_hz);
        if (row.doppler_hz) j.key("doppler_hz").num(*row.doppler_hz);
      }
      j.key("next_event").str(next);
      if (has_pass) {
        j.key("event").str(row.next.kind == NextEvent::Kind::Aos ? "aos" : "los");
        j.key("event_in_s").num(static_cast<long long>(row.next.in_s));
        j.key("max_elev_deg").num(rad_to_deg(row.next.max_elev));
        j.key("aos").str(format_time(row.next.pass.aos_tm)).key("los").str(format_time(row.next.pass.los_tm));
      }
      // Last, as it always was: readers take the age at the object's end.
      if (const auto age = element_age_days(*sat, t_unix)) j.key("age_days").num(static_cast<long long>(*age));
      j.end_object();
    } else if (row.failed) {
      std::printf("%-20s %-19s %s\n", sat->name.c_str(), format_time(t).c_str(), row.why.c_str());
    } else {
      // Both columns read "-" unless a Doppler value or a pass exists.
      char hz[32] = "-", max_el[16] = "-";
      if (row.doppler_hz) std::snprintf(hz, sizeof hz, "%.0f", *row.doppler_hz);
      if (has_pass) std::snprintf(max_el, sizeof max_el, "%.2f", rad_to_deg(row.next.max_elev));
      std::printf("%-20s %-19s %9.3f %8.3f %7.2f %7.2f %7.2f %7.2f %9.1f %10.1f %8.3f %10s %-17s %6s\n",
                  sat->name.c_str(), format_time(t).c_str(), rad_to_deg(sat->subsat.lon), rad_to_deg(sat->subsat.lat),
                  rad_to_deg(l.elev), rad_to_deg(l.azim), x, y, l.range_m / 1000.0, l.closing_kms * 3600.0, l.doppler_ppm, hz,
                  next.c_str(), max_el);
    }
  }
  j.end_array().end_object();
  if (o.has("--json")) print(j.text() + "\n");
  // Thrown after all output is printed, so the failed rows are still shown.
  if (computed == 0) throw RunError{"no position of any satellite could be computed"};
  return kExitOk;
}

int cmd_propagate(int argc, char** argv) {
  Options o(argc, argv, {{"--sat", true}, {"--at", true}, {"--step", true}, {"--count", true}, {"--json", false}});
  if (command_help(o, "usage: tarvex-cli propagate --sat NAME --at T [--step S] [--count N] [--json]\n"
               "  SGP4 position in the TEME frame, km, at T and then every S seconds\n"
               "  (default 60; fractions allowed), N points (default 1).\n"))
    return kExitOk;
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  TimeRec t0 = required_time(o, "--at");
  // A negative step walks back in time from --at.
  const double step = o.number("--step", 60, -86400, 86400);
  const long count = o.integer("--count", 1, 1, 1000000);
  Station st;
  load_station(st);
  Satellite& sat = required_sat(o, st);
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) throw UsageError{"'" + sat.name + "' has no orbit elements"};
  warn_if_stale(st, sat, t0);
  // Times are kept in milliseconds so that fractional steps add up without drift.
  const std::int64_t start_ms = tm_to_unix(t0) * 1000;
  Json j;
  j.begin_object().key("name").str(sat.name);
  if (const auto age = element_age_days(sat, start_ms / 1000)) j.key("age_days").num(static_cast<long long>(*age));
  j.key("points").begin_array();
  long computed = 0;
  std::string last_why;
  for (long k = 0; k < count; ++k) {
    // Each point is computed from the start rather than by adding steps: step 0.5 at k = 3 gives
    // 1500 ms.
    const std::int64_t ms = start_ms + std::llround(step * 1000.0 * static_cast<double>(k));
    // Division rounding down for times before 1970: ms = −1500 gives secs = −2 and, below, msec =
    // 500.
    const std::int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    TimeRec t = unix_to_tm(secs);
    t.msec = static_cast<int>(ms - secs * 1000);
    double pos[3] = {0, 0, 0};
    std::string why = "no elements";
    // Without SGP4 coefficients the point fails as "no elements".
    if (sat.kepler.sgp4_coef) {
      const double tsince = (unix_to_jd(static_cast<double>(secs), t.msec) - sat.kepler.sgp4_in.epoch_jd) * 1440.0;
      const int status = sgp4(tsince, sat.kepler.sgp4_in, *sat.kepler.sgp4_coef, pos);
      why = sgp4_failed(status) ? sgp4_status_text(status) : "";
    }
    const bool ok = why.empty();
    if (ok) ++computed;
    else last_why = why;
    if (o.has("--json")) {
      j.begin_object().key("time").str(format_time(t));
      if (ok) j.key("x_km").num(pos[0]).key("y_km").num(pos[1]).key("z_km").num(pos[2]);
      else j.key("failed").boolean(true).key("reason").str(why);
      j.end_object();
    } else if (ok) {
      std::printf("%s  %15.6f %15.6f %15.6f\n", format_time(t).c_str(), pos[0], pos[1], pos[2]);
    } else {
      std::printf("%s  %s\n", format_time(t).c_str(), why.c_str());
    }
  }
  j.end_array().end_object();
  if (o.has("--json")) print(j.text() + "\n");
  // The error quotes the reason of the last failed point.
  if (computed == 0) throw RunError{"no position of " + sat.name + " could be computed: " + last_why};
  return kExitOk;
}

// Searches the passes of the chosen satellites over the range, adds those already up at the start
// unless --upcoming, and prints them as a table or JSON.
int cmd_passes(int argc, char** argv) {
  Options o(argc, argv,
            {{"--from", true}, {"--days", true}, {"--months", true}, {"--horizon", true}, {"--detect", true},
             {"--sat", true, true}, {"--threads", true}, {"--json", false}, {"--upcoming", false}});
  if (command_help(o, "usage: tarvex-cli passes [--from T] [--days N] [--months N] [--horizon DEG]\n"
               "                         [--detect DEG] [--sat NAME]... [--threads N] [--upcoming]\n"
               "                         [--json]\n"
               "  The passes.txt table (local times) of the named satellites, or of those with\n"
               "  Sel or Vis, from the full hour of T (default now) over the range (default one\n"
               "  month); a pass in progress at that hour is listed first with its real rise,\n"
               "  unless --upcoming (only passes that rise later, as the prediction window).\n"
               "  --horizon and --detect as in the prediction window (default: the settings).\n"
               "  --json gives UTC times and unrounded numbers. --threads: satellites searched\n"
               "  side by side (default: every processor). On a terminal, standard error shows\n"
               "  how far the search has come.\n"))
    return kExitOk;
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  const std::optional<TimeRec> from_opt = time_option(o, "--from");
  TimeRec range;
  const bool ranged = o.has("--days") || o.has("--months");
  range.mday = static_cast<int>(o.integer("--days", 0, -3660, 3660));
  // With neither option the range is one month; once either is given, the one not given is 0:
  // --days 10 alone searches 10 days.
  range.mon = static_cast<int>(o.integer("--months", ranged ? 0 : 1, -120, 120));
  const double horizon = o.number("--horizon", 0, -90, 90);
  const double detect = o.number("--detect", 0, -90, 90);
  const int threads = threads_option(o);
  Station st;
  load_station(st);
  const TimeRec from = from_opt.value_or(station_now(st));
  check_range_end(from, range);
  PredictParams p = predict_params(st.settings);
  // The settings' angles are replaced only by options actually given.
  if (o.has("--horizon")) p.horizon = predict_window_angle(horizon);
  if (o.has("--detect")) p.detect = predict_window_angle(detect);
  p.threads = threads;
  SatList work = working_list(named_or_chosen(o, st, o.values("--sat")));
  TimeRec end = predict_end(from, range);
  TimeRec from_copy = from;
  // A range of zero or less ends at or before `from` and is refused.
  if (tm_to_unix(end) <= tm_to_unix(from_copy))
    throw UsageError{"nothing to search: --days " + std::to_string(range.mday) + " and --months " +
                     std::to_string(range.mon) + " end before they begin (the range must be longer than 0)"};
  int computable = 0;
  for (const Satellite& sat : work) {
    warn_if_stale(st, sat, from);
    // A satellite the search cannot follow never rises: say why its passes are missing.
    if (const std::string why = position_failure(sat, from); !why.empty()) {
      std::fprintf(stderr, "warning: no passes of %s: %s at %s\n", sat.name.c_str(), why.c_str(),
                   format_time(from).c_str());
      continue;
    }
    ++computable;
    // A failure only at the end of the range is a warning: the passes before it are still found.
    if (const std::string why = position_failure(sat, end); !why.empty())
      std::fprintf(stderr, "warning: passes of %s end early: %s by %s\n", sat.name.c_str(), why.c_str(),
                   format_time(end).c_str());
  }
  // The search runs only if at least one satellite can be computed at the start.
  if (computable == 0) throw RunError{"no satellite could be computed"};
  PassList passes;
  {
    TerminalProgress progress;
    passes = predict_all(work, false, from, range, p, progress);
  }
  // The search only finds passes that rise after the start hour; this adds the ones already up
  // then.
  if (!o.has("--upcoming")) add_passes_in_progress(work, from, p, threads, passes);
  if (o.has("--json")) {
    Json j;
    const std::int64_t from_unix = unix_seconds(from);
    j.begin_object().key("utc_offset").num(utc_offset_at(st.settings, from_unix));
    j.key("zone").str(zone_label_at(st.settings, from_unix));
    j.key("passes").begin_array();
    for (const PassInfo& ps : passes) {
      // The name comes from the working copies; a pass whose id is not found gets an empty name.
      const Satellite* sat = sat_by_id(work, ps.sat);
      j.begin_object().key("name").str(sat ? sat->name : std::string());
      j.key("aos").str(format_time(ps.aos_tm)).key("max_time").str(format_time(ps.max_tm));
      j.key("los").str(format_time(ps.los_tm)).key("max_elev_deg").num(rad_to_deg(ps.max_elev));
      j.key("east").boolean(ps.east != 0).key("southbound").boolean(ps.southbound != 0);
      // Raw Unix seconds beside the formatted UTC times.
      j.key("aos_unix").num(static_cast<long long>(ps.aos_time)).key("los_unix").num(static_cast<long long>(ps.los_time));
      if (const auto age = sat ? element_age_days(*sat, ps.aos_time) : std::nullopt)
        j.key("age_days").num(static_cast<long long>(*age));
      j.end_object();
    }
    j.end_array().end_object();
    print(j.text() + "\n");
  } else {
    // The text table gives local times in the settings' zone.
    write_pass_table(stdout, passes, work, local_zone(st.settings));
  }
  return kExitOk;
}

// Writes the track file of one satellite between two times, to a file or standard output.
int cmd_track(int argc, char** argv) {
  Options o(argc, argv, {{"--sat", true}, {"--from", true}, {"--to", true}, {"--format", true}, {"-o", true}});
  if (command_help(o, "usage: tarvex-cli track --sat NAME --from T --to T [--format FMT] [-o FILE]\n"
               "  The track file: the format line, then one line per sample at the repetition\n"
               "  time (Rep_time), in FMT (default: frmt_track of the settings, else the\n"
               "  standard format). At most one day. Standard output without -o.\n"))
    return kExitOk;
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  TimeRec from = required_time(o, "--from");
  TimeRec to = required_time(o, "--to");
  const std::int64_t n = tm_to_unix(to) - tm_to_unix(from);
  // The span is counted in whole seconds and must be 1 to 86400.
  if (n < 1 || n > 86400)
    throw UsageError{"track of " + std::to_string(n) + " s refused: --to must be 1 s to one day after --from"};
  Station st;
  load_station(st);
  Satellite& sat = required_sat(o, st);
  // --format overrides frmt_track for this run only.
  if (const auto f = o.value("--format")) st.settings.frmt_track = *f;
  warn_if_stale(st, sat, from);
  // The track is written to a temporary file and read back whole, so the output is written only
  // once the text is complete.
  std::FILE* tmp = std::tmpfile();
  if (!tmp) throw RunError{"can't create a temporary file"};
  write_track(tmp, sat, from, to, st.settings, track_inputs(st.app), &st.app.track, stderr_sink());
  const std::string text = read_all(tmp);
  std::fclose(tmp);
  if (const auto out = o.value("-o")) write_output_file(*out, text);
  else print(text);
  return kExitOk;
}

int cmd_calendar(int argc, char** argv) {
  Options o(argc, argv, {{"--sat", true}, {"--from", true}, {"--months", true}, {"-o", true}, {"--threads", true}});
  if (command_help(o, "usage: tarvex-cli calendar --sat NAME [--from T] [--months N] [-o FILE] [--threads N]\n"
               "  The PostScript pass calendar of one satellite from the full hour of T\n"
               "  (default now) over N months (default 1), written to FILE (default:\n"
               "  NAME_MONTH.ps in the current directory, as tarvex names it). --threads as\n"
               "  for passes; on a terminal, standard error shows how far the search has come.\n"))
    return kExitOk;
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  const std::optional<TimeRec> from_opt = time_option(o, "--from");
  TimeRec range;
  // Unlike passes, the calendar takes only a positive month count, 1 to 120.
  range.mon = static_cast<int>(o.integer("--months", 1, 1, 120));
  const int threads = threads_option(o);
  Station st;
  load_station(st);
  Satellite& sat = required_sat(o, st);
  const TimeRec from = from_opt.value_or(station_now(st));
  check_range_end(from, range);
  warn_if_stale(st, sat, from);
  SatList work = working_list({&sat});
  PredictParams params = predict_params(st.settings);
  params.threads = threads;
  PassList passes;
  {
    TerminalProgress progress;
    passes = predict_all(work, false, from, range, params, progress);
  }
  CalendarParams cp;
  cp.sat = sat.id;
  cp.sat_name = sat.name;
  cp.start = from;
  // The offset at the start time serves both the calendar and its default file name.
  cp.utc_offset = utc_offset_at(st.settings, unix_seconds(from));
  cp.observer = st.settings.observer;
  // -o wins over the name made from the satellite, the start and the offset.
  const std::string path = o.value("-o").value_or(calendar_file_name(sat.name, from, cp.utc_offset));
  std::FILE* tmp = std::tmpfile();
  if (!tmp) throw RunError{"can't create a temporary file"};
  UiSink& ui = stderr_sink();
  write_calendar(tmp, passes, cp, ui);
  const std::string text = read_all(tmp);
  std::fclose(tmp);
  write_output_file(path, text);
  // Reported through the standard-error sink, not on standard output.
  ui.message_box("Info", "Generated " + path);
  return kExitOk;
}

}  // namespace tarvex::cli
