// The rigctld daemon is another program on the network: its answers are untrusted
// text, read in bounded sequences, and only a finite frequency in a radio's range is
// believed. A daemon that does not answer costs one read wait, then the link is given
// up and reopened later: a tick is never held longer than that.
#include "radio/radio_tuner.h"

#include <algorithm>
#include <cmath>

#include "orbit/look.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/strformat.h"
#include "rotor/protocol.h"

namespace tarvex {
namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<int> rprt(std::string_view line) {
  if (!starts_with(line, "RPRT ")) return std::nullopt;
  const std::optional<long> v = parse_long(trim(line.substr(5)));
  if (!v || *v < -1000 || *v > 1000) return std::nullopt;
  return static_cast<int>(*v);
}

// Hamlib's error codes, as its daemon reports them.
const char* rig_error_text(int code) {
  static const char* const kTexts[] = {
      "no error",          "invalid parameter",       "invalid configuration", "memory shortage",
      "not implemented",   "communication timed out", "IO error",              "internal error",
      "protocol error",    "command rejected by the rig", "argument truncated", "not available",
      "VFO not targetable", "bus error",              "bus collision",         "NULL argument",
      "invalid VFO",       "argument out of domain"};
  const int i = -code;
  return i >= 0 && i < static_cast<int>(sizeof kTexts / sizeof kTexts[0]) ? kTexts[i] : "unknown error";
}

std::string time_text(const TimeRec& t) {
  return strprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec);
}


}  // namespace

RadioParams radio_params_from_settings(const Settings& s) {
  RadioParams p;
  p.host = cut_to_capacity(s.radio_ip, kHostCap);
  const std::optional<long> port = parse_long(s.radio_port);
  p.port = port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : 0;
  p.cycle_ms = std::max(100, s.radio_cycle);
  p.step_hz = std::max(0, s.radio_step);
  p.follow_dial = s.radio_follow;
  return p;
}

bool parse_rig_spec(std::string_view spec, RadioParams& p) {
  if (!starts_with(spec, "rigctld:")) return false;
  std::string_view rest = spec.substr(8);
  RadioParams out = p;
  out.port = 4532;
  if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    const std::optional<long> port = parse_long(rest.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535) return false;
    out.port = static_cast<int>(*port);
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) rest = "127.0.0.1";
  if (rest.size() >= kHostCap) return false;
  for (char c : rest)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  out.host.assign(rest);
  p = out;
  return true;
}

std::string rig_description(const RadioParams& p) { return "rigctld:" + p.host + ":" + std::to_string(p.port); }

RadioTuner::RadioTuner() { link_.params.link_type = kLinkTcp; }

bool RadioTuner::ensure_link(std::int64_t mono_ms) {
  last_mono_ = mono_ms;
  if (link_.link_is_open()) {
    if (link_.link_alive()) return true;
    lost("the daemon closed the connection");
  }
  if (mono_ms < next_try_ms_) return false;
  link_.params.tcp_host = params.host;
  link_.params.tcp_port = params.port;
  link_.set_read_wait_ms(std::clamp(params.cycle_ms / 2, 50, kReadWaitMs));
  link_name_ = rig_description(params);
  if (params.port > 0 && link_.link_open() == 0) {
    // Open, but only an answer says a daemon is there (answered() tells).
    view_.link_open = true;
    view_.link_text = link_name_ + " connected";
    // A new connection may reach a restarted daemon: mode and split go again.
    mode_sent_ = split_sent_ = false;
    return true;
  }
  link_.link_close();
  view_.link_open = false;
  if (!down_) {
    const std::string why = params.port > 0 ? link_.tcp_error() : "no port number";
    view_.link_text = "cannot open " + link_name_ + (why.empty() ? "" : ": " + why);
    say(view_.link_text + "; trying again until it opens");
  }
  down_ = true;
  back_off();
  return false;
}

void RadioTuner::back_off() {
  wait_ms_ = link_retry_wait_ms(wait_ms_);
  next_try_ms_ = last_mono_ + wait_ms_;
}

void RadioTuner::answered() {
  if (!down_ && wait_ms_ == 0 && said_open_) return;
  view_.link_text = link_name_ + (down_ ? " is back" : " open");
  say("link " + view_.link_text);
  down_ = false;
  said_open_ = true;
  wait_ms_ = 0;
}

