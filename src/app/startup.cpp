// Start-up without a window, the command line and the program information text.
#include "app/startup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/message_sink.h"
#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/spawn.h"
#include "prefs/pref_table.h"

namespace tarvex {

namespace {

// Shown in the usage text as the built-in names; they stay as they are even when the
// preference file names other files.
constexpr const char* kUsageNoradFile = "norad.txt";
// The usage text's built-in map name and reference position.
constexpr const char* kUsageMapFile = "earthmap.gif";
constexpr int kUsageLon = 5;
constexpr int kUsageLat = 52;

// The map name is cut to this many characters before it is searched.
constexpr std::size_t kMapNameSearchLen = 100;
constexpr std::size_t kInfoLineCap = 100;

// strtod gives 0 for text that is not a number and ignores anything after the number.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string format(const char* fmt, auto... args) {
  // The first call only measures: "%d" with 52 gives n = 2 and a buffer of 3, whose closing null
  // pop_back drops. An empty result or a format error gives an empty string.
  int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt, args...);
  out.pop_back();
  return out;
}

}  // namespace

int probe_download_tool() {
  // curl is preferred over wget; a zero status from run_quiet counts as the tool being there.
  if (run_quiet({"curl", "--version"}) == 0) return DL_CURL;
  if (run_quiet({"wget", "-q", "--version"}) == 0) return DL_WGET;
  return DL_NONE;
}

StartupHooks default_startup_hooks() {
  StartupHooks h;
  h.probe_downloader = probe_download_tool;
  // Element ages count to the start-up time read by init_defaults.
  h.load_element_files = [](AppState& app, Settings& s) {
    TimeRec now = app.now;
    load_element_files(app, s, tm_to_unix(now));
  };
  return h;
}

void init_defaults(AppState& app, Settings& s, const StartupHooks& hooks) {
  // Without a probe hook no tool is run and none is assumed.
  app.download_tool = hooks.probe_downloader ? hooks.probe_downloader() : DL_NONE;
  build_pref_defaults(s);
  app.zoom_x = 1.0f;
  app.zoom_y = 1.0f;
  // The start-up time that the element-loading hook counts ages to, so this must come before
  // load_preferences.
  app.now = unix_to_tm(static_cast<std::int64_t>(std::time(nullptr)));
}

void research_map_path(AppState& app, const Settings& s) {
  // A path holding a slash is kept as given; a bare name is looked up in the search directories.
  if (app.map_path.find('/') != std::string::npos) return;
  // The name comes from the preferences, and run_startup calls this before the command line is
  // read, so a -m value is used as given.
  std::string name = s.map_file.substr(0, kMapNameSearchLen);
  app.map_path = cut_to_capacity(find_in_dirs(name, search_dirs(app)), kPathCap);
}

std::string usage_text(std::string_view prog, float rep_time, float ppl) {
  const std::string p(prog);
  std::string t;
  t += format("%s release %s\n", p.c_str(), std::string(kRelease).c_str());
  t += format("%s [options]\n", p.c_str());
  t += "   [options:]\n";
  t += format("     -f <norad-filename> (default: %s or what's in tarvex.ini)\n", kUsageNoradFile);
  t += format("     -rlon <ref-pos lon> (default: %d)\n", kUsageLon);
  t += format("     -rlat <ref-pos lat> (default: %d)\n", kUsageLat);
  t += format("     -rep_time <rep. time> (default: %.1f)\n", static_cast<double>(rep_time));
  t += "     -run_at_start\n";
  t += "     -log <log_file> : use logfile for rotor results\n";
  t += format("     -m <map-filename> (default: %s)\n", kUsageMapFile);
  t += format("     -ppl <value> (default: %2.1f)\n", static_cast<double>(ppl));
  t += "     -max_azimspeed <value> in degr/sec, show err in degrees; def=0=no limit: show "
       "speed (predict only) \n";
  t += "  ppl=pixels per longitude.\n";
  t += "  ppl=1 means: 1 pixel=1 degree, so size is 360x180 pixels.\n";
  t += "  width=# pixels in x (lon) direction.\n";
  return t;
}

