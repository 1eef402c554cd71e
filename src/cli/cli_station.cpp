// tarvex-cli station: the tracking cycle without a display, for a station on a small
// board without a screen. It follows one satellite (or chooses one with "Auto sel"),
// drives the controller over the configured link with position output on, runs the
// external programs, and logs every position output on standard output:
//   TIME <tab> SATELLITE <tab> COMMAND <tab> STATUS
// STATUS is "sent", "failed" (the link refused the write), "no link" (the link is down
// and being reopened) or "dry run" (--no-output). Everything else goes to standard
// error. A link that fails is reported once and opened again (at the next tick, then
// after 1, 2, 4 ... at most 60 seconds) while tracking goes on. SIGINT and SIGTERM (and
// the end of --until) send the parking position once, close the link and end with 0.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/cli_link.h"
#include "orbit/angles.h"
#include "orbit/clock.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/serial.h"
#include "platform/spawn.h"
#include "platform/strformat.h"
#include "platform/timing.h"
#include "predict/predict_run.h"
#include "rotor/link.h"
#include "rotor/protocol.h"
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
  } else {
    throw UsageError{"bad link '" + text + "' (tcp:HOST[:PORT], serial:COMn or rotctld:HOST[:PORT])"};
  }
  if (baud > 0) s.baudrate = static_cast<std::int32_t>(baud);
}

std::string link_name(const LinkParams& p) {
  if (p.link_type == kLinkTcp) return "tcp:" + p.tcp_host + ":" + std::to_string(p.tcp_port);
  if (p.link_type == kLinkRotctld) return "rotctld:" + p.rotctld_host + ":" + std::to_string(p.rotctld_port);
  if (p.link_type == kLinkSerial) {
    const std::string dev = com_device_path(p.serial_index);
    return "serial:COM" + std::to_string(p.serial_index + 1) + (dev.empty() ? "" : " (" + dev + ")");
  }
  return "none";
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
    "                          [--link tcp:HOST[:PORT] | serial:COMn | rotctld:HOST[:PORT]]\n"
    "                          [--baud B] [--no-output]\n"
    "                          [--park-once] [--rep-time S] [--from T] [--speed N] [--until T]\n"
    "  Runs the tracking cycle without a display: follows the preference file's followed\n"
    "  satellite (or --sat NAME, or with --auto the shown satellite whose pass ends first,\n"
    "  again after every set), drives the controller over the configured link (or --link)\n"
    "  with position output on, runs the external programs (\"Ext_progs\"), and logs one\n"
    "  line per position output on standard output: time (UTC), satellite, command and\n"
    "  \"sent\", \"failed\", \"no link\" or \"dry run\". Below the horizon the parking\n"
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

// Logs every position output.
class OutputLog : public CycleView {
 public:
  OutputLog(const AppState& app, bool dry_run) : app_(app), dry_run_(dry_run) {}

  void position_output(const Satellite& sat, const RotorOutputResult& r, std::string_view command) override {
    const char* status = dry_run_ ? "dry run" : !r.attempted ? "no link" : r.written > 0 ? "sent" : "failed";
    if (r.attempted && r.written <= 0) write_failed = true;
    std::printf("%s\t%s\t%s\t%s\n", format_time(app_.now).c_str(), escape_controls(sat.name).c_str(),
                shown_command(command).c_str(), status);
    std::fflush(stdout);
  }

  bool write_failed = false;  // set when a write failed; the caller clears it

 private:
  const AppState& app_;
  bool dry_run_;
};

// Keeps the controller link open: reports a failure once, then tries again at the next
// tick and after growing waits, without stopping the run.
class LinkKeeper {
 public:
  explicit LinkKeeper(RotorLink& link) : link_(link) {}

  // Before a tick: true when the link is open (and was just opened when `reopened`).
  // `no_wait` tries to open it even while waiting to try again (the parking at the end).
  bool ensure(std::int64_t now_ms, bool& reopened, bool no_wait = false) {
    reopened = false;
    if (link_.link_is_open()) {
      if (link_.link_alive()) return true;
      lost("the controller closed the connection");
    }
    if (now_ms < next_try_ms_ && !no_wait) return false;
    if (link_.link_open() == 0) {
      say(down_ ? "link " + link_name(link_.params) + " is back" : "link " + link_name(link_.params) + " open");
      down_ = false;
      wait_ms_ = 0;
      reopened = true;
      return true;
    }
    link_.link_close();
    if (!down_) {
      std::string why = "cannot open " + link_name(link_.params);
      if (link_.params.link_type == kLinkSerial && !link_.serial_error().empty()) why += ": " + link_.serial_error();
      say(why + "; trying again until it opens");
    }
    down_ = true;
    wait_ms_ = wait_ms_ == 0 ? 1000 : std::min(wait_ms_ * 2, 60000);
    next_try_ms_ = now_ms + wait_ms_;
    return false;
  }

  // The link failed during a tick: close it and try again at the next tick.
  void lost(const std::string& why) {
    link_.link_close();
    if (!down_) say("link " + link_name(link_.params) + " lost (" + why + "); reopening");
    down_ = true;
    next_try_ms_ = 0;
  }

 private:
  RotorLink& link_;
  bool down_ = false;
  int wait_ms_ = 0;
  std::int64_t next_try_ms_ = 0;
};

// Sleeps until the monotonic time `deadline_ms`; returns early on a stop signal.
void sleep_until(std::int64_t deadline_ms) {
  while (!g_stop) {
    const std::int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) return;
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(left / 1000);
    ts.tv_nsec = static_cast<long>((left % 1000) * 1000000);
    nanosleep(&ts, nullptr);  // a signal ends it early
  }
}