void RadioTuner::lost(const std::string& why) {
  link_.link_close();
  view_.link_open = false;
  if (!down_) {
    view_.link_text = link_name_ + " lost (" + why + ")";
    say("link " + view_.link_text + "; reopening");
    // The first try again comes at once, as for the rotor link.
    down_ = true;
    next_try_ms_ = 0;
    return;
  }
  // Lost again before it ever answered (a daemon that accepts and says nothing): wait
  // longer each time, so that it costs a read wait only now and then.
  back_off();
}

void RadioTuner::close() {
  if (link_.link_is_open()) link_.link_close();
  view_.link_open = false;
  view_.link_text = link_name_.empty() ? "" : link_name_ + " closed";
  down_ = false;
  said_open_ = false;
  wait_ms_ = 0;
  next_try_ms_ = 0;
}

std::optional<int> RadioTuner::command(const std::string& cmd) {
  if (link_.link_write(cmd) <= 0) {
    lost("a write failed");
    return std::nullopt;
  }
  std::optional<int> code;
  read_sequence(
      link_, kReplyBufSize,
      [&](std::string_view line) {
        code = rprt(line);
        return !code;
      },
      1);
  if (!code) lost("no answer to '" + cmd.substr(0, cmd.size() - 1) + "'");
  else answered();
  return code;
}

std::optional<double> RadioTuner::read_frequency() {
  if (link_.link_write("f\n") <= 0) {
    lost("a write failed");
    return std::nullopt;
  }
  std::optional<double> hz;
  bool got = false;
  read_sequence(
      link_, kReplyBufSize,
      [&](std::string_view line) {
        if (trim(line).empty()) return true;
        got = true;
        if (rprt(line)) return false;
        const std::optional<double> v = parse_double(trim(line));
        if (v && std::isfinite(*v) && *v > 0 && *v <= kRadioHzMax) hz = *v;
        return false;
      },
      1);
  if (!got) lost("no answer to 'f'");
  else answered();
  return hz;
}

void RadioTuner::refused(const std::string& cmd, int code) {
  if (refusal_said_) return;
  refusal_said_ = true;
  say(strprintf("rigctld refused '%s': RPRT %d (%s)", cmd.substr(0, cmd.size() - 1).c_str(), code,
                rig_error_text(code)));
}

void RadioTuner::nudge_offset(double hz) { view_.offset_hz = std::clamp(view_.offset_hz + hz, -kRadioOffsetMax, kRadioOffsetMax); }

void RadioTuner::reset_offset() {
  const SatFrequency* f = freqs.find(view_.sat);
  view_.offset_hz = f ? f->offset_hz : 0;
}

void RadioTuner::restart() {
  mode_sent_ = split_sent_ = refusal_said_ = false;
  view_.set_down.reset();
  view_.set_up.reset();
  view_.read_down.reset();
  reset_offset();
}

