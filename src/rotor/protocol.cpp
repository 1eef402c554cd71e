// The blocking exchanges with the rotor controller. Each writes one command, pauses
// (letting GUI events run), then runs one read sequence with a bounded buffer; replies
// are matched on their prefixes only, and a reply that never comes ends the exchange
// after the link's read wait.
#include "rotor/protocol.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "orbit/angles.h"
#include "platform/capacity.h"
#include "platform/numbers.h"
#include "platform/socket.h"
#include "platform/strformat.h"
#include "platform/timing.h"
#include "prefs/pref_table.h"
#include "prefs/settings.h"
#include "rotor/rotctld_client.h"

namespace tarvex {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// As "%f" reads: blanks before a number are skipped.
std::string_view without_leading_blanks(std::string_view s) {
  const auto start = s.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

void report_refused(UiSink& sink, const std::string& what) {
  sink.diag("Refused from the controller: " + cut_to_capacity(what, kLineCap) + "\n");
}

}  // namespace

std::string format_cmd(const char* fmt, ...) {
  char buf[kLineCap];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

long send_cmd(LineLink& link, std::string_view cmd) {
  // A rotctld daemon would take the controller's commands for its own or answer
  // them with errors: none of them goes out over that link.
  if (link.params.link_type == kLinkRotctld) {
    std::string_view shown = cmd.substr(0, kLineCap - 1);
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    link.sink->diag(strprintf("Not sent over the rotctld link: '%.*s'\n", static_cast<int>(shown.size()),
                              shown.data()));
    return -1;
  }
  return link.link_write(cut_to_capacity(cmd, kLineCap));
}

void rotor_pause(UiSink& sink, int ms) {
  sink.pump_events();
  sleep_ms(ms);
}

int read_sequence(LineLink& link, std::size_t max,
                  const std::function<bool(std::string_view)>& on_line, int max_waits) {
  std::string line;
  int lines = 0;
  const std::int64_t start = monotonic_ms();
  std::int64_t last_line = start;
  // A controller that keeps talking must not hold the GUI thread: no sequence waits
  // longer than a few read waits, whatever arrives. The limit ends the waiting only:
  // lines already read are still handed on, and text still on its way is left for the
  // next sequence.
  const std::int64_t limit = start + std::int64_t{std::max(max_waits, 1)} * link.read_wait_ms();
  bool past_limit = false;
  for (bool first = true;; first = false) {
    if (past_limit && !link.link_has_line()) break;
    if (link.link_read_line(first, line, max) <= 0) break;
    const std::int64_t now = monotonic_ms();
    if (line.empty()) {
      // Only part of a line has come. Text that keeps arriving without line ends
      // must not hold the exchange longer than one wait.
      if (past_limit || now - last_line > link.read_wait_ms() || now > limit) break;
      continue;
    }
    last_line = now;
    ++lines;
    if (!on_line(line)) {
      // The caller has what it asked for: the rest of that reply is not for the next.
      link.link_forget_unread();
      break;
    }
    past_limit = past_limit || now > limit;
  }
  return lines;
}

std::string query_version(LineLink& link, UiSink& sink) {
  std::string version;
  if (link.params.link_type == kLinkRotctld) return version;  // a daemon has no release text
  send_cmd(link, "version\n");
  rotor_pause(sink, kReplyPauseMs);
  if (!link.link_is_open()) return version;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    if (!starts_with(line, "VERS:")) return true;
    const auto rel = line.find("Release");
    if (rel == std::string_view::npos) return true;
    std::string_view rest = line.substr(rel + 7);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    version = std::string(rest.substr(0, 10));  // the last such line wins
    return true;
  });
  return version;
}

int link_session(bool open, LineLink& link, const Settings& settings, std::string& version,
                 UiSink& sink) {
  link.sink = &sink;
  if (!open) {
    link.link_close();
    version.clear();
    return 1;
  }
  const LinkParams from = link_params_from_settings(settings);
  link.params.tcp_host = from.tcp_host;
  link.params.tcp_port = from.tcp_port;
  link.params.rotctld_host = from.rotctld_host;
  link.params.rotctld_port = from.rotctld_port;
  if (link.link_open() != 0) return 0;
  version = query_version(link, sink);
  return 1;
}

