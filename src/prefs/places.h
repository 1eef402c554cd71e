// The places file: named locations in a GPS exchange (GPX) waypoint file, from which
// the user takes the observer position. The file is scanned line by line for a few
// markers only ("<wpt", lat="...", lon="...", "<name>", "</wpt"), so attributes may
// stand on any line between a waypoint's start and end tags.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_sink.h"

namespace tarvex {

// A waypoint's name keeps at most this many characters.
inline constexpr std::size_t kPlaceNameMax = 49;
// Lines are read whole up to this length. A longer line cannot hold a waypoint this
// reader would take apart correctly, so the waypoint it belongs to is skipped whole.
inline constexpr std::size_t kPlacesLineMax = 64 * 1024;

struct Waypoint {
  std::string name;  // may be empty: a waypoint without a name element
  float lat = 0;     // degrees, as written in the file
  float lon = 0;
};

// Reads the waypoints of an open places file in file order. A waypoint with latitude
// and longitude is listed (with an empty name when it has none); one with a latitude but
// no longitude is skipped; one without a latitude ends the list, and so does the end of
// the file. Skipped waypoints and over-long lines are reported through `sink.diag`.
std::vector<Waypoint> read_places(std::FILE* f, UiSink& sink);

// The places file at `path`; nothing when it cannot be opened for reading.
std::optional<std::vector<Waypoint>> read_places_file(const std::string& path, UiSink& sink);

}  // namespace tarvex
