// Start-up without a window, the command line and the program information text.
#include "station/startup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <unordered_set>

#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "orbit/sgp4.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/strformat.h"
#include "prefs/pref_table.h"

namespace tarvex {

namespace {

// Shown in the usage text as the built-in names; they stay as they are even when the
// preference file names other files.
constexpr const char* kUsageNoradFile = "norad.txt";
constexpr const char* kUsageMapFile = "earthmap.gif";
constexpr int kUsageLon = 5;
constexpr int kUsageLat = 52;

constexpr std::size_t kMapNameSearchLen = 100;
constexpr std::size_t kInfoLineCap = 100;

// Any finite number: the map size is clamped afterwards.
constexpr NumberRange kAnyFinite{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
// Degrees per second of an azimuth rotor; no rotor turns more than a full turn a second.
constexpr NumberRange kAzimSpeedRange{0, 360};

// The value of option `opt` when `text` is a finite number inside `range`. Otherwise
// nothing: the sink is told, and `in_force` (in the option's units) stays.
std::optional<double> option_number(const std::string& opt, const std::string& text, NumberRange range,
                                    double in_force, UiSink& sink) {
  const std::optional<double> v = parse_double(text);
  const std::string why = number_fault(v, range);
  if (why.empty()) return v;
  sink.diag(strprintf("Err in command line: %s %s %s; %g kept\n", opt.c_str(), text.c_str(), why.c_str(),
                      in_force));
  return std::nullopt;
}

// The two flags of a "Satellite" entry: two integers at the start of its rest text,
// separated by blanks. Anything else leaves the flags as they are, from that word on.
void read_sel_vis(std::string_view rest, std::int32_t& sel, std::int32_t& vis) {
  std::string_view text = rest.substr(0, 20);
  std::int32_t* out[2] = {&sel, &vis};
  for (std::int32_t* o : out) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return;
    text.remove_prefix(start);
    const auto word = text.substr(0, text.find_first_of(" \t"));
    const std::optional<long> v = parse_long(word);
    if (!v) return;
    *o = static_cast<std::int32_t>(std::clamp<long>(*v, INT32_MIN, INT32_MAX));
    text.remove_prefix(word.size());
  }
}

void sats_from_entries(AppState& app, const Settings& s) {
  // A set keeps a file with very many entries from costing quadratic time.
  std::unordered_set<std::string> known;
  for (const Satellite& sat : app.sats) known.insert(sat.name);
  for (const PrefEntry& e : s.satellite_entries) {
    if (e.rest.empty() || e.value == "ext") continue;
    std::string name = clean_name(e.value, kNameCap - 1);
    if (!known.insert(name).second) continue;
    Satellite& sat = sat_append(app.sats);
    sat.set_name(name);
    read_sel_vis(e.rest, sat.sel, sat.vis);
    sat.orbit.age_days = -1;  // no elements yet
  }
}

void add_pseudo_entries(AppState& app) {
  SatList front = add_sun_moon(app.sats);
  app.sats.splice(app.sats.begin(), front);
}

void finish_sun_moon(AppState& app) {
  if (Satellite* sun = sat_find(app.sats, "SUN")) {
    sun->kind = SAT_SUN;
    sun->orbit.height = kSunHeight;
  }
  if (Satellite* moon = sat_find(app.sats, "MOON")) {
    moon->kind = SAT_MOON;
    moon->orbit.height = kMoonHeight;
  }
}

}  // namespace

StartupHooks default_startup_hooks() {
  StartupHooks h;
  h.probe_downloader = probe_downloader;
  // Element ages count to the start-up time read by init_defaults.
  h.load_element_files = [](AppState& app, Settings& s, UiSink& sink) {
    TimeRec now = app.now;
    load_element_files(app.kepler_files, app.sats, s, tm_to_unix(now), sink);
  };
  return h;
}

void load_preferences(AppState& app, Settings& s, UiSink& sink, const ElementFileLoader& load_element_files) {
  load_preferences_from(find_in_dirs(kPrefFileName, app.dirs.in_order()), app, s, sink, load_element_files);
}

void load_preferences_from(const std::string& path, AppState& app, Settings& s, UiSink& sink,
                           const ElementFileLoader& load_element_files) {
  if (!path.empty()) app.pref_path = cut_to_capacity(path, kPathCap);
  read_preferences(path, app.dirs, s, sink);

  app.map_path = cut_to_capacity(resolve_data_file(s.map_file, app.dirs), kPathCap);
  app.places_path = cut_to_capacity(resolve_data_file(s.places_file, app.dirs), kPathCap);

  sats_from_entries(app, s);

  add_pseudo_entries(app);
  app.run_at_start = s.run_at_start;
  app.output_on = s.output_pos;
  // The propagation model is one choice for the whole process (orbit/sgp4.h).
  set_deep_space(s.deep_space);
  add_fixed(app.sats);
  finish_sun_moon(app);

  if (load_element_files) load_element_files(app, s, sink);
}

void init_defaults(AppState& app, Settings& s, const StartupHooks& hooks) {
  app.download_tool = hooks.probe_downloader ? hooks.probe_downloader() : DL_NONE;
  build_pref_defaults(s);
  app.now = unix_to_tm(static_cast<std::int64_t>(std::time(nullptr)));
}

void research_map_path(AppState& app, const Settings& s) {
  if (app.map_path.find('/') != std::string::npos) return;
  std::string name = s.map_file.substr(0, kMapNameSearchLen);
  app.map_path = cut_to_capacity(find_in_dirs(name, app.dirs.in_order()), kPathCap);
}

std::string usage_text(std::string_view prog, float rep_time, float ppl) {
  const std::string p(prog);
  std::string t;
  t += strprintf("%s release %s\n", p.c_str(), std::string(kRelease).c_str());
  t += strprintf("%s [options]\n", p.c_str());
  t += "   [options:]\n";
  t += strprintf("     -f <norad-filename> (default: %s or what's in tarvex.ini)\n", kUsageNoradFile);
  t += strprintf("     -rlon <ref-pos lon> (default: %d)\n", kUsageLon);
  t += strprintf("     -rlat <ref-pos lat> (default: %d)\n", kUsageLat);
  t += strprintf("     -rep_time <rep. time> (default: %.1f)\n", static_cast<double>(rep_time));
  t += "     -run_at_start\n";
  t += "     -log <log_file> : use logfile for rotor results\n";
  t += strprintf("     -m <map-filename> (default: %s)\n", kUsageMapFile);
  t += strprintf("     -ppl <value> (default: %2.1f)\n", static_cast<double>(ppl));
  t += "     -max_azimspeed <value> in degr/sec, show err in degrees; def=0=no limit: show "
       "speed (predict only) \n";
  t += "  ppl=pixels per longitude.\n";
  t += "  ppl=1 means: 1 pixel=1 degree, so size is 360x180 pixels.\n";
  t += "  width=# pixels in x (lon) direction.\n";
  return t;
}

CommandLineResult parse_command_line(std::span<const std::string> args, AppState& app,
                                     Settings& s, UiSink& sink) {
  // An option with a value is recognised by the argument before the value, so an
  // option standing last has no value and no effect.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      sink.diag(usage_text(args[0], rep_time_in_force(app, s), app.pixels_per_degree));
      return {true, 0};
    }
    if (arg == "-run_at_start") app.run_at_start = true;
    if (i < 2) continue;
    const std::string& opt = args[i - 1];
    if (opt == "-f") {
      KeplerFileSlot& slot = s.kepler_slots[0];
      slot.name = cut_to_capacity(arg, kPathCap);
      slot.path = slot.name;
    } else if (opt == "-rlon") {
      if (auto v = option_number(opt, arg, pref_range("Observer_Lon"), rad_to_deg(s.observer.lon), sink))
        s.observer.lon = static_cast<float>(deg_to_rad(*v));
    } else if (opt == "-rlat") {
      if (auto v = option_number(opt, arg, pref_range("Observer_Lat"), rad_to_deg(s.observer.lat), sink))
        s.observer.lat = static_cast<float>(deg_to_rad(*v));
    } else if (opt == "-rep_time") {
      if (auto v = option_number(opt, arg, pref_range("Rep_time"), rep_time_in_force(app, s), sink))
        app.rep_time_given = static_cast<float>(*v);
    } else if (opt == "-log") {
      app.rotor_log_path = cut_to_capacity(arg, kPathCap);
    } else if (opt == "-m") {
      app.map_path = cut_to_capacity(arg, kPathCap);
    } else if (opt == "-ppl") {
      // Held to the map's limits later, by clamp_map_size.
      if (auto v = option_number(opt, arg, kAnyFinite, app.pixels_per_degree, sink))
        app.pixels_per_degree = static_cast<float>(std::clamp(*v, -1e6, 1e6));
    } else if (opt == "-offset") {
      if (auto v = option_number(opt, arg, pref_range("Hour_Offset"), s.hour_offset, sink))
        s.hour_offset = static_cast<float>(whole_quarter_hours(*v));
    } else if (opt == "-max_azimspeed") {
      if (auto v = option_number(opt, arg, kAzimSpeedRange, app.max_azimspeed, sink))
        app.max_azimspeed = static_cast<float>(*v);
    } else if (opt == "-prog_up") {
      s.prog_up = cut_to_capacity(arg, kCommandCap);
    } else if (opt == "-prog_down") {
      s.prog_down = cut_to_capacity(arg, kCommandCap);
    } else if (opt == "-prog_track") {
      s.prog_track = cut_to_capacity(arg, kCommandCap);
    } else if (opt == "-prog_trackup") {
      s.prog_trackup = cut_to_capacity(arg, kCommandCap);
    }
    // "-width" takes a value that changes nothing: the map size sets the window.
  }
  return {};
}

