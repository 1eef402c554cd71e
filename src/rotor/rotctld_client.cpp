// The rotctld side of the rotor link. A daemon is another program on the network: its
// answers are untrusted text, read in bounded sequences, and only finite numbers in a
// sane range are taken from them.
#include "rotor/rotctld_client.h"

#include <cmath>
#include <cstdio>

#include "platform/numbers.h"
#include "platform/strformat.h"
#include "rotor/protocol.h"

namespace tarvex {
namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// What a daemon may report and be believed: angles a rotator can have.
constexpr NumberRange kAzimuthSane{-360, 720};
constexpr NumberRange kElevationSane{-90, 180};

std::optional<double> sane(std::string_view text, NumberRange range) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  const std::optional<double> v = parse_double(text);
  if (!number_fault(v, range).empty()) return std::nullopt;
  return v;
}

// "RPRT n" as its number; nothing for any other line.
std::optional<int> rprt_code(std::string_view line) {
  if (!starts_with(line, "RPRT ")) return std::nullopt;
  const std::optional<double> v = sane(line.substr(5), NumberRange{-1000, 1000});
  if (!v || *v != std::floor(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

double wrap360(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  // Shown with two decimals: a hair below 360 would read "360.00".
  if (a >= 359.995) a = 0;
  return a;
}

// The start of a position text that is not sent.
constexpr const char* kNotSent = "# not sent: ";

class RotctldOutput final : public PositionOutput {
 public:
  // Without the link the daemon's range is unknown: the azimuth is wrapped, which every
  // rotator takes. (Parking angles are never negative, so nothing changes for them.)
  void format(const PositionCommand& cmd, const Settings&, std::string& text) const override {
    const auto [az, el] = rotctld_pointing(cmd.azim, cmd.elev, RotctldRange{});
    format_rotctld_pos(text, az, el);
  }
  void format_for(const PositionCommand& cmd, const Settings& s, const LineLink* link,
                  std::string& text) const override {
    if (!link || link->params.link_type != kLinkRotctld) return format(cmd, s, text);
    const RotctldRange& r = link->rotctld_range();
    const auto [az, el] = rotctld_pointing(cmd.azim, cmd.elev, r);
    if (!rotctld_takes(r, az, el)) {
      // The daemon would refuse it. The text stays a comment that is never sent (the
      // station's log shows it); the message comes once, not at every tick while it lasts.
      const bool said = text.starts_with(kNotSent);
      text = strprintf("%sP %.2f %.2f is outside the rotator's range\n", kNotSent, az, el);
      if (!said && link->sink)
        link->sink->diag(strprintf("P %.2f %.2f is outside the rotator's range (azimuth %g..%g, elevation "
                                   "%g..%g); not sent\n", az, el, r.min_az, r.max_az, r.min_el, r.max_el));
      return;
    }
    format_rotctld_pos(text, az, el);
  }
  long send(LineLink& link, std::string_view text) const override {
    if (text.starts_with(kNotSent)) return 0;  // a position the rotator cannot take
    const long written = link.link_write(text);
    if (written <= 0) return written;
    const std::optional<int> code = rotctld_answer(link);
    if (code && *code == 0) return written;
    std::string_view shown = text;
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    link.sink->diag(code ? strprintf("rotctld refused '%.*s': RPRT %d\n", static_cast<int>(shown.size()),
                                     shown.data(), *code)
                         : strprintf("rotctld did not answer '%.*s'\n", static_cast<int>(shown.size()),
                                     shown.data()));
    return 0;
  }

  static std::optional<int> rotctld_answer(LineLink& link) {
    std::optional<int> code;
    read_sequence(link, kReplyBufSize, [&](std::string_view line) {
      code = rprt_code(line);
      return !code;
    });
    return code;
  }
};

}  // namespace

RotctldRange parse_rotctld_dump_state(std::string_view text) {
  std::optional<double> min_az, max_az, min_el, max_el;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "min_az") min_az = sane(value, kAzimuthSane);
    else if (key == "max_az") max_az = sane(value, kAzimuthSane);
    else if (key == "min_el") min_el = sane(value, kElevationSane);
    else if (key == "max_el") max_el = sane(value, kElevationSane);
  }
  RotctldRange r;
  if (!min_az || !max_az || !min_el || !max_el || *min_az >= *max_az || *min_el >= *max_el) return r;
  r.known = true;
  r.min_az = *min_az;
  r.max_az = *max_az;
  r.min_el = *min_el;
  r.max_el = *max_el;
  return r;
}

RotctldRange rotctld_dump_state(LineLink& link) {
  if (link.link_write("\\dump_state\n") <= 0) return {};
  std::string text;
  bool done = false;
  // A few dozen short lines at most; a daemon that talks on is cut off by the sequence's
  // own bounds.
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    if (line == "done" || rprt_code(line)) {
      done = line == "done";
      return false;
    }
    if (text.size() < 4096) text.append(line).append("\n");
    return true;
  });
  return done ? parse_rotctld_dump_state(text) : RotctldRange{};
}

bool rotctld_takes(const RotctldRange& range, double azim, double elev) {
  if (!range.known) return true;
  // As sent: two decimals.
  const double a = std::round(azim * 100.0) / 100.0, e = std::round(elev * 100.0) / 100.0;
  return a >= range.min_az && a <= range.max_az && e >= range.min_el && e <= range.max_el;
}

std::pair<double, double> rotctld_pointing(double azim, double elev, const RotctldRange& range) {
  if (range.known && elev > range.max_el && 180.0 - elev >= range.min_el) {
    azim += 180.0;
    elev = 180.0 - elev;
  }
  const double shown = std::round(azim * 100.0) / 100.0;
  if (range.known && shown >= range.min_az && shown <= range.max_az) return {azim, elev};
  return {wrap360(azim), elev};
}

void format_rotctld_pos(std::string& out, double azim, double elev) {
  // Room for any two doubles in "%.2f", so that the line always keeps its end.
  char buf[2 * 320 + 8];
  std::snprintf(buf, sizeof buf, "P %.2f %.2f\n", azim, elev);
  out.assign(buf);
}

std::optional<int> rotctld_command(LineLink& link, std::string_view cmd) {
  if (link.link_write(cmd) <= 0) return std::nullopt;
  return RotctldOutput::rotctld_answer(link);
}

std::optional<std::pair<double, double>> rotctld_get_pos(LineLink& link, int max_waits) {
  if (link.link_write("p\n") <= 0) return std::nullopt;
  std::optional<double> az, el;
  bool failed = false;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    if (rprt_code(line)) {
      failed = true;
      return false;
    }
    if (!az) {
      az = sane(line, kAzimuthSane);
      failed = !az;
      return !failed;
    }
    el = sane(line, kElevationSane);
    failed = !el;
    return false;
  }, max_waits);
  if (failed || !az || !el) return std::nullopt;
  return std::pair{*az, *el};
}

const PositionOutput& rotctld_position_output() {
  static const RotctldOutput output;
  return output;
}

bool rotctld_refuses(const LineLink& link, UiSink& sink, std::string_view what) {
  if (link.params.link_type != kLinkRotctld) return false;
  const std::string text = std::string(what) +
                           " is not available: the rotor is driven through rotctld, which only positions, "
                           "stops and parks it.";
  sink.message_box("Error", text);
  sink.console(text + "\n");
  return true;
}

}  // namespace tarvex
