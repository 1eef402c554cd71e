// tarvex-cli station: the tracking cycle without a display, for a station on a small
// board without a screen. It follows one satellite (or chooses one with "Auto sel"),
// drives the controller over the configured link with position output on, runs the
// external programs, and logs every position output on standard output:
//   TIME <tab> SATELLITE <tab> COMMAND <tab> STATUS
// STATUS is "sent", "failed" (the link refused the write), "no link" (the link is down
// and being reopened), "dry run" (--no-output) or "held" (within "Min_move" of the last
// command sent: not sent). Everything else goes to standard
// error. A link that fails is reported once and opened again (at the next tick, then
// after 1, 2, 4 ... at most 60 seconds) while tracking goes on. SIGINT and SIGTERM (and
// the end of --until) send the parking position once, close the link and end with 0.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/cli_link.h"
#include "platform/capacity.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/serial.h"
#include "platform/spawn.h"
#include "platform/strformat.h"
#include "rotor/link.h"
#include "station/headless.h"
#include "station/run.h"
#include "station/stdio_sink.h"
#include "station/tracking.h"

namespace tarvex::cli {

// Written into the settings so that the remote calculation's own session uses the
// same link as the rest of the run.
void apply_link_option(const std::string& text, long baud, Settings& s) {
  const bool rotctld = text.rfind("rotctld:", 0) == 0;
  if (text.rfind("tcp:", 0) == 0 || rotctld) {
    std::string host = text.substr(rotctld ? 8 : 4);
    std::string port = rotctld ? "4533" : "23";
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
      port = host.substr(colon + 1);
      host.erase(colon);
      const std::optional<long> v = parse_long(port);
      if (!v || *v < 1 || *v > 65535) throw UsageError{"bad TCP port '" + port + "' in --link"};
    }
    if (host.empty()) throw UsageError{"no host in --link '" + text + "'"};
    if (exceeds_capacity(host, kHostCap))
      throw UsageError{"host '" + host + "' is longer than " + std::to_string(kHostCap - 1) + " characters"};
    s.serial = false;
    s.ethernet = !rotctld;
    s.rotctld = rotctld;
    (rotctld ? s.rotctld_ip : s.eth_ip) = host;
    (rotctld ? s.rotctld_port : s.eth_port) = port;
  } else if (text.rfind("serial:/", 0) == 0) {
    if (exceeds_capacity(text.substr(7), kPathCap)) throw UsageError{"device path in --link is too long"};
    s.serial = true;
    s.ethernet = false;
    s.rotctld = false;
    s.port_device = text.substr(7);
  } else if (text.rfind("serial:", 0) == 0) {
    std::string name = text.substr(7);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::optional<long> n =
        name.rfind("COM", 0) == 0 ? parse_long(std::string_view(name).substr(3)) : std::nullopt;
    if (!n || *n < 1 || *n > kComPortCount)
      throw UsageError{"bad serial port '" + text.substr(7) + "' in --link (COM1..COM28)"};
    s.serial = true;
    s.ethernet = false;
    s.rotctld = false;
    s.portnr = static_cast<std::int32_t>(*n - 1);
    s.port_device.clear();
  } else {
    throw UsageError{"bad link '" + text + "' (tcp:HOST[:PORT], serial:COMn, serial:DEVICE or rotctld:HOST[:PORT])"};
  }
  if (baud > 0) s.baudrate = static_cast<std::int32_t>(baud);
}

