// Places file reader. The file is read whole (up to a bound) and taken apart waypoint
// by waypoint, whatever its line layout: a waypoint runs from its "<wpt" start tag to
// its "</wpt>" (or the next "<wpt", or the end of the file), its coordinates are the
// lat and lon attributes in single or double quotes, its name the text of its first
// name element with the XML entities decoded. Everything it yields is checked: a
// coordinate that is no finite number inside its range skips its waypoint with a
// message naming it, and a name is valid UTF-8 without control characters.
#include "prefs/places.h"

#include <cerrno>
#include <cmath>
#include <optional>
#include <memory>
#include <string_view>

#include "orbit/records.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/strformat.h"
#include "platform/xml_text.h"

namespace tarvex {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of attribute `name` in `tag` (quoted with ' or "), entities decoded.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // A whole attribute name: a blank before it, '=' after it (blanks allowed around).
    if (at == 0 || !is_blank(tag[at - 1])) continue;
    std::size_t i = at + name.size();
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) continue;
    return decode_xml_entities(tag.substr(i + 1, close - i - 1));
  }
  return std::nullopt;
}

// The text of the first name element of a waypoint, or nothing.
std::optional<std::string> name_text(std::string_view body) {
  for (std::size_t at = body.find("<name"); at != std::string_view::npos; at = body.find("<name", at + 1)) {
    const std::size_t after = at + 5;
    if (after >= body.size() || (body[after] != '>' && !is_blank(body[after]) && body[after] != '/')) continue;
    const std::size_t gt = body.find('>', after);
    if (gt == std::string_view::npos) return std::nullopt;
    if (body[gt - 1] == '/') return std::string();  // <name/>
    std::string_view text = body.substr(gt + 1);
    text = text.substr(0, text.find("</name"));
    // Some exporters wrap the name in a CDATA section, which holds no entities.
    const std::size_t cdata = text.find("<![CDATA[");
    if (cdata != std::string_view::npos) {
      std::string_view inner = text.substr(cdata + 9);
      return std::string(inner.substr(0, inner.find("]]>")));
    }
    return decode_xml_entities(text);
  }
  return std::nullopt;
}

// Where the next waypoint starts in `s` from `from`: a "<wpt" followed by a blank, '>'
// or '/'; npos when none does.
std::size_t next_wpt(std::string_view s, std::size_t from) {
  for (std::size_t at = s.find("<wpt", from); at != std::string_view::npos; at = s.find("<wpt", at + 1)) {
    const std::size_t after = at + 4;
    if (after >= s.size() || is_blank(s[after]) || s[after] == '>' || s[after] == '/') return at;
  }
  return std::string_view::npos;
}

struct Coordinate {
  bool present = false;
  std::optional<double> value;  // a finite number inside the range
  std::string fault;            // why the value is not taken
};

Coordinate coordinate(std::string_view tag, std::string_view body, std::string_view attr, double limit) {
  Coordinate c;
  std::optional<std::string> text = attribute(tag, attr);
  // The attribute belongs in the start tag; one further on is taken too, as before.
  if (!text) text = attribute(body, attr);
  if (!text) return c;
  c.present = true;
  std::string_view t = *text;
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  const std::optional<double> v = parse_double(t);
  const std::string shown = escape_non_ascii(cut_utf8(*text, 40));
  if (!v || !std::isfinite(*v)) c.fault = std::string(attr) + " \"" + shown + "\" is not a number";
  else if (*v < -limit || *v > limit)
    c.fault = std::string(attr) + " " + shown + " is out of range (" + strprintf("%g..%g", -limit, limit) + ")";
  else c.value = *v;
  return c;
}

long long line_of(std::string_view text, std::size_t pos, std::size_t& counted_to, long long& line) {
  for (; counted_to < pos && counted_to < text.size(); ++counted_to)
    if (text[counted_to] == '\n') ++line;
  return line;
}

}  // namespace

std::vector<Waypoint> read_places_text(std::string_view text, UiSink& sink) {
  std::vector<Waypoint> out;
  std::size_t counted_to = 0;
  long long line = 1;
  int number = 0;
  for (std::size_t at = next_wpt(text, 0); at != std::string_view::npos;) {
    ++number;
    const long long start_line = line_of(text, at, counted_to, line);
    const std::size_t gt = text.find('>', at);
    const std::string_view tag = text.substr(at, gt == std::string_view::npos ? std::string_view::npos : gt + 1 - at);
    const bool empty_element = gt != std::string_view::npos && text[gt - 1] == '/';
    // The waypoint ends at its end tag, at the next waypoint, or at the end of the file.
    const std::size_t body_from = gt == std::string_view::npos ? text.size() : gt + 1;
    const std::size_t next = next_wpt(text, body_from);
    std::size_t end = empty_element ? body_from : text.find("</wpt", body_from);
    if (end == std::string_view::npos || (next != std::string_view::npos && next < end)) end = next;
    if (end == std::string_view::npos) end = text.size();
    const std::string_view body = text.substr(body_from, end - body_from);
    at = next;

    const std::optional<std::string> raw_name = name_text(body);
    Waypoint wp;
    wp.name = raw_name ? clean_name(*raw_name, kPlaceNameMax) : std::string();
    const std::string who = raw_name ? "'" + wp.name + "'" : "number " + std::to_string(number);
    const Coordinate lat = coordinate(tag, body, "lat", 90);
    const Coordinate lon = coordinate(tag, body, "lon", 180);
    if (!lat.present) break;  // the end of the list, as a waypoint without latitude has always been
    if (!lat.fault.empty() || !lon.fault.empty()) {
      sink.diag(strprintf("Places file: waypoint %s skipped: %s (line %lld)\n", who.c_str(),
                          (lat.fault.empty() ? lon.fault : lat.fault).c_str(), start_line));
      continue;
    }
    if (!lon.present) {
      sink.diag(strprintf("Places file: waypoint %s has no longitude; skipped (line %lld)\n", who.c_str(),
                          start_line));
      continue;
    }
    wp.lat = static_cast<float>(*lat.value);
    wp.lon = static_cast<float>(*lon.value);
    out.push_back(std::move(wp));
  }
  return out;
}

std::vector<Waypoint> read_places(std::FILE* f, UiSink& sink) {
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    if (text.size() + got > kPlacesFileMax) {
      text.append(buf, kPlacesFileMax - text.size());
      // The waypoint cut at the bound is not read as if it were whole.
      if (const std::size_t last = text.rfind("</wpt"); last != std::string::npos) text.resize(last);
      sink.diag(strprintf("Places file: longer than %zu bytes; the waypoints after that are not read\n",
                          kPlacesFileMax));
      break;
    }
    text.append(buf, got);
  }
  return read_places_text(text, sink);
}

std::optional<std::vector<Waypoint>> read_places_file(const std::string& path, UiSink& sink) {
  int err = 0;
  std::unique_ptr<std::FILE, FileCloser> f(open_regular_file(path, err));
  if (!f) {
    // A FIFO would hold the window until someone writes to it, /dev/zero feed it forever.
    if (err == EINVAL) sink.diag("Places file " + path + " is not a regular file; not read\n");
    return std::nullopt;
  }
  return read_places(f.get(), sink);
}

}  // namespace tarvex
