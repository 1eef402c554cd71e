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

// substr clamps to the string's size, so a string shorter than `p` simply compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A trailing '\r' is cut as well, so replies with CRLF line ends parse like plain '\n' ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "RPRT -1" gives -1. A line without the prefix, or with a code outside ±1000, gives nothing, and
// callers then treat the line as something other than a status.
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
  // Codes arrive negative, so their negation indexes the table, e.g. RPRT -5 gives "communication
  // timed out". Positive codes and codes past the table give "unknown error".
  const int i = -code;
  return i >= 0 && i < static_cast<int>(sizeof kTexts / sizeof kTexts[0]) ? kTexts[i] : "unknown error";
}

std::string time_text(const TimeRec& t) {
  // The year is stored counted from 1900 and the month from 0, hence the +1900 and +1.
  return strprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec);
}

}  // namespace

// A port that does not parse or lies outside 1..65535 becomes 0. The cycle is at least 100 ms, and
// a negative step becomes 0.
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

RadioTuner::RadioTuner() {
  link_.params.link_type = kLinkTcp;
  keeper_.open_needs_answer = true;
  // The keeper's callbacks capture `this`, so the description always reflects the current params.
  keeper_.describe = [this] { return rig_description(params); };
  keeper_.say = [this](const std::string& s) { say(s); };
}

void RadioTuner::link_to_view() {
  view_.link_open = keeper_.state() == LinkKeeper::State::Open || keeper_.state() == LinkKeeper::State::Connected;
  view_.link_text = keeper_.text();
}

bool RadioTuner::ensure_link(std::int64_t mono_ms) {
  if (!link_.link_is_open()) {
    // Where to go takes effect at the next opening.
    link_.params.tcp_host = params.host;
    link_.params.tcp_port = params.port;
  }
  // The read wait is half a cycle, kept between 50 ms and kReadWaitMs, e.g. a 100 ms cycle waits
  // 50 ms. This bounds how long a silent daemon holds a tick.
  link_.set_read_wait_ms(std::clamp(params.cycle_ms / 2, 50, kReadWaitMs));
  bool reopened = false;
  const bool up = keeper_.ensure(mono_ms, &reopened);
  // A new connection may reach a restarted daemon: mode and split go again.
  if (reopened) mode_sent_ = split_sent_ = false;
  link_to_view();
  return up;
}

void RadioTuner::lost(const std::string& why) {
  keeper_.lost(why);
  link_to_view();
}

void RadioTuner::close() {
  keeper_.close();
  link_to_view();
}

// `cmd` ends in '\n', which the messages cut off. Lines before the status are skipped until an
// "RPRT n" line stops the read. No status at all gives up the link. A nonzero code still counts as
// an answer.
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
  if (!code) {
    lost("no answer to '" + cmd.substr(0, cmd.size() - 1) + "'");
  } else {
    keeper_.answered();
    link_to_view();
  }
  return code;
}

// Blank lines are skipped and the first other line ends the read. An RPRT line there, or a number
// that is not finite or lies outside (0, kRadioHzMax], still counts as an answer, so the link is
// kept, but no frequency is given.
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
  if (!got) {
    lost("no answer to 'f'");
  } else {
    keeper_.answered();
    link_to_view();
  }
  return hz;
}

void RadioTuner::refused(const std::string& cmd, int code) {
  // Said once until refusal_said_ is cleared, which happens at a new pass or a restart, so a rig
  // that keeps refusing does not flood the report.
  if (refusal_said_) return;
  refusal_said_ = true;
  say(strprintf("rigctld refused '%s': RPRT %d (%s)", cmd.substr(0, cmd.size() - 1).c_str(), code,
                rig_error_text(code)));
}

void RadioTuner::nudge_offset(double hz) {
  // Clamped to ±kRadioOffsetMax. Bumping changes_ lets a window that compares view_changes see the
  // nudge.
  view_.offset_hz = std::clamp(view_.offset_hz + hz, -kRadioOffsetMax, kRadioOffsetMax);
  ++changes_;
}

