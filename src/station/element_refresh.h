// The main window's "Download": which element files are too old for the followed
// satellite, and the reload once some were replaced. GTK-free; the window runs the
// downloads themselves beside its main loop (elements/download.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "station/app_state.h"

namespace tarvex {

struct SlotRefresh {
  int slot = 0;
  std::string name;                // the slot's configured file name
  std::optional<std::int64_t> age; // days of the followed satellite's set in that file
  bool download = false;           // false: up to date, only warned about
};

// For each slot in use (a name shared with an earlier slot once): the age at
// `now_unix` of the followed satellite's set in the file loaded from the slot's path.
// A file whose age is known and not above "nor_elem.max_age" is up to date; any other
// (too old, not loaded, without that satellite, nothing followed) is downloaded.
std::vector<SlotRefresh> plan_element_refresh(AppState& app, const Settings& s, std::int64_t now_unix);

// "Up to date: age= %d < %d days."
std::string up_to_date_text(std::int64_t age, std::int32_t max_age);

// After a download replaced files: the slots' names are resolved again (a file fetched
// into the current directory now comes first), the files in use read again and their
// elements copied into the satellite list by name, so every record, the followed one
// included, keeps its id. Returns the age of the first set of the last slot in use's
// file, -1 when that file holds none.
std::int32_t reload_after_download(AppState& app, Settings& s, std::int64_t now_unix, UiSink& sink);

}  // namespace tarvex
