// The places file: named locations in a GPS exchange (GPX) waypoint file, from which
// the user takes the observer position. Each "wpt" element is one waypoint, with its
// "lat" and "lon" attributes and the text of its "name" element; the line layout of the
// file does not matter.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_sink.h"

namespace tarvex {

// A waypoint's name keeps at most this many bytes (never a part of a character).
inline constexpr std::size_t kPlaceNameMax = 49;
// The file is read up to this size; a places file of every town of a country is a few
// megabytes.
inline constexpr std::size_t kPlacesFileMax = 16 * 1024 * 1024;

struct Waypoint {
  std::string name;  // may be empty: a waypoint without a name element
  float lat = 0;     // degrees, as written in the file
  float lon = 0;
};

// Reads the waypoints of places text in file order. A waypoint with latitude and
// longitude is listed (with an empty name when it has none); one with a latitude but no
// longitude, or with a coordinate that is no finite number or out of range (latitude
// -90..90, longitude -180..180), is skipped with a message naming it by its name (or its
// number) and line; one without a latitude ends the list, and so does the end of the
// text. Names have their entities decoded, control characters shown as '?' and bytes
// that are no UTF-8 as U+FFFD, and are cut to kPlaceNameMax bytes.
std::vector<Waypoint> read_places_text(std::string_view text, UiSink& sink);

// The same for an open file, read up to kPlacesFileMax bytes.
std::vector<Waypoint> read_places(std::FILE* f, UiSink& sink);

// The places file at `path`; nothing when it cannot be opened for reading or is no
// regular file (a FIFO, a device: said through `sink.diag`).
std::optional<std::vector<Waypoint>> read_places_file(const std::string& path, UiSink& sink);

}  // namespace tarvex