void RadioTuner::reset_offset() {
  const SatFrequency* f = freqs.find(view_.sat);
  // Falls back to the followed satellite's row in the file, or 0 when the file has no row for it.
  view_.offset_hz = f ? f->offset_hz : 0;
  ++changes_;
}

void RadioTuner::restart() {
  mode_sent_ = split_sent_ = refusal_said_ = false;
  view_.set_down.reset();
  view_.set_up.reset();
  view_.read_down.reset();
  reset_offset();
}

std::optional<SatFrequency> RadioTuner::choose_frequency(const Satellite& sat) {
  SatFrequency f;
  if (const SatFrequency* row = freqs.find(sat.name)) {
    f = *row;
  } else {
    f.name = sat.name;
    f.down_hz = nominal_downlink_hz(sat, nullptr);
  }
  // The view takes the nominal values even when no downlink is known, so the window shows "-"
  // rather than the previous satellite's frequencies.
  view_.down_hz = f.down_hz;
  view_.up_hz = f.up_hz;
  view_.mode = f.mode;
  if (f.down_hz <= 0) {
    if (!missing_said_) {
      missing_said_ = true;
      say(strprintf("no frequency for %s: add a line \"%s  DOWNLINK_HZ  UPLINK_HZ_or_0  MODE  0  n\" to %s",
                    sat.name.c_str(), sat.name.c_str(), std::string(kFrequencyFileName).c_str()));
    }
    return std::nullopt;
  }
  // The offset comes from the view, not the file's row, so nudges and dial turns made during the
  // pass carry into each tuning.
  f.offset_hz = view_.offset_hz;
  return f;
}

DopplerTuning RadioTuner::doppler(const SatFrequency& f, const Observation& obs) {
  const DopplerTuning t = doppler_tuning(f, obs.look.closing_kms);
  // The shift alone, offset taken out, for the window.
  view_.down_doppler = t.down_hz - f.down_hz - f.offset_hz;
  // The offset is taken out the same way doppler_tuning put it in, subtracting it on an inverting
  // transponder.
  view_.up_doppler = f.up_hz > 0 ? t.up_hz - (f.inverting ? f.up_hz - f.offset_hz : f.up_hz + f.offset_hz) : 0;
  return t;
}

DialReading RadioTuner::read_dial(SatFrequency& f, const Satellite& sat) {
  DialReading d;
  d.hz = read_frequency();
  // A link lost while reading leaves `answered` false, and tick then sends nothing.
  if (!link_.link_is_open()) return d;
  d.answered = true;
  // Recorded even when the read gave no believable number, so the window shows "-" rather than a
  // stale reading.
  view_.read_down = d.hz;
  // For example, with 145800000 last set, 145801000 read back and a 10 Hz step, the turn is +1000.
  // With Follow the dial, the offset grows by 1000.
  if (const std::optional<double> turn = dial_turn(view_.set_down, d.hz, params.step_hz)) {
    if (params.follow_dial) {
      view_.offset_hz = std::clamp(view_.offset_hz + *turn, -kRadioOffsetMax, kRadioOffsetMax);
      f.offset_hz = view_.offset_hz;
      say(strprintf("%s: the dial moved %+.0f Hz; offset now %+.0f Hz", sat.name.c_str(), *turn, view_.offset_hz));
      // The rig already sits on the turned frequency: it is the one last set now.
      view_.set_down = d.hz;
    } else {
      d.put_back = true;  // tarvex wins: the next setting puts it back
    }
  }
  return d;
}

