// Element upload for remote calculation. The read-back is the controller's text and is
// taken as untrusted: only whole numbers are taken, and an item that is no number, or
// not finite, never compares equal.
#include "rotor/remote_calc.h"

#include "rotor/rotctld_client.h"

#include <cmath>
#include <cstdio>

#include "orbit/angles.h"
#include "orbit/clock.h"
#include "orbit/elements_init.h"
#include "platform/numbers.h"
#include "platform/strformat.h"
#include "rotor/protocol.h"

namespace tarvex {
namespace {

// Strips blanks and tabs from both ends and also a carriage return from the end, so keys and
// numbers from CRLF replies compare and parse.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool differs(double a, double b) { return !(std::fabs(a - b) <= kKeplerTolerance); }

}  // namespace

std::string remote_time_text(const TimeRec& t) {
  char buf[64];
  // The year and month fields are stored offset by 1900 and 0-based, as in struct tm, so both are
  // shifted back here.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour,
                t.min, t.sec);
  return buf;
}

int upload_kepler(LineLink& link, const KeplerSet& k, std::string_view name) {
  // Cut here so that the name sent matches what read_back_kepler keeps, which cuts at the same
  // length.
  const std::string short_name(name.substr(0, kRemoteNameMax));
  const auto d = [](float v) { return static_cast<double>(v); };
  // epoch_day and motion use the in-use values, which are the same values verify_kepler compares
  // against.
  const std::string lines[] = {
      format_cmd("satname=%s\n", short_name.c_str()),
      format_cmd("epoch_year=%d\n", k.epoch_year),
      format_cmd("epoch_day=%f\n", epoch_day_in_use(k)),
      format_cmd("decay_rate=%f\n", d(k.ndot2)),
      format_cmd("bstar=%f\n", d(k.bstar)),
      format_cmd("inclination=%f\n", d(k.incl_deg)),
      format_cmd("raan=%f\n", d(k.raan_deg)),
      format_cmd("eccentricity=%f\n", d(k.ecc)),
      format_cmd("perigee=%f\n", d(k.argp_deg)),
      format_cmd("anomaly=%f\n", d(k.mean_anom_deg)),
      format_cmd("motion=%f\n", mean_motion_in_use(k)),
  };
  int sent = 0;
  // Every line is written even after one fails; only the count shows a failed write.
  for (const std::string& line : lines)
    if (send_cmd(link, line) > 0) ++sent;
  return sent;
}

int read_back_kepler(LineLink& link, UiSink& sink, KeplerSet& scratch, std::string* name) {
  // The reply pause lets GUI events run, so a monitor tick can interleave here (see MonitorTimer).
  send_cmd(link, "download_keplers\n");
  rotor_pause(sink, kReplyPauseMs);
  int items = 0;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    const std::string_view key = trim(line.substr(0, eq));
    std::string_view text = line.substr(eq + 1);
    // The trailing carriage return is removed before satname is cut, so it never ends up in the
    // name.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (key == "satname") {
      if (name) *name = std::string(text.substr(0, kRemoteNameMax));
      ++items;
      return true;
    }
    if (key == "epoch_year") {
      const std::optional<long> y = parse_long(text);
      if (!y) return true;
      // The long goes through a double into trunc_to_int32, so an out-of-range year is truncated
      // rather than overflowing an int.
      scratch.epoch_year = trunc_to_int32(static_cast<double>(*y));
      ++items;
      return true;
    }
    const std::optional<double> v = parse_double(trim(text));
    // An unparsable value is skipped without being counted, and the item in scratch keeps its
    // earlier value.
    if (!v) return true;
    const float f = static_cast<float>(*v);
    const float rad = static_cast<float>(deg_to_rad(*v));
    // A repeated key overwrites the earlier value and is counted again, so the count is of lines
    // recognised, not of distinct items.
    if (key == "epoch_day") scratch.epoch_day = f;
    else if (key == "decay_rate") scratch.ndot2 = f;
    else if (key == "bstar") scratch.bstar = f;
    else if (key == "eccentricity") scratch.ecc = f;
    else if (key == "motion") scratch.mean_motion = f;
    else if (key == "inclination") scratch.incl_deg = f, scratch.incl = rad;
    else if (key == "raan") scratch.raan_deg = f, scratch.raan = rad;
    else if (key == "perigee") scratch.argp_deg = f, scratch.argp = rad;
    else if (key == "anomaly") scratch.mean_anom_deg = f, scratch.mean_anom = rad;
    else return true;
    ++items;
    return true;
  });
  sink.console(strprintf("nr. keps downloaded=%d\n", items));
  return items;
}

