// Start-up of the program up to the point where the window is built: defaults, the
// preferences with the satellite list and the element files, the map path, the command
// line, the map size and the canvas size. Shared by tarvex and tarvex-cli; nothing here
// needs a display.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_sink.h"
#include "prefs/pref_load.h"
#include "prefs/settings.h"
#include "station/app_state.h"

namespace tarvex {

inline constexpr std::string_view kRelease = TARVEX_RELEASE;

// Reads the enabled element files and copies their sets into the satellite list; the
// last step of load_preferences.
using ElementFileLoader = std::function<void(AppState&, Settings&, UiSink&)>;

// Outside services start-up calls, replaceable by the GUI and by tests.
struct StartupHooks {
  std::function<int()> probe_downloader;  // 1 curl, 2 wget, 0 none
  ElementFileLoader load_element_files;   // last step of loading the preferences
  std::function<int(int)> set_fontsize;   // GUI font size; returns the size in use
};

// The hooks of a normal run.
StartupHooks default_startup_hooks();

struct CanvasSize {
  int width = 0;
  int height = 0;
};

struct CommandLineResult {
  bool exit_now = false;  // "-h" was given: the usage has been printed
  int exit_status = 0;
};

struct StartupResult {
  bool exit_now = false;
  int exit_status = 0;
  CanvasSize canvas;
};

// Fixed defaults, the downloader probe and the settings table's defaults.
void init_defaults(AppState& app, Settings& s, const StartupHooks& hooks);

// Loads the preferences into `s` and `app`: the file found in the search directories
// (which must have been set), or the file at `path` with load_preferences_from (an
// empty path reads no file: the defaults stay). Then the data-file paths, the satellite
// list named in the file with "SUN", "MOON" and "FIXED", the run's copies of the flags,
// and the element files through `load_element_files`. The repetition time stays in
// the settings: the run reads it there unless "-rep_time" gives its own.
void load_preferences(AppState& app, Settings& s, UiSink& sink, const ElementFileLoader& load_element_files);
void load_preferences_from(const std::string& path, AppState& app, Settings& s, UiSink& sink,
                           const ElementFileLoader& load_element_files);

// When the map path holds no directory, searches the map file name (its first 100
// characters) in the search directories again; the path is empty when it is nowhere.
void research_map_path(AppState& app, const Settings& s);

// Applies the options of `args` (args[0] is the program name). Expects
// app.pixels_per_degree to hold the map size in force. "-h" writes the usage through
// `sink.diag` and asks for an exit with status 0.
CommandLineResult parse_command_line(std::span<const std::string> args, AppState& app,
                                     Settings& s, UiSink& sink);

// The usage text for program name `prog` with the repetition time and map size in force.
std::string usage_text(std::string_view prog, float rep_time, float ppl);

// Limits the map size to 0.1..6 pixels per degree; not a number gives 6.
float clamp_map_size(float ppl);

// Map canvas in pixels for a map size (360 x 180 degrees, truncated).
CanvasSize canvas_size(float ppl);

// Runs the start-up steps that need no window, in order: defaults, preferences, map
// path, font size, command line, map size, canvas size.
StartupResult run_startup(std::span<const std::string> args, AppState& app, Settings& s,
                          UiSink& sink, const StartupHooks& hooks);

// A resolver of host names for the program information: the dotted address, or empty
// when the name cannot be resolved.
using HostResolver = std::function<std::string(const std::string&)>;

// The text of the "Program info" window.
std::string prog_info_text(const Settings& s, const HostResolver& resolve);

}  // namespace tarvex