float clamp_map_size(float ppl) {
  if (std::isnan(ppl)) return 6.0f;
  if (ppl >= 6.0f) return 6.0f;
  if (ppl <= 0.1) return 0.1f;
  return ppl;
}

CanvasSize canvas_size(float ppl) {
  return {trunc_to<int>(ppl * 360), trunc_to<int>(ppl * 180)};
}

StartupResult run_startup(std::span<const std::string> args, AppState& app, Settings& s,
                          UiSink& sink, const StartupHooks& hooks) {
  init_defaults(app, s, hooks);
  app.dirs = determine_search_dirs(args.empty() ? std::string_view() : std::string_view(args[0]));
  load_preferences(app, s, sink, hooks.load_element_files);
  research_map_path(app, s);
  // The toolkit's size in use stays with the toolkit: the setting keeps what the file
  // says, so a save writes back 0 ("the toolkit's own") rather than today's size.
  if (hooks.set_fontsize) hooks.set_fontsize(s.font_size);

  app.pixels_per_degree = s.map_size;
  StartupResult r;
  if (!args.empty()) {
    CommandLineResult cl = parse_command_line(args, app, s, sink);
    if (cl.exit_now) {
      r.exit_now = true;
      r.exit_status = cl.exit_status;
      return r;
    }
  }
  app.pixels_per_degree = clamp_map_size(app.pixels_per_degree);
  r.canvas = canvas_size(app.pixels_per_degree);
  return r;
}

std::string prog_info_text(const Settings& s, const HostResolver& resolve) {
  std::string t = strprintf("tarvex release %s\n", std::string(kRelease).c_str());
  t += "Satellite tracker with antenna rotor control.\n";
  t += "Orbits: SGP4; elements: two-line and OMM XML files.\n";
  std::string conn;
  if (s.ethernet) {
    std::string ip = resolve ? resolve(s.eth_ip) : std::string();
    conn = ip.empty() ? strprintf("ip of %s not found.", s.eth_ip.c_str())
                      : strprintf("device=%s  ip=%s", s.eth_ip.c_str(), ip.c_str());
    conn = cut_to_capacity(conn, kInfoLineCap);
  }
  t += conn;
  return t;
}

}  // namespace tarvex
