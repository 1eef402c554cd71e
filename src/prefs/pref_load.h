// Loading the preferences at start-up and saving them from the preferences dialog:
// the search directories, finding "tarvex.ini", the conversion between the file's
// units (degrees, 1-based port) and the program's (radians, 0-based), the data-file
// names resolved against the search directories, and the satellite list named in the
// file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "prefs/settings.h"

namespace tarvex {

class MessageSink;

inline constexpr std::string_view kPrefFileName = "tarvex.ini";

// Reads the enabled element files and copies their sets into the satellite list; the
// last step of load_preferences.
using ElementFileLoader = std::function<void(AppState&, Settings&)>;

// Sets the current, home and program directories of `app`.
void determine_search_dirs(AppState& app, std::string_view argv0);

// The search directories in the order they are searched: current, home, program.
std::array<std::string, 3> search_dirs(const AppState& app);

// A data-file name as the program uses it: empty, or starting with "/" or ".", it is
// taken as it stands; otherwise the first match in the search directories, or empty.
std::string resolve_data_file(std::string_view name, const AppState& app);

// Degrees to radians (the four elevation thresholds with 0.01 degree added first) and
// the 1-based port to 0-based; to_file_units goes back (without taking off the 0.01).
void to_internal_units(Settings& s);
void to_file_units(Settings& s);

// Loads the preferences into `s` and `app`. The search directories must have been set
// (determine_search_dirs). Messages go to `sink`.
void load_preferences(AppState& app, Settings& s, MessageSink& sink,
                      const ElementFileLoader& load_element_files);

// load_preferences from the file at `path` instead of the one found in the search
// directories (tarvex-cli --ini); an empty path reads no file (the defaults stay).
void load_preferences_from(const std::string& path, AppState& app, Settings& s, MessageSink& sink,
                           const ElementFileLoader& load_element_files);

// Saves `s` to `path` (normally "tarvex.ini" in the current directory). With
// `store_sat_list` the "Satellite" entries are first replaced by the satellites of
// `sats` with their sel and vis flags. Returns 0, or 1 after showing "Error" / "Can't
// open pref-file ... for write." through `sink`; the old file is then unchanged.
int save_preferences(Settings& s, const SatList& sats, bool store_sat_list,
                     const std::string& path, MessageSink& sink);
inline int save_preferences(Settings& s, const SatList& sats, bool store_sat_list,
                            MessageSink& sink) {
  return save_preferences(s, sats, store_sat_list, std::string(kPrefFileName), sink);
}

}  // namespace tarvex