int verify_kepler(LineLink& link, UiSink& sink, const KeplerSet& k) {
  KeplerSet r;
  read_back_kepler(link, sink, r);
  const auto d = [](float v) { return static_cast<double>(v); };
  if (k.epoch_year != r.epoch_year) {
    sink.console(strprintf("epoch_year=%d -> %d\n", k.epoch_year, r.epoch_year));
    return 1;
  }
  // epoch_year is compared exactly as an integer; only the decimal items use the tolerance.
  const double epoch_day = epoch_day_in_use(k);
  if (differs(epoch_day, r.epoch_day)) {
    sink.console(strprintf("epoch_day=%f -> %f  %f\n", epoch_day, d(r.epoch_day), d(r.epoch_day) - epoch_day));
    return 2;
  }
  struct Item {
    int code;
    const char* format;
    double sent, got;
  };
  // Angles are compared in radians, so the tolerance applies to radians here, not degrees; the
  // order of this table gives the codes 3 to 10.
  const Item items[] = {
      {3, "decay_rate=%.10f -> %.10f\n", k.ndot2, r.ndot2},
      {4, "bstar=%f -> %f\n", k.bstar, r.bstar},
      {5, "inclination=%f -> %f\n", k.incl, r.incl},
      {6, "raan=%f -> %f\n", k.raan, r.raan},
      {7, "eccentricity=%f -> %f\n", k.ecc, r.ecc},
      {8, "perigee=%f -> %f\n", k.argp, r.argp},
      {9, "anomaly=%f -> %f\n", k.mean_anom, r.mean_anom},
      {10, "motion=%f -> %f\n", mean_motion_in_use(k), r.mean_motion},
  };
  for (const Item& it : items) {
    if (!differs(it.sent, it.got)) continue;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
    // Each table format takes exactly two doubles, matching sent and got.
    sink.console(strprintf(it.format, it.sent, it.got));
#pragma clang diagnostic pop
    return it.code;
  }
  return 0;
}

int upload_for_remote(LineLink& link, UiSink& sink, const TimeRec* time, const Satellite* sat) {
  // When rotctld_refuses returns true it has already shown its own error box before -1 is
  // returned.
  if (!link.link_is_open() || rotctld_refuses(link, sink, "The element upload for the remote calculation")) return -1;
  const TimeRec t = time ? *time : now_utc(0, nullptr);
  const long sent = send_cmd(link, "upload_time=" + remote_time_text(t) + "\n");
  // A failed time send is only reported; the element upload still goes ahead.
  if (sent <= 0) sink.message_box("Error", "No eth or serial active.");
  // An epoch_year of 0 counts as a set without elements.
  if (!sat || sat->kepler.epoch_year == 0) return 1;
  int code = 0;
  for (int attempt = 1; attempt <= kUploadAttempts; ++attempt) {
    upload_kepler(link, sat->kepler, sat->name);
    code = verify_kepler(link, sink, sat->kepler);
    if (code == 0) break;
    // No message follows the last attempt; its code is returned instead.
    if (attempt < kUploadAttempts)
      sink.diag(strprintf("The controller read back element item %d wrong; uploading again (%d of %d)\n", code,
                          attempt + 1, kUploadAttempts));
  }
  return code;
}

}  // namespace tarvex