namespace {

volatile sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

// SIGINT and SIGTERM end the run at the next look at the flag; a sleep they interrupt
// returns at once.
void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

const char kUsage[] =
    "usage: tarvex-cli station [--sat NAME | --auto] [--show-all]\n"
    "                          [--link tcp:HOST[:PORT] | serial:COMn | serial:DEVICE | rotctld:HOST[:PORT]]\n"
    "                          [--baud B] [--no-output]\n"
    "                          [--park-once] [--rep-time S] [--from T] [--speed N] [--until T]\n"
    "                          [--rig rigctld:HOST[:PORT]]\n"
    "  Runs the tracking cycle without a display: follows the preference file's followed\n"
    "  satellite (or --sat NAME, or with --auto the shown satellite whose pass ends first,\n"
    "  again after every set), drives the controller over the configured link (or --link)\n"
    "  with position output on, runs the external programs (\"Ext_progs\"), and logs one\n"
    "  line per position output on standard output: time (UTC), satellite, command and\n"
    "  \"sent\", \"failed\", \"no link\", \"dry run\" or \"held\" (not sent: neither axis\n"
    "  would move by \"Min_move\" degrees or more). Below the horizon the parking\n"
    "  position goes out at every tick, as the program starts; --park-once sends it once\n"
    "  after each set. A link that fails is reported once and reopened (at the next tick,\n"
    "  then after 1, 2, 4 ... at most 60 s). SIGINT or SIGTERM sends the parking position\n"
    "  once, closes the link and ends the run.\n"
    "  --show-all     show every satellite of the element files (for --auto)\n"
    "  --no-output    dry run: open no link, log what would be sent\n"
    "  --rep-time S   seconds between ticks (default \"Rep_time\")\n"
    "  --from T       run a simulated clock from T (UTC) instead of the real one ...\n"
    "  --speed N      ... N times as fast (default 1); each tick is still S seconds of\n"
    "                 station time apart, so a pass at --speed 60 gives the same outputs\n"
    "                 as in real time, 60 times as fast\n"
    "  --until T      end the run at T (UTC, station time)\n"
    "  --rig rigctld:HOST[:PORT]\n"
    "                 tune the radio through a rigctld daemon (default 127.0.0.1:4532) for\n"
    "                 the followed satellite's Doppler, as \"Radio\" on does: one line per\n"
    "                 tuning on standard output (time, satellite, \"F <Hz>\", \"I <Hz>\",\n"
    "                 \"sent\", \"failed\" or \"no link\"); frequencies from frequencies.txt\n"
    "TCP port defaults to 23 (rotctld: 4533), the baud rate to \"Baudrate\". With\n"
    "\"Calc_remote\" on, the controller computes the positions itself: the elements are\n"
    "uploaded at every (re)start of the link and whenever another satellite is followed\n"
    "(not through rotctld, which only takes positions).\n";

// The command as one log field: without its line end, control characters shown.
std::string shown_command(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20) out += strprintf("\\x%02x", static_cast<unsigned char>(c));
    else out += c;
  }
  return out;
}

void say(const std::string& text) {
  std::fprintf(stderr, "tarvex-cli station: %s\n", text.c_str());
  std::fflush(stderr);
}

// Standard error, with the link's events said as the station's own lines.
class StationSink : public StdioSink {
 public:
  StationSink() : StdioSink(stderr) {}
  void link_event(std::string_view line) override { say(std::string(line)); }
};

// Logs every position output.
class OutputLog : public CycleView {
 public:
  OutputLog(const AppState& app, bool dry_run) : app_(app), dry_run_(dry_run) {}

  void position_output(const Satellite& sat, const RotorOutputResult& r, std::string_view command) override {
    const char* status = r.held      ? "held"
                         : dry_run_   ? "dry run"
                         : !r.attempted ? "no link"
                         : r.written > 0 ? "sent"
                                         : "failed";
    std::printf("%s\t%s\t%s\t%s\n", format_time(app_.now).c_str(), escape_controls(sat.name).c_str(),
                shown_command(command).c_str(), status);
    std::fflush(stdout);
  }

 private:
  const AppState& app_;
  bool dry_run_;
};

