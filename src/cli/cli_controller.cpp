// tarvex-cli controller: one exchange with a rotor controller from the command line,
// printing what the program would show. Exit status 0 on success, 1 for a usage error,
// 2 when the link cannot be opened, 3 when the controller does not answer in time.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cli_controller.h"
#include "platform/numbers.h"
#include "platform/serial.h"
#include "prefs/settings.h"
#include "rotor/ctrldata.h"
#include "rotor/link.h"
#include "rotor/port_search.h"
#include "rotor/protocol.h"
#include "rotor/reply_poll.h"
#include "platform/ui_sink.h"

namespace {

using namespace tarvex;

// This command's own statuses: a usage error is 1 here, not cli.h's kExitUsage.
constexpr int kExitUsage = 1;
constexpr int kExitLink = 2;
constexpr int kExitNoAnswer = 3;

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: tarvex-cli controller --link tcp:HOST[:PORT] | serial:COMn | serial:DEVICE [--baud B] [-v]\n"
               "                             COMMAND\n"
               "  -v          also show the link's progress (connecting, closing) on standard error\n"
               "commands:\n"
               "  id          ask for the controller's identity\n"
               "  version     the controller's release\n"
               "  status      calibration state and pulse counts\n"
               "  config      the controller's configuration text\n"
               "  prefs       the controller's own settings\n"
               "  monitor     one report of positions, speeds and time\n"
               "  calibrate   start the calibration of both axes\n"
               "  refpos      the reference position the controller holds\n"
               "  wifi        the controller's network address and signal\n"
               "  send TEXT   send one line and show any reply\n"
               "  search      find the controller on the serial devices there are; prints the\n"
               "              one that answered as serial:DEVICE (no --link needed)\n"
               "TCP port defaults to 23, the baud rate to 19200. COMn opens the device in\n"
               "TARVEX_COM<n>, else /dev/ttyUSB<n-1>, /dev/ttyACM<n-1> or /dev/ttyS<n-1>;\n"
               "DEVICE is a path such as /dev/ttyUSB0 or /dev/serial/by-id/...\n");
}

// Returns `code` so that callers can write `return fail(...)` in one line.
int fail(int code, const std::string& reason) {
  std::fprintf(stderr, "tarvex-cli controller: %s\n", reason.c_str());
  return code;
}

