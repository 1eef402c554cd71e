// rotor_sim: a stand-in rotor controller. It listens on loopback TCP and/or offers a
// pseudo-terminal, prints where, logs every line it receives, and can misbehave on
// request so that the program's handling of a bad controller can be watched.
#include <signal.h>

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_engine.h"

namespace {

// Writes to stdout for --help, which exits 0, and to stderr after a bad argument, which exits 2.
void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: rotor_sim [--tcp PORT] [--pty] [faults]\n"
               "  --tcp PORT      listen on 127.0.0.1:PORT (0 = any free port)\n"
               "  --pty           make a pseudo-terminal pair (point TARVEX_COM<n> at it)\n"
               "  --time TEXT     fixed \"time\" item of get_ctrldata (default: now, UTC)\n"
               "  --log FILE      also append every line received to FILE, with the time\n"
               "faults:\n"
               "  --fragment N    send replies in pieces of N bytes, --pause MS apart (30)\n"
               "  --slow MS       wait MS before every reply\n"
               "  --no-end        leave out the END! lines\n"
               "  --garbage       a line of binary garbage before every reply\n"
               "  --flood BYTES   answer every command with BYTES bytes and no line end\n"
               "  --drop          drop the connection half way through a reply\n"
               "  --silent        never answer\n"
               "  --bad-numbers   send numbers to be refused (subsat=[nan,inf], ...)\n"
               "  --wrong-keplers N  read the uploaded elements back with a wrong\n"
               "                  inclination, the first N times (-1: always)\n"
               "  --drop-every MS close the TCP connection after the first line handled MS\n"
               "                  milliseconds after it was made (what the client sent\n"
               "                  before it saw the close is still read)\n"
               "With neither --tcp nor --pty, --tcp 0 is assumed.\n");
}

// Takes the next argument as a base-10 number, which must have no trailing text and must not be
// negative. It advances i even when it fails. On failure the caller falls into its error branch,
// which names the flag rather than the value.
bool int_arg(int& i, int argc, char** argv, long& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  out = std::strtol(argv[++i], &end, 10);
  return end && *end == 0 && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  rotor_sim::Options opt;
  std::string log_path;
  // Each branch takes its own value. A flag whose value is missing or out of range falls through
  // to the final else and stops the program.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long v = 0;
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return 0;
    } else if (a == "--tcp" && int_arg(i, argc, argv, v) && v <= 65535) {
      opt.tcp_port = static_cast<int>(v);
    } else if (a == "--pty") {
      opt.pty = true;
    } else if (a == "--time" && i + 1 < argc) {
      opt.fixed_time = argv[++i];
    } else if (a == "--fragment" && int_arg(i, argc, argv, v) && v > 0) {
      opt.faults.fragment_bytes = static_cast<int>(v);
    } else if (a == "--pause" && int_arg(i, argc, argv, v)) {
      opt.faults.fragment_pause_ms = static_cast<int>(v);
    } else if (a == "--slow" && int_arg(i, argc, argv, v)) {
      opt.faults.reply_delay_ms = static_cast<int>(v);
    } else if (a == "--no-end") {
      opt.faults.no_end = true;
    } else if (a == "--garbage") {
      opt.faults.garbage = true;
    } else if (a == "--flood" && int_arg(i, argc, argv, v) && v > 0) {
      opt.faults.flood_bytes = static_cast<std::size_t>(v);
    } else if (a == "--drop") {
      opt.faults.drop_mid_reply = true;
    } else if (a == "--silent") {
      opt.faults.silent = true;
    } else if (a == "--bad-numbers") {
      opt.faults.bad_numbers = true;
    } else if (a == "--wrong-keplers" && i + 1 < argc) {
      char* end = nullptr;
      v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < -1 || v > 1000000) {
        std::fprintf(stderr, "rotor_sim: bad value for --wrong-keplers\n");
        return 2;
      }
      opt.faults.wrong_kepler = static_cast<int>(v);
    } else if (a == "--drop-every" && int_arg(i, argc, argv, v) && v > 0 && v <= 86400000) {
      opt.faults.drop_every_ms = static_cast<int>(v);
    } else if (a == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else {
      std::fprintf(stderr, "rotor_sim: bad argument '%s'\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  // With no TCP port requested and no pty, listening falls back to port 0, as the usage text says.
  if (opt.tcp_port < 0 && !opt.pty) opt.tcp_port = 0;
  std::FILE* log = nullptr;
  // Opened for appending, so runs add to one log file instead of replacing it.
  if (!log_path.empty() && !(log = std::fopen(log_path.c_str(), "a"))) {
    std::fprintf(stderr, "rotor_sim: can't open '%s': %s\n", log_path.c_str(), std::strerror(errno));
    return 1;
  }
  // Runs on the engine's serving thread, once per received line, before that line is answered. The
  // millisecond field is tv_nsec / 1000000, so 123456789 ns prints as ".123".
  opt.on_line = [log](const std::string& line) {
    std::printf("rx: %s\n", line.c_str());
    std::fflush(stdout);
    if (!log) return;
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm {};
    gmtime_r(&ts.tv_sec, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(log, "%s.%03ld rx: %s\n", when, ts.tv_nsec / 1000000, line.c_str());
    std::fflush(log);
  };

  // Signals are taken by sigwait below, not by the serving thread.
  sigset_t set;
  // The mask must be set before engine.start, because the serving thread it creates inherits the
  // blocked set. If the order were reversed, a signal could be delivered to that thread instead of
  // reaching sigwait.
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  rotor_sim::Engine engine(opt);
  std::string error;
  if (!engine.start(&error)) {
    std::fprintf(stderr, "rotor_sim: %s\n", error.c_str());
    return 1;
  }
  // Prints the port actually bound, which differs from the one asked for when 0 was given.
  if (engine.tcp_port() >= 0) std::printf("tcp port %d\n", engine.tcp_port());
  if (!engine.pty_path().empty()) std::printf("pty %s\n", engine.pty_path().c_str());
  std::fflush(stdout);
  int sig = 0;
  // Blocks until SIGINT, SIGTERM or SIGHUP arrives. stop then joins the serving thread before the
  // log is closed, so on_line never writes to a closed file.
  sigwait(&set, &sig);
  engine.stop();
  if (log) std::fclose(log);
  return 0;
}