ConnectionLabel connection_label(const Settings& settings) {
  ConnectionLabel out;
  if (settings.usb_decoder) {
    out.text = " Via decoder ";
    return out;
  }
  const LinkParams p = link_params_from_settings(settings);
  if (p.link_type == kLinkSerial) {
    out.text = "port " + serial_port_label(p.serial_index, p.serial_device) + " ";
  } else if (p.link_type == kLinkTcp) {
    out.text = settings.eth_ip + " / " + settings.eth_port;
    if (auto ip = resolve_ipv4(p.tcp_host)) out.tooltip = *ip;
  } else if (p.link_type == kLinkRotctld) {
    out.text = "rotctld " + settings.rotctld_ip + " / " + settings.rotctld_port;
    if (auto ip = resolve_ipv4(p.rotctld_host)) out.tooltip = *ip;
  }
  return out;
}

bool request_id(LineLink& link, UiSink& sink, std::string* reply, int wait_ms) {
  if (rotctld_refuses(link, sink, "The controller identification")) return false;
  if (send_cmd(link, "request_id\n") <= 0) return false;
  rotor_pause(sink, kReplyPauseMs);
  rotor_pause(sink, wait_ms);
  bool found = false;
  bool first_line = true;
  read_sequence(link, kSearchBufSize, [&](std::string_view line) {
    if (reply && first_line) *reply = std::string(line);
    first_line = false;
    found = line.find("ID: rotorctrl") != std::string_view::npos;
    return !found;
  });
  return found;
}

bool calibrate(LineLink& link, UiSink& sink) {
  if (rotctld_refuses(link, sink, "Calibration")) return false;
  if (send_cmd(link, "cal\n") <= 0) {
    sink.message_box("Error", "No eth or serial active.");
    return false;
  }
  sink.last_sent("cal");
  return true;
}

long send_speed(LineLink& link, UiSink& sink, char axis, int speed) {
  speed = std::clamp(speed, -100, 100);
  if (link.params.link_type == kLinkRotctld && speed == 0) {
    // A daemon stops both axes at once.
    const std::optional<int> code = rotctld_command(link, "S\n");
    sink.last_sent("S");
    return code && *code == 0 ? 2 : 0;
  }
  const std::string cmd = format_cmd("%c %d\n", axis == 'b' ? 'b' : 'a', speed);
  const long r = send_cmd(link, cmd);
  sink.last_sent(std::string_view(cmd).substr(0, cmd.size() - 1));
  return r;
}

long send_command(LineLink& link, UiSink& sink, std::string_view text) {
  const std::string body = cut_to_capacity(text, kLineCap - 1);
  sink.console("Send " + body + "\n");
  const long r = send_cmd(link, body + "\n");
  sink.last_sent(body);
  return r;
}

bool remote_page_ready(LineLink& link, UiSink& sink) {
  sink.controller_response("");
  if (link.link_is_open()) return true;
  sink.controller_response("ERR : Eth not opened!");
  sink.console("ERR : Eth not opened!\n");
  return false;
}

long set_tracking(LineLink& link, UiSink& sink, bool on) {
  if (!remote_page_ready(link, sink)) return -1;
  const char* cmd = on ? "run_calc=1\n" : "run_calc=0\n";
  const long r = send_cmd(link, cmd);
  sink.last_sent(on ? "run_calc=1" : "run_calc=0");
  return r;
}

std::optional<std::string> wifi_info(LineLink& link, UiSink& sink) {
  if (!remote_page_ready(link, sink)) return std::nullopt;
  send_cmd(link, "download_wifiinfo\n");
  rotor_pause(sink, kReplyPauseMs);
  std::string ip, pwr;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    if (starts_with(line, "IP")) ip = std::string(line);
    else if (starts_with(line, "PWR")) pwr += "\n" + std::string(line);
    return true;
  });
  if (ip.empty() && pwr.empty()) return std::nullopt;
  std::string text = ip + pwr;
  sink.message_box("WiFi", text);
  return text;
}