// A controller's text as it may reach a terminal: bytes that are no printable ASCII
// (escape sequences, NUL, high bytes) are shown as \xNN, never copied through. Line
// ends stay where `keep_newlines` asks for them.
std::string printable(std::string_view text, bool keep_newlines = false) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // The backslash itself is escaped as \x5c, so a printed \x1b always means the byte and never a
    // literal backslash the controller sent.
    if ((c >= 0x20 && c < 0x7f && c != '\\') || (keep_newlines && c == '\n')) {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Prints what the windows would show.
class PrintSink : public UiSink {
 public:
  void message_box(std::string_view title, std::string_view text) override {
    std::printf("%s:\n%s\n", printable(title).c_str(), printable(text, true).c_str());
  }
  // The debug window's fields, by the names beside them.
  void last_sent(std::string_view text) override { entry("Last sent", text); }
  void controller_response(std::string_view text) override { entry("response", text); }
  void calibration_state(RotorAxis axis, std::string_view text) override {
    entry(axis == RotorAxis::X ? "AX" : "EY", text);
  }
  void pulse_count(RotorAxis axis, std::string_view text) override {
    entry(axis == RotorAxis::X ? "axcnt" : "eycnt", text);
  }
  void controller_value(ControllerValue which, std::string_view text) override {
    entry(controller_value_label(which), text);
  }
  // Connection progress and the like are not the command's result: shown only with -v,
  // and then on standard error.
  void console(std::string_view text) override {
    if (verbose) std::fwrite(text.data(), 1, text.size(), stderr);
  }
  // Diagnostics always go to standard error, with or without -v.
  void diag(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  void specs_clear() override { specs.clear(); }
  void specs_append(std::string_view text) override { specs += text; }
  void connection_label(std::string_view text, LabelColor) override {
    if (verbose_label) std::printf("%s\n", printable(text).c_str());
  }

  // Entries with empty text are skipped. Clearing afterwards means a second call prints only what
  // arrived since, and two entries with the same label both print.
  void print_entries() {
    for (const auto& [label, text] : entries)
      if (!text.empty()) std::printf("%s: %s\n", printable(label).c_str(), printable(text).c_str());
    entries.clear();
  }
  void entry(std::string_view label, std::string_view text) { entries.emplace_back(label, text); }

  std::vector<std::pair<std::string, std::string>> entries;
  std::string specs;
  bool verbose_label = false;
  bool verbose = false;
};

// "tcp:HOST[:PORT]", "serial:COMn" or "serial:/path/of/the/device".
bool parse_link(const std::string& text, LinkParams& p, std::string& why) {
  if (text.rfind("tcp:", 0) == 0) {
    std::string host = text.substr(4);
    p.tcp_port = 23;
    // An IPv6 address carries colons of its own: in brackets, as in URLs ("[::1]:4533").
    std::string port;
    bool has_port = false;
    if (!host.empty() && host[0] == '[') {
      const auto close = host.find(']');
      if (close == std::string::npos || (close + 1 < host.size() && host[close + 1] != ':')) {
        why = "bad address '" + host + "' (an IPv6 address as [ADDRESS]:PORT)";
        return false;
      }
      has_port = close + 1 < host.size();
      // close + 2 skips the "]:" pair.
      if (has_port) port = host.substr(close + 2);
      host = host.substr(1, close - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
      has_port = true;
      port = host.substr(colon + 1);
      host.erase(colon);
    }
    if (has_port) {
      const std::optional<long> v = parse_long(port);
      if (!v || *v < 1 || *v > 65535) {
        why = "bad TCP port '" + port + "'";
        return false;
      }
      p.tcp_port = static_cast<int>(*v);
    }
    if (host.empty()) {
      why = "no host in '" + text + "'";
      return false;
    }
    p.link_type = kLinkTcp;
    p.tcp_host = host;
    return true;
  }
  // Checked before the COM form, and substr(7) keeps the leading '/', so the device path stays
  // absolute.
  if (text.rfind("serial:/", 0) == 0) {
    p.link_type = kLinkSerial;
    p.serial_device = text.substr(7);
    return true;
  }
  if (text.rfind("serial:", 0) == 0) {
    std::string name = text.substr(7);
    // Upper-cased so that "com3" is accepted, while the error shows the text as typed. COM3 is
    // stored as serial_index 2.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::optional<long> n =
        name.rfind("COM", 0) == 0 ? parse_long(std::string_view(name).substr(3)) : std::nullopt;
    if (!n || *n < 1 || *n > kComPortCount) {
      why = "bad serial port '" + text.substr(7) + "' (COM1..COM28 or a device path)";
      return false;
    }
    p.link_type = kLinkSerial;
    p.serial_index = static_cast<int>(*n - 1);
    return true;
  }
  why = "bad link '" + text + "' (tcp:HOST[:PORT], serial:COMn or serial:DEVICE)";
  return false;
}

// Any colon in the host puts it back in brackets, so the printed form is one --link accepts again.
// A COM port also shows its device when com_device_path finds one.
std::string link_name(const LinkParams& p) {
  if (p.link_type == kLinkTcp) {
    const bool v6 = p.tcp_host.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + p.tcp_host + "]" : p.tcp_host) + ":" + std::to_string(p.tcp_port);
  }
  if (!p.serial_device.empty()) return "serial:" + p.serial_device;
  const std::string dev = com_device_path(p.serial_index);
  return "serial:COM" + std::to_string(p.serial_index + 1) + (dev.empty() ? "" : " (" + dev + ")");
}

// Runs a poll of `kind` until its handler ends it, or, unlike the window's timer, until
// a tick brings no line at all (the link has then waited its read wait in silence).
bool run_poll(LineLink& link, int kind, PrintSink& sink,
              const std::function<bool(std::string_view)>& handler) {
  PollShared shared;
  ReplyPoll poll{kind, 0};
  bool ended = false;
  int lines_this_tick = 0;
  drive_poll(
      link, shared, poll,
      [&](std::string_view line) {
        ++lines_this_tick;
        ended = handler(line) || ended;
        return ended;
      },
      sink,
      [&] {
        const bool quiet = lines_this_tick == 0;
        lines_this_tick = 0;
        return ended || quiet;
      });
  return ended;
}

int run_command(LineLink& link, PrintSink& sink, const std::string& cmd,
                const std::vector<std::string>& rest) {
  // An empty reply and a reply that is not "ID:…" fail with different texts but the same status.
  if (cmd == "id") {
    std::string reply;
    const bool found = request_id(link, sink, &reply, kSearchWaitMs);
    if (reply.empty()) return fail(kExitNoAnswer, "no answer to request_id");
    // Anything else that answers on the port (a web server, a modem, line noise) is
    // not taken for a controller, whatever follows its first line.
    if (!found || reply.rfind("ID:", 0) != 0)
      return fail(kExitNoAnswer, "not a rotor controller: it answered '" + printable(reply) + "'");
    std::printf("%s\n", printable(reply).c_str());
    return 0;
  }
  if (cmd == "version") {
    const std::string v = query_version(link, sink);
    if (v.empty()) return fail(kExitNoAnswer, "no release in the answer to version");
    std::printf("Release %s\n", printable(v).c_str());
    return 0;
  }
  if (cmd == "status") {
    start_status_request(link, sink);
    bool seen = false, refused = false;
    run_poll(link, kPollStatus, sink, [&](std::string_view line) {
      // The handler ends the poll at the first STAT: line, so `refused` describes that line. Lines
      // before it still reach status_reply_line.
      if (line.substr(0, 5) == "STAT:") {
        seen = true;
        refused = parse_status_line(line).refused;
      }
      status_reply_line(line, sink);
      return seen;  // one status report is enough here
    });
    if (!seen) return fail(kExitNoAnswer, "no STAT: line in the answer to gs");
    if (refused) return fail(kExitNoAnswer, "a number out of range in the answer to gs");
    sink.print_entries();
    return 0;
  }
  if (cmd == "config") {
    start_config_request(link, sink);
    const bool ended = run_poll(link, kPollConfig, sink,
                                [&](std::string_view line) { return config_reply_line(line, sink); });
    // The collected text is printed even without END!, so a partial configuration is shown before
    // the failure is reported.
    std::printf("%s", printable(sink.specs, true).c_str());
    if (!ended) return fail(kExitNoAnswer, "no END! in the answer to gc");
    return 0;
  }
  if (cmd == "prefs") {
    start_prefs_request(link, sink);
    const bool ended = run_poll(link, kPollPrefs, sink, [&](std::string_view line) {
      if (is_reply_end(line)) return true;
      // Lines that are neither END! nor a preference row are skipped without a word.
      if (auto row = parse_pref_line(line))
        std::printf("%s=%s\n", printable(row->name).c_str(), printable(row->value).c_str());
      return false;
    });
    if (!ended) return fail(kExitNoAnswer, "no END! in the answer to get_prefs");
    return 0;
  }
  if (cmd == "monitor") {
    const auto data = monitor_once(link, sink);
    if (!data || data->shown.empty()) return fail(kExitNoAnswer, "no usable answer to get_ctrldata");
    // A connection that ended during the reply left part of it unsaid: a report that
    // is only half there is no report.
    if (!link.link_alive()) return fail(kExitNoAnswer, "the connection ended during the answer to get_ctrldata");
    sink.print_entries();
    // The height is printed only when the report carried one, with one decimal.
    if (data->height) std::printf("height: %.1f\n", static_cast<double>(*data->height));
    return 0;
  }
  if (cmd == "calibrate") {
    if (!calibrate(link, sink)) return fail(kExitLink, "cal could not be written");
    // "cal" has no reply of its own: the status that follows shows that a controller
    // took it.
    start_status_request(link, sink);
    bool seen = false;
    run_poll(link, kPollStatus, sink, [&](std::string_view line) {
      // A refused STAT: line does not count. Lines are shown only from the first accepted STAT:
      // line on, and the poll ends there.
      if (line.substr(0, 5) == "STAT:") seen = !parse_status_line(line).refused;
      if (seen) status_reply_line(line, sink);
      return seen;
    });
    if (!seen) return fail(kExitNoAnswer, "no STAT: line in the answer to gs after cal");
    sink.print_entries();
    return 0;
  }
  if (cmd == "refpos") {
    // A fresh default Settings is handed over, not one loaded from a preference file. A non-zero
    // result is taken as failure.
    Settings settings;
    std::pair<float, float> deg;
    if (download_refpos(link, sink, settings, &deg) != 0)
      return fail(kExitNoAnswer, "no usable refpos=[lat,lon] in the answer to download_refpos");
    std::printf("latitude %.1f  longitude %.1f\n", static_cast<double>(deg.first),
                static_cast<double>(deg.second));
    return 0;
  }
  if (cmd == "wifi") {
    if (!wifi_info(link, sink)) return fail(kExitNoAnswer, "no answer to download_wifiinfo");
    return 0;
  }
  if (cmd == "send") {
    if (rest.empty()) return fail(kExitUsage, "send needs the text to send");
    std::string text = rest[0];
    // The words are joined by single spaces: "send get pos" sends "get pos".
    for (std::size_t i = 1; i < rest.size(); ++i) text += " " + rest[i];
    if (send_command(link, sink, text) <= 0) return fail(kExitLink, "the command could not be written");
    sink.print_entries();
    rotor_pause(sink, kReplyPauseMs);
    read_sequence(link, kReplyBufSize, [](std::string_view line) {
      std::printf("%s\n", printable(line).c_str());
      return true;
    });
    return 0;
  }
  return fail(kExitUsage, "unknown command '" + cmd + "'");
}

}  // namespace

int cli_controller(int argc, char** argv) {
  LinkParams params;
  bool have_link = false;
  bool verbose = false;
  int baud = 19200;
  std::vector<std::string> words;
  // Options are recognized only before the first word. After it, everything is a word, so "send
  // -v" sends "-v".
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (words.empty() && (a == "-h" || a == "--help")) {
      usage(stdout);
      return 0;
    }
    if (words.empty() && a == "--link") {
      if (i + 1 >= argc) return fail(kExitUsage, "--link needs a value");
      std::string why;
      if (!parse_link(argv[++i], params, why)) return fail(kExitUsage, why);
      have_link = true;
    } else if (words.empty() && a == "-v") {
      verbose = true;
    } else if (words.empty() && a == "--baud") {
      if (i + 1 >= argc) return fail(kExitUsage, "--baud needs a value");
      const std::optional<long> b = parse_long(argv[++i]);
      // The rate must lie within 1..1000000 and also be one that serial_mode_text accepts.
      if (!b || *b < 1 || *b > 1000000 || !serial_mode_text(static_cast<int>(*b)))
        return fail(kExitUsage, std::string("invalid baudrate '") + argv[i] + "'");
      baud = static_cast<int>(*b);
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) {
    usage(stderr);
    return kExitUsage;
  }
  const std::string cmd = words[0];
  words.erase(words.begin());
  static const char* const kCommands[] = {"id",     "version",   "status", "config",
                                          "prefs",  "monitor",   "calibrate", "refpos",
                                          "wifi",   "send",      "search"};
  // Names are checked before any link is opened, so a typo fails with the usage status without
  // touching a port.
  if (std::find(std::begin(kCommands), std::end(kCommands), cmd) == std::end(kCommands))
    return fail(kExitUsage, "unknown command '" + cmd + "' (see -h)");
  params.serial_baud = baud;

  LineLink link;
  PrintSink sink;
  sink.verbose = verbose;
  link.sink = &sink;
  if (cmd == "search") {
    // A TCP --link is refused. A serial one keeps its parameters, the baud rate included, for the
    // search.
    if (have_link && params.link_type != kLinkSerial) return fail(kExitUsage, "search needs a serial link");
    params.link_type = kLinkSerial;
    link.params = params;
    PortSearch search;
    sink.verbose_label = false;
    // Below 0, no device opened at all. Otherwise the bits under kPortNoAnswer index
    // search.devices, and the kPortNoAnswer bit says that this port opened but no controller
    // answered.
    const int r = search_port(link, search, sink);
    if (r < 0) {
      std::string tried;
      for (const std::string& d : search.devices) tried += (tried.empty() ? "" : ", ") + d;
      return fail(kExitLink, "no serial port could be opened (tried: " + (tried.empty() ? "none found" : tried) + ")");
    }
    const std::string& device = search.devices[static_cast<std::size_t>(r & (kPortNoAnswer - 1))];
    if (r & kPortNoAnswer)
      return fail(kExitNoAnswer, "no controller answered; first port that opened: " + device);
    // In the form --link takes.
    std::printf("serial:%s\n", device.c_str());
    return 0;
  }
  if (!have_link) return fail(kExitUsage, "--link is missing");
  link.params = params;
  if (link.link_open() != 0) {
    std::string why = "cannot open " + link_name(params);
    // The reason from the link's own error text is appended only for the link type in use, and
    // only when there is one.
    if (params.link_type == kLinkSerial && !link.serial_error().empty())
      why += ": " + link.serial_error();
    if (params.link_type == kLinkTcp && !link.tcp_error().empty()) why += ": " + link.tcp_error();
    return fail(kExitLink, why);
  }
  const int code = run_command(link, sink, cmd, words);
  // Results are flushed before the link closes, so they are out before any closing progress that
  // -v writes to standard error.
  std::fflush(stdout);
  link.link_close();
  return code;
}