int cmd_station(int argc, char** argv) {
  Options o(argc, argv,
            {{"--sat", true}, {"--auto", false}, {"--show-all", false}, {"--link", true}, {"--baud", true},
             {"--no-output", false}, {"--park-once", false}, {"--rep-time", true}, {"--from", true},
             {"--speed", true}, {"--until", true}, {"--rig", true}});
  if (o.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  if (o.has("--sat") && o.has("--auto")) throw UsageError{"--sat and --auto exclude each other"};
  HeadlessOptions h;
  if (const auto t = o.value("--from")) h.from = parse_time(*t);
  if (const auto t = o.value("--until")) h.until = parse_time(*t);
  h.speed = o.number("--speed", 1, 0.001, 1e6);
  const long baud = o.integer("--baud", 0, 1, 1000000);
  h.dry_run = o.has("--no-output");

  Run run;
  load_station(run.station);
  AppState& app = run.app();
  Settings& s = run.settings();
  if (const auto link = o.value("--link")) apply_link_option(*link, baud, s);
  else if (baud > 0) s.baudrate = static_cast<std::int32_t>(baud);
  if (s.calc_remote && link_params_from_settings(s).link_type == kLinkRotctld) {
    say("\"Calc_remote\" is on, but a rotctld daemon computes nothing: the positions are computed here");
    s.calc_remote = false;
  }
  const double rep_time = o.number("--rep-time", run.rep_time(), 0.001, 86400);
  if (o.has("--rep-time")) app.rep_time_given = static_cast<float>(rep_time);
  h.rep_ms = std::max<std::int64_t>(1, std::llround(rep_time * 1000.0));
  h.simulated = h.from.has_value() || o.has("--speed");

  // Shown satellites: those of the preference file, or every set of the element files
  // named on the command line (or with --show-all).
  const bool show_all = o.has("--show-all") || !globals().elements.empty();
  for (Satellite& sat : app.sats) {
    if (show_all && (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO) && sat.kepler.valid) sat.vis = 1;
  }
  SatId follow = kNoSat;
  if (const auto name = o.value("--sat")) {
    follow = find_satellite(run.station, *name).id;
  } else if (!o.has("--auto")) {
    for (const Satellite& sat : app.sats)
      if (sat.sel && globals().elements.empty()) {
        follow = sat.id;
        break;
      }
    if (follow == kNoSat)
      throw UsageError{"no satellite to follow: name one with --sat, use --auto, or mark one with Sel in the "
                       "preference file"};
  }
  for (Satellite& sat : app.sats) sat.sel = 0;
  run.link.params = link_params_from_settings(s);
  h.use_link = !h.dry_run && run.link.params.link_type != kLinkNone;
  RadioParams radio = radio_params_from_settings(s);
  const bool tune = !h.dry_run && (s.radio || o.has("--rig"));
  if (const auto rig = o.value("--rig"); rig && !parse_rig_spec(*rig, radio))
    throw UsageError{"bad --rig '" + *rig + "': expected rigctld:HOST[:PORT]"};

  HeadlessStation station(run, h, {[](const std::string& line) { say(line); }, [] { return g_stop != 0; }});
  app.now = station.station_time();
  OutputLog log(app, h.dry_run);
  StationSink sink;
  run.attach(sink, &log);
  // External programs write to standard error: standard output is the output log. A
  // stop signal abandons a running program, so that the rotor parks at once.
  const CommandRunner runner = [](const std::string& command) { return run_shell(command, 2, &g_stop); };
  run.cycle.run_command = &runner;

  app.auto_sel = o.has("--auto");
  if (app.auto_sel) {
    follow = choose_next_satellite(app, s);
    if (follow == kNoSat) throw UsageError{"--auto: no shown satellite has a pass (show some with --show-all)"};
  }
  run.follow(follow);
  if (Satellite* f = followed_sat(app)) {
    warn_if_stale(run.station, *f, app.now);
    say("following " + f->name);
  }
  if (o.has("--park-once")) app.output_always = false;
  app.output_on = h.dry_run || !s.calc_remote;

  if (!h.dry_run && !h.use_link)
    say("no controller link is set (\"Serial\", \"Ethernet\" or --link): nothing is sent");

  if (tune) {
    run.radio.params = radio;
    run.radio.report = [](const std::string& line) { say("radio: " + line); };
    run.radio.tuning_line = [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    };
    run.start_radio(true);
  }

  catch_stop_signals();
  station.run_ticks();
  run.stop_radio();
  run.detach();
  say(g_stop ? "stopped" : "reached the end time");
  return kExitOk;
}

const Registration kStation{{"station", "track on the clock without a display, driving the controller", cmd_station}};

}  // namespace
}  // namespace tarvex::cli