std::optional<CtrlData> monitor_once(LineLink& link, UiSink& sink) {
  if (!remote_page_ready(link, sink)) return std::nullopt;
  send_cmd(link, "get_ctrldata\n");
  rotor_pause(sink, kReplyPauseMs);
  std::optional<CtrlData> all;
  std::string refused;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    CtrlData d = parse_ctrldata(line, &sink);
    if (!all) all.emplace();
    all->shown.insert(all->shown.end(), d.shown.begin(), d.shown.end());
    if (d.has_subsat) {
      all->has_subsat = true;
      all->subsat_lat = d.subsat_lat;
      all->subsat_lon = d.subsat_lon;
    }
    if (d.height) all->height = d.height;
    if (refused.empty()) refused = d.refused;
    return true;
  });
  if (!refused.empty()) {
    report_refused(sink, refused);
    return std::nullopt;
  }
  return all;
}

std::optional<CtrlData> MonitorTimer::tick(LineLink& link, UiSink& sink) {
  if (busy_) return std::nullopt;
  busy_ = true;
  std::optional<CtrlData> d = monitor_once(link, sink);
  busy_ = false;
  return d;
}

std::optional<std::pair<float, float>> get_remote_pos(LineLink& link, UiSink& sink) {
  if (send_cmd(link, "get_pos\n") <= 0) return std::nullopt;
  rotor_pause(sink, kReplyPauseMs);
  std::optional<std::pair<float, float>> pos;
  std::string refused;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    const CtrlData d = parse_ctrldata(line, nullptr);
    if (!d.refused.empty()) {
      refused = d.refused;
      return false;
    }
    if (d.has_subsat) pos = std::pair{d.subsat_lat, d.subsat_lon};
    return !pos;
  });
  if (!refused.empty()) {
    report_refused(sink, refused);
    return std::nullopt;
  }
  return pos;
}

long upload_refpos(LineLink& link, const Settings& settings) {
  return send_cmd(link, format_cmd("upload_refpos=%.1f,%.1f\n", rad_to_deg(settings.observer.lat),
                                   rad_to_deg(settings.observer.lon)));
}

int download_refpos(LineLink& link, UiSink& sink, Settings& settings,
                    std::pair<float, float>* lat_lon_deg) {
  send_cmd(link, "download_refpos\n");
  rotor_pause(sink, kReplyPauseMs);
  bool failed = false, got = false;
  float lat = 0, lon = 0;
  std::string refused;
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    // "refpos" "=" "[lat,lon]"; the closing bracket is not checked. The position
    // becomes the observer's, so it must pass what the preference file would.
    if (starts_with(line, "refpos=[")) {
      std::string_view inner = line.substr(8);
      inner = inner.substr(0, inner.find(']'));
      const auto comma = inner.find(',');
      if (comma != std::string_view::npos) {
        const std::optional<double> a = parse_double(without_leading_blanks(inner.substr(0, comma)));
        const std::optional<double> b = parse_double(without_leading_blanks(inner.substr(comma + 1)));
        std::string why = number_fault(a, pref_range("Observer_Lat"));
        if (!why.empty()) why = "latitude " + why;
        else if (!(why = number_fault(b, pref_range("Observer_Lon"))).empty()) why = "longitude " + why;
        if (why.empty()) {
          lat = static_cast<float>(*a);
          lon = static_cast<float>(*b);
          got = true;
          return false;
        }
        if (a && b) refused = std::string(line) + ": " + why;  // numbers, but not usable ones
      }
    }
    failed = true;
    return true;
  });
  if (!refused.empty()) report_refused(sink, refused);
  const int result = got && !failed ? 0 : 1;
  if (result == 0) {
    settings.observer.lat = static_cast<float>(deg_to_rad(lat));
    settings.observer.lon = static_cast<float>(deg_to_rad(lon));
    if (lat_lon_deg) *lat_lon_deg = {lat, lon};
  }
  sink.console(strprintf("refpos %f,%f\n", static_cast<double>(settings.observer.lat),
                         static_cast<double>(settings.observer.lon)));
  return result;
}

}  // namespace tarvex
