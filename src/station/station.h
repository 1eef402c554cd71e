// A station as a program starts with it: the settings, the run-time state with its
// satellite list and element files. tarvex and tarvex-cli load it the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "station/app_state.h"

namespace tarvex {

struct Station {
  AppState app;
  Settings settings;
  // The satellites a batch job works on when none is named: every set of the element
  // files named on the command line, else those with "Sel" or "Vis" in the
  // preference file.
  std::vector<SatId> chosen;
};

struct StationFiles {
  std::string program;                // argv[0], for the program directory
  std::string ini;                    // preference file; empty: searched as tarvex does
  std::vector<std::string> elements;  // element files taken whole instead of the slots
  // A batch job started elsewhere than its station: element files named in the `ini`
  // file are also looked for beside it, after the search directories, and an enabled
  // one found nowhere is said through the sink.
  bool search_beside_ini = false;
};

// Loads the station without a window. Returns an empty text, or why it cannot be
// loaded (a named file that does not exist or holds no set).
std::string load_station(const StationFiles& files, std::int64_t now_unix, Station& st, UiSink& sink);

}  // namespace tarvex
