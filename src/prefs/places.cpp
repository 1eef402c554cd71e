// Places file reader. Lines are read whole (up to a generous bound) rather than in
// fixed pieces, so a marker can never be split between two pieces and read as a wrong
// value: a waypoint is either read whole or skipped whole.
#include "prefs/places.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "orbit/records.h"
#include "platform/strformat.h"

namespace tarvex {

namespace {

enum class LineState { Ok, TooLong, End };

// One line without its newline. An over-long line is consumed to its end and reported
// as TooLong with its first kPlacesLineMax characters.
LineState read_line(std::FILE* f, std::string& line) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (int c; (c = std::getc(f)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kPlacesLineMax)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
  }
  if (!any) return LineState::End;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return too_long ? LineState::TooLong : LineState::Ok;
}

// The number after `marker` in `line`, when the marker is there.
std::optional<float> number_after(std::string_view line, std::string_view marker, bool& found) {
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  found = true;
  const std::string text(line.substr(at + marker.size(), 64));
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}

struct Pending {
  bool has_lat = false, has_lon = false, has_name = false;
  bool bad_number = false;
  bool too_long = false;
  Waypoint wp;
};

void search(std::string_view line, Pending& p) {
  bool found = false;
  if (auto v = number_after(line, "lat=\"", found)) {
    p.wp.lat = *v;
    p.has_lat = true;
  } else if (found) {
    p.bad_number = true;
  }
  found = false;
  if (auto v = number_after(line, "lon=\"", found)) {
    p.wp.lon = *v;
    p.has_lon = true;
  } else if (found) {
    p.bad_number = true;
  }
  const auto name_at = line.find("<name>");
  if (name_at != std::string_view::npos) {
    std::string_view name = line.substr(name_at + 6);
    name = name.substr(0, name.find("</name>"));
    p.wp.name = std::string(name.substr(0, kPlaceNameMax));
    p.has_name = true;
  }
}

}  // namespace

std::vector<Waypoint> read_places(std::FILE* f, UiSink& sink) {
  std::vector<Waypoint> out;
  std::string line;
  long long line_no = 0;
  for (;;) {
    Pending p;
    bool inside = false;
    bool at_end = false;
    for (;;) {
      const LineState st = read_line(f, line);
      if (st == LineState::End) {
        at_end = true;
        break;
      }
      ++line_no;
      if (st == LineState::TooLong) {
        sink.diag(strprintf("Places file: line %lld is longer than %zu characters; skipped\n", line_no,
                            kPlacesLineMax));
        // What was kept of the line still tells whether it opens or closes a waypoint; the
        // waypoint it belongs to is skipped whole.
        if (!inside && line.find("<wpt") == std::string::npos) continue;
        inside = true;
        p.too_long = true;
        if (line.find("</wpt") != std::string::npos) break;
        continue;
      }
      if (!inside) {
        if (line.find("<wpt") == std::string::npos) continue;
        inside = true;
      }
      search(line, p);
      if (line.find("</wpt") != std::string::npos) break;
    }
    if (p.too_long || p.bad_number) {
      if (p.has_name || p.has_lat || p.has_lon || p.too_long)
        sink.diag(strprintf("Places file: waypoint '%s' ending at line %lld skipped: %s\n", p.wp.name.c_str(),
                            line_no, p.too_long ? "over-long line" : "a coordinate is not a number"));
      if (at_end) break;
      continue;
    }
    if (!p.has_lat) break;
    if (!p.has_lon) {
      sink.diag(strprintf("Places file: waypoint '%s' has no longitude; skipped\n", p.wp.name.c_str()));
      if (at_end) break;
      continue;
    }
    out.push_back(std::move(p.wp));
    if (at_end) break;
  }
  return out;
}

std::optional<std::vector<Waypoint>> read_places_file(const std::string& path, UiSink& sink) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  return read_places(f.get(), sink);
}

}  // namespace tarvex