void RadioTuner::send(const SatFrequency& f, const DopplerTuning& t, bool put_back, const std::string& head) {
  std::string sent;
  bool failed = false;
  // `go` returns false both for no answer and for a refusal, and marks the whole tuning line
  // "failed".
  auto go = [&](const std::string& cmd) {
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
  if (!mode_sent_ && !f.mode.empty()) {
    // Once when tracking starts: the user may change it on the rig afterwards.
    if (go("M " + f.mode + " 0\n")) sent += " M " + f.mode;
    // Set even after a refusal, so a rig that rejects the mode is not asked again on every tick.
    mode_sent_ = true;
  }
  // Each step re-checks the link, since a failed command before it gives the link up.
  if (f.up_hz > 0 && !split_sent_ && link_.link_is_open()) {
    if (go("S 1 VFOB\n")) sent += " S 1 VFOB";
    split_sent_ = true;
  }
  if (link_.link_is_open() && (put_back || tuning_due(view_.set_down, t.down_hz, params.step_hz))) {
    if (go(strprintf("F %.0f\n", t.down_hz))) view_.set_down = t.down_hz;
    // Logged whether or not the rig accepted it. A refusal leaves set_down unchanged, so the
    // setting is tried again at the next tuning.
    sent += strprintf(" F %.0f", t.down_hz);
  }
  if (f.up_hz > 0 && link_.link_is_open() && tuning_due(view_.set_up, t.up_hz, params.step_hz)) {
    if (go(strprintf("I %.0f\n", t.up_hz))) view_.set_up = t.up_hz;
    sent += strprintf(" I %.0f", t.up_hz);
  }
  // substr(1) drops the leading space that each fragment carries.
  if (!sent.empty()) tuning_log(head + sent.substr(1) + (failed ? "\tfailed" : "\tsent"));
}

void RadioTuner::show(const Observation& obs, const Satellite* sat) {
  const RadioView before = view_;
  row_.reset();
  // The view is cleared when nothing is followed, when the observation is of another satellite, or
  // when the satellite's kind is neither SAT_NORMAL nor SAT_GEO.
  if (!sat || obs.sat != sat->id || (sat->kind != SAT_NORMAL && sat->kind != SAT_GEO)) {
    sat_ = kNoSat;
    view_ = RadioView{};
    link_to_view();
  } else {
    // A newly followed satellite starts clean: its missing-frequency notice may be said again,
    // tuning is due at once, and mode and split are sent again.
    if (sat->id != sat_) {
      sat_ = sat->id;
      view_.sat = sat->name;
      missing_said_ = false;
      last_tune_ms_.reset();
      restart();
    }
    const bool up = !obs.look.failed && obs.look.elev > 0;
    if (up && !was_up_) {
      // A new pass: the file's offset again, faults said again.
      refusal_said_ = false;
      reset_offset();
    }
    was_up_ = up;
    row_ = choose_frequency(*sat);
    // A failed look keeps the Doppler figures of the last good one.
    if (row_ && !obs.look.failed) doppler(*row_, obs);
  }
  if (!(view_ == before)) ++changes_;
}

void RadioTuner::tick(const Observation& obs, const Satellite* sat, std::int64_t mono_ms) {
  show(obs, sat);
  if (!sat || sat_ == kNoSat || !row_ || obs.look.failed) return;
  const std::int64_t t_ms = unix_millis(obs.time);
  // The pace is set by shown time. A time earlier than the last tuning, as after stepping a
  // simulation back, tunes at once.
  if (last_tune_ms_ && t_ms >= *last_tune_ms_ && t_ms - *last_tune_ms_ < params.cycle_ms) return;
  // Updated before the `engaged` check, so a tuner that is disengaged still keeps its cycle.
  last_tune_ms_ = t_ms;
  if (!engaged) return;

  const RadioView before = view_;
  SatFrequency f = *row_;
  // The name as a log field: a control character from an element file must not split it.
  const std::string head = time_text(obs.time) + "\t" + escape_controls(sat->name) + "\t";
  if (!ensure_link(mono_ms)) {
    // Without a link, the frequency that would have been set is still logged, with "no link".
    tuning_log(head + strprintf("F %.0f\tno link", doppler(f, obs).down_hz));
  } else if (const DialReading dial = read_dial(f, *sat); !dial.answered) {
    tuning_log(head + strprintf("F %.0f\tfailed", doppler(f, obs).down_hz));
  } else {
    send(f, doppler(f, obs), dial.put_back, head);
  }
  if (!(view_ == before)) ++changes_;
}

}  // namespace tarvex
