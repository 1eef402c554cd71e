// The preference file between disk and program: the search directories, finding
// "tarvex.ini", the conversion between the file's units (degrees, 1-based port) and
// the program's (radians, 0-based), the data-file names resolved against the search
// directories, and saving. What a run makes of the loaded settings (its satellite
// list, its element files) is the station's start-up.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"

namespace tarvex {

inline constexpr std::string_view kPrefFileName = "tarvex.ini";

// Data files named in the settings are looked for in these, in this order.
struct SearchDirs {
  std::string current, home, program;
  std::array<std::string, 3> in_order() const { return {current, home, program}; }
};

// The current, home and program directories of this process.
SearchDirs determine_search_dirs(std::string_view argv0);

// A data-file name as the program uses it: empty, or starting with "/" or ".", it is
// taken as it stands; otherwise the first match in the search directories, or empty.
std::string resolve_data_file(std::string_view name, const SearchDirs& dirs);

// The units of the preference table's rows: degrees to radians (the four elevation
// thresholds with 0.01 degree added first) and the 1-based port to 0-based;
// to_file_units goes back (without taking off the 0.01).
void to_internal_units(Settings& s);
void to_file_units(Settings& s);

// Reads the preference file at `path` into `s` (an empty path reads nothing: the
// defaults stay), converts to the program's units and resolves the four element-file
// slots against `dirs`. Messages go to `sink`.
void read_preferences(const std::string& path, const SearchDirs& dirs, Settings& s, UiSink& sink);

// Saves `s` to `path` (normally "tarvex.ini" in the current directory). With
// `store_sat_list` the "Satellite" entries are first replaced by the satellites of
// `sats` with their sel and vis flags. Returns 0, or 1 after showing "Error" / "Can't
// open pref-file ... for write." through `sink`; the old file is then unchanged.
int save_preferences(Settings& s, const SatList& sats, bool store_sat_list,
                     const std::string& path, UiSink& sink);
inline int save_preferences(Settings& s, const SatList& sats, bool store_sat_list, UiSink& sink) {
  return save_preferences(s, sats, store_sat_list, std::string(kPrefFileName), sink);
}

}  // namespace tarvex