CommandLineResult parse_command_line(std::span<const std::string> args, AppState& app,
                                     Settings& s, MessageSink& sink) {
  // An option with a value is recognised by the argument before the value, so an
  // option standing last has no value and no effect.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      // The defaults shown are the current values, after the preferences have been loaded.
      sink.diag(usage_text(args[0], app.rep_time, app.pixels_per_degree));
      return {true, 0};
    }
    if (arg == "-run_at_start") app.run_at_start = true;
    // The first argument has only the program name before it, so it cannot be an option's value.
    if (i < 2) continue;
    const std::string& opt = args[i - 1];
    if (opt == "-f") {
      KeplerFileSlot& slot = s.kepler_slots[0];
      slot.name = cut_to_capacity(arg, kPathCap);
      slot.path = slot.name;
    } else if (opt == "-rlon") {
      // Degrees on the command line, radians inside: 5 becomes about 0.0873.
      s.observer.lon = static_cast<float>(deg_to_rad(number(arg)));
    } else if (opt == "-rlat") {
      s.observer.lat = static_cast<float>(deg_to_rad(number(arg)));
    } else if (opt == "-rep_time") {
      app.rep_time = static_cast<float>(number(arg));
    } else if (opt == "-log") {
      app.rotor_log_path = cut_to_capacity(arg, kPathCap);
    } else if (opt == "-m") {
      app.map_path = cut_to_capacity(arg, kPathCap);
    } else if (opt == "-ppl") {
      app.pixels_per_degree = static_cast<float>(number(arg));
    } else if (opt == "-offset") {
      s.hour_offset = static_cast<float>(number(arg));
      // Both copies of the hour offset are kept equal.
      s.clock.hour_offset = s.hour_offset;
    } else if (opt == "-max_azimspeed") {
      app.max_azimspeed = static_cast<float>(number(arg));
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
  // NaN gives 6, and other values are clamped into 0.1 to 6: 10 gives 6, 0 gives 0.1, 2.5 stays.
  if (std::isnan(ppl)) return 6.0f;
  if (ppl >= 6.0f) return 6.0f;
  if (ppl <= 0.1) return 0.1f;
  return ppl;
}

CanvasSize canvas_size(float ppl) {
  // One pixel column per ppl of longitude: ppl 2 gives 720 by 360.
  return {static_cast<int>(ppl * 360), static_cast<int>(ppl * 180)};
}

StartupResult run_startup(std::span<const std::string> args, AppState& app, Settings& s,
                          MessageSink& sink, const StartupHooks& hooks) {
  init_defaults(app, s, hooks);
  // With no arguments the program name is empty.
  determine_search_dirs(app, args.empty() ? std::string_view() : std::string_view(args[0]));
  load_preferences(app, s, sink, hooks.load_element_files);
  research_map_path(app, s);
  if (hooks.set_fontsize) s.font_size = hooks.set_fontsize(s.font_size);

  // The preferred map size, which -ppl may replace before it is clamped.
  app.pixels_per_degree = s.map_size;
  StartupResult r;
  if (!args.empty()) {
    CommandLineResult cl = parse_command_line(args, app, s, sink);
    // "-h" ends start-up here, before the clamp; the canvas stays at its default.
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
  std::string t = format("tarvex release %s\n", std::string(kRelease).c_str());
  t += "Satellite tracker with antenna rotor control.\n";
  t += "Orbits: SGP4; elements: two-line and OMM XML files.\n";
  std::string conn;
  if (s.ethernet) {
    // Without a resolver the address counts as not found.
    std::string ip = resolve ? resolve(s.eth_ip) : std::string();
    conn = ip.empty() ? format("ip of %s not found.", s.eth_ip.c_str())
                      : format("device=%s  ip=%s", s.eth_ip.c_str(), ip.c_str());
    conn = cut_to_capacity(conn, kInfoLineCap);
  }
  // Without ethernet no connection line is added.
  t += conn;
  return t;
}

}  // namespace tarvex