TimeRec time_at_ms(std::int64_t unix_ms) {
  const std::int64_t secs = unix_ms >= 0 ? unix_ms / 1000 : -((-unix_ms + 999) / 1000);
  TimeRec t = unix_to_tm(secs);
  t.msec = static_cast<int>(unix_ms - secs * 1000);
  return t;
}

std::int64_t unix_ms_of(const TimeRec& t) {
  TimeRec copy = t;
  return static_cast<std::int64_t>(tm_to_unix(copy)) * 1000 + t.msec;
}

int cmd_station(int argc, char** argv) {
  Options o(argc, argv,
            {{"--sat", true}, {"--auto", false}, {"--show-all", false}, {"--link", true}, {"--baud", true},
             {"--no-output", false}, {"--park-once", false}, {"--rep-time", true}, {"--from", true},
             {"--speed", true}, {"--until", true}});
  if (o.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  if (o.has("--sat") && o.has("--auto")) throw UsageError{"--sat and --auto exclude each other"};
  const std::optional<TimeRec> from = o.value("--from") ? std::optional(parse_time(*o.value("--from"))) : std::nullopt;
  const std::optional<TimeRec> until = o.value("--until") ? std::optional(parse_time(*o.value("--until"))) : std::nullopt;
  const double speed = o.number("--speed", 1, 0.001, 1e6);
  const long baud = o.integer("--baud", 0, 1, 1000000);
  const bool dry_run = o.has("--no-output");

  Station st;
  load_station(st);
  AppState& app = st.app;
  Settings& s = st.settings;
  if (const auto link = o.value("--link")) apply_link_option(*link, baud, s);
  else if (baud > 0) s.baudrate = static_cast<std::int32_t>(baud);
  if (s.calc_remote && link_params_from_settings(s).link_type == kLinkRotctld) {
    say("\"Calc_remote\" is on, but a rotctld daemon computes nothing: the positions are computed here");
    s.calc_remote = false;
  }
  const double rep_time = o.number("--rep-time", app.rep_time, 0.001, 86400);
  app.rep_time = static_cast<float>(rep_time);
  const std::int64_t rep_ms = std::max<std::int64_t>(1, std::llround(rep_time * 1000.0));
  const bool simulated = from.has_value() || o.has("--speed");

  // Shown satellites: those of the preference file, or every set of the element files
  // named on the command line (or with --show-all).
  const bool show_all = o.has("--show-all") || !globals().elements.empty();
  for (Satellite& sat : app.sats) {
    if (show_all && (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO) && sat.kepler.valid) sat.vis = 1;
  }
  SatId follow = kNoSat;
  if (const auto name = o.value("--sat")) {
    follow = find_satellite(st, *name).id;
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

  // The clock: real (with the user's offsets), or simulated from --from.
  UtcClock clock;
  const ClockOffsets offsets = clock_offsets(s, app.rep_time);
  // A simulated tick k is k repetition times after the start, whatever the machine's
  // pace, so a dry run gives the same lines every time.
  const std::int64_t sim_start_ms = from ? unix_ms_of(*from) : unix_ms_of(now_utc(0, &offsets));
  std::int64_t ticks = 0;
  auto station_time = [&]() {
    return simulated ? time_at_ms(sim_start_ms + ticks * rep_ms) : clock.now_utc_ms(0, &offsets);
  };
  app.now = station_time();

  UiSink& sink = stderr_sink();
  app.auto_sel = o.has("--auto");
  if (app.auto_sel) {
    follow = choose_next_satellite(app, s);
    if (follow == kNoSat) throw UsageError{"--auto: no shown satellite has a pass (show some with --show-all)"};
  }
  follow_satellite(app, s, follow, sink);
  if (Satellite* f = followed_sat(app)) {
    warn_if_stale(st, *f, app.now);
    say("following " + f->name);
  }
  if (o.has("--park-once")) app.output_always = 0;
  app.output_on = dry_run || !s.calc_remote ? 1 : 0;

  RotorLink link;
  link.params = link_params_from_settings(s);
  const bool use_link = !dry_run && link.params.link_type != kLinkNone;
  if (!dry_run && !use_link) say("no controller link is set (\"Serial\", \"Ethernet\" or --link): nothing is sent");
  OutputLog log(app, dry_run);
  // External programs write to standard error: standard output is the output log. A
  // stop signal abandons a running program, so that the rotor parks at once.
  const CommandRunner runner = [](const std::string& command) { return run_shell(command, 2, &g_stop); };
  TrackingCycle cycle;
  // No set can have happened before the first tick.
  cycle.prev_shown_elev = -90;
  cycle.link = &link;
  cycle.view = &log;
  cycle.run_command = &runner;
  LinkKeeper keeper(link);
  SatId uploaded = kNoSat;

  catch_stop_signals();
  const std::int64_t start_mono = monotonic_ms();
  std::int64_t next_tick = start_mono;
  while (!g_stop) {
    const TimeRec now = station_time();
    if (until && unix_ms_of(now) > unix_ms_of(*until)) break;
    if (unix_ms_of(now) >= kEndTimeUnix * 1000) {
      say("the station time has reached 2100-01-01, past the times the program computes");
      break;
    }
    app.now = now;
    bool reopened = false;
    const bool link_up = use_link && keeper.ensure(monotonic_ms(), reopened);
    if (app.auto_sel) {
      // The followed satellite's elevation at the last tick, unrounded: rounded to the
      // window's one decimal, 0.04 would read as below a horizon of 0.01 while the
      // satellite is still up, and its own current pass would be chosen again.
      const Satellite* f = followed_sat(app);
      const float shown = f && !f->look.failed ? static_cast<float>(rad_to_deg(f->look.elev)) : -90.0f;
      auto_select_step(app, s, cycle, shown);
    }
    const SatId before = app.followed;
    if (s.calc_remote && link_up && (reopened || uploaded != app.followed)) {
      if (remote_calc_run(true, app, s, cycle, sink)) {
        uploaded = app.followed;
      } else {
        keeper.lost("the remote calculation could not start");
        uploaded = kNoSat;
      }
    }
    log.write_failed = false;
    update_all(app, s, cycle, now, sink);
    if (log.write_failed) keeper.lost("a write failed");
    if (app.followed != before) {
      if (Satellite* f = followed_sat(app)) {
        say("following " + f->name);
        next_pass_text(sink, *f, nullptr, 0, app.now, s, track_inputs(app), &app.track);
      }
    }
    ++ticks;
    if (simulated) {
      next_tick = start_mono + static_cast<std::int64_t>(static_cast<double>(ticks * rep_ms) / speed);
    } else {
      next_tick += rep_ms;
      // Ticks that fell due while this one ran are dropped, as the window's timer does.
      const std::int64_t now_mono = monotonic_ms();
      if (next_tick < now_mono) next_tick += ((now_mono - next_tick) / rep_ms + 1) * rep_ms;
    }
    sleep_until(next_tick);
  }

  // The parking position goes out once more, over a link reopened for it if need be.
  bool reopened = false;
  if (use_link && keeper.ensure(monotonic_ms(), reopened, true)) {
    if (s.calc_remote) send_cmd(link, "run_calc=0\n");
    if (const Satellite* f = followed_sat(app)) park_rotor(app, s, cycle, *f);
    link.link_close();
  } else if (dry_run) {
    if (const Satellite* f = followed_sat(app)) park_rotor(app, s, cycle, *f);
  }
  say(g_stop ? "stopped" : "reached the end time");
  return kExitOk;
}

const Registration kStation{{"station", "track on the clock without a display, driving the controller", cmd_station}};

}  // namespace
}  // namespace tarvex::cli