void RadioTuner::tick(const TimeRec& now, std::int64_t mono_ms, const Satellite* sat, const GeoPos& observer) {
  if (!sat || (sat->kind != SAT_NORMAL && sat->kind != SAT_GEO)) {
    sat_ = kNoSat;
    view_ = RadioView{};
    view_.link_open = link_.link_is_open();
    view_.link_text = link_name_.empty() ? "" : link_name_ + (view_.link_open ? " open" : "");
    return;
  }
  const std::int64_t t_ms = unix_millis(now);
  if (sat->id != sat_) {
    sat_ = sat->id;
    view_.sat = sat->name;
    missing_said_ = false;
    last_tune_ms_.reset();
    restart();
  }
  const bool up = !sat->look.failed && sat->look.elev > 0;
  if (up && !was_up_) {
    // A new pass: the file's offset again, faults said again.
    refusal_said_ = false;
    reset_offset();
  }
  was_up_ = up;
  if (last_tune_ms_ && t_ms >= *last_tune_ms_ && t_ms - *last_tune_ms_ < params.cycle_ms) return;
  last_tune_ms_ = t_ms;

  const SatFrequency* row = freqs.find(sat->name);
  SatFrequency builtin;
  if (!row) {
    builtin.name = sat->name;
    builtin.down_hz = nominal_downlink_hz(*sat, nullptr);
    builtin.offset_hz = view_.offset_hz;
    row = &builtin;
  }
  view_.down_hz = row->down_hz;
  view_.up_hz = row->up_hz;
  view_.mode = row->mode;
  if (row->down_hz <= 0) {
    if (!missing_said_) {
      missing_said_ = true;
      say(strprintf("no frequency for %s: add a line \"%s  DOWNLINK_HZ  UPLINK_HZ_or_0  MODE  0  n\" to %s",
                    sat->name.c_str(), sat->name.c_str(), std::string(kFrequencyFileName).c_str()));
    }
    return;
  }
  double range_km = 0, rate_kms = 0;
  if (!true_range(now, sat->kepler, observer, range_km, rate_kms)) return;
  SatFrequency f = *row;
  f.offset_hz = view_.offset_hz;
  // The shift alone, offset taken out, for the window.
  const auto shown = [&](const DopplerTuning& t) {
    view_.down_doppler = t.down_hz - f.down_hz - f.offset_hz;
    view_.up_doppler = f.up_hz > 0 ? t.up_hz - (f.inverting ? f.up_hz - f.offset_hz : f.up_hz + f.offset_hz) : 0;
  };
  if (!engaged) {
    shown(doppler_tuning(f, rate_kms));
    return;
  }
  // The name as a log field: a control character from an element file must not split it.
  const std::string head = time_text(now) + "\t" + escape_controls(sat->name) + "\t";
  if (!ensure_link(mono_ms)) {
    const DopplerTuning t = doppler_tuning(f, rate_kms);
    shown(t);
    if (tuning_line) tuning_line(head + strprintf("F %.0f\tno link", t.down_hz));
    return;
  }

  // Read before tuning: the dial, and what the window shows as read back.
  const std::optional<double> read = read_frequency();
  if (!link_.link_is_open()) {
    const DopplerTuning t = doppler_tuning(f, rate_kms);
    shown(t);
    if (tuning_line) tuning_line(head + strprintf("F %.0f\tfailed", t.down_hz));
    return;
  }
  view_.read_down = read;
  bool force = false;
  if (const std::optional<double> turn = dial_turn(view_.set_down, read, params.step_hz)) {
    if (params.follow_dial) {
      view_.offset_hz = std::clamp(view_.offset_hz + *turn, -kRadioOffsetMax, kRadioOffsetMax);
      f.offset_hz = view_.offset_hz;
      say(strprintf("%s: the dial moved %+.0f Hz; offset now %+.0f Hz", sat->name.c_str(), *turn, view_.offset_hz));
      // The rig already sits on the turned frequency: it is the one last set now.
      view_.set_down = read;
    } else {
      force = true;  // tarvex wins: the next setting puts it back
    }
  }
  const DopplerTuning t = doppler_tuning(f, rate_kms);
  shown(t);

  std::string sent;
  bool failed = false;
  auto send = [&](const std::string& cmd) {
    const std::optional<int> code = command(cmd);
    if (!code) {
      failed = true;
      return false;
    }
    if (*code != 0) {
      refused(cmd, *code);
      failed = true;
      return false;
    }
    return true;
  };
  if (!mode_sent_ && !row->mode.empty()) {
    // Once when tracking starts: the user may change it on the rig afterwards.
    if (send("M " + row->mode + " 0\n")) sent += " M " + row->mode;
    mode_sent_ = true;
  }
  if (f.up_hz > 0 && !split_sent_ && link_.link_is_open()) {
    if (send("S 1 VFOB\n")) sent += " S 1 VFOB";
    split_sent_ = true;
  }
  if (link_.link_is_open() && (force || tuning_due(view_.set_down, t.down_hz, params.step_hz))) {
    const std::string cmd = strprintf("F %.0f\n", t.down_hz);
    if (send(cmd)) view_.set_down = t.down_hz;
    sent += strprintf(" F %.0f", t.down_hz);
  }
  if (f.up_hz > 0 && link_.link_is_open() && tuning_due(view_.set_up, t.up_hz, params.step_hz)) {
    const std::string cmd = strprintf("I %.0f\n", t.up_hz);
    if (send(cmd)) view_.set_up = t.up_hz;
    sent += strprintf(" I %.0f", t.up_hz);
  }
  if (sent.empty()) return;
  if (tuning_line) tuning_line(head + sent.substr(1) + (failed ? "\tfailed" : "\tsent"));
}

}  // namespace tarvex
