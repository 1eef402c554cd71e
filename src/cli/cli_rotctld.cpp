// tarvex-cli rotctld: serves the rotctld protocol in front of the tarvex controller, so
// that programs that drive rotors only through a rotctld daemon drive this one. Clients
// are served together from one loop (RotctldClients): one that says nothing is dropped
// after --idle seconds, a line longer than kClientLineMax without a line end drops its
// client, and a client that sends garbage or goes away mid-line ends only its own
// connection. Progress goes to standard error;
// standard output gets one line, "listening on ADDRESS:PORT", once the socket is ready.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/cli_link.h"
#include "platform/numbers.h"
#include "platform/socket.h"
#include "rotor/link.h"
#include "rotor/rotctld_server.h"
#include "station/run.h"
#include "station/stdio_sink.h"

namespace tarvex::cli {
namespace {

// The longest command line a client may send; rotctld commands are a few dozen bytes.
constexpr std::size_t kClientLineMax = 1024;
// How often a wait looks at the stop flag.
constexpr int kStopCheckMs = 250;

volatile sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

const char kUsage[] =
    "usage: tarvex-cli rotctld [--listen ADDRESS:PORT] [--idle S]\n"
    "                          [--link tcp:HOST[:PORT] | serial:COMn | serial:DEVICE | rotctld:HOST[:PORT]] [--baud B]\n"
    "  Serves the rotctld protocol (as rotctl -m 2 and other trackers speak it) and drives\n"
    "  the controller over the configured link (or --link): P/set_pos sends the position\n"
    "  command, p/get_pos reads the controller's position, S/stop stops both axes,\n"
    "  K/park sends the parking position; _/get_info, dump_state, q. A \"+\" or another\n"
    "  punctuation character before a command gives the extended answer.\n"
    "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:4533, the loopback\n"
    "                         interface only; 0.0.0.0 listens on every interface, and\n"
    "                         the protocol has no authentication); port 0 takes a free one\n"
    "  --idle S               drop a client that sends no command for S seconds\n"
    "                         (default 60)\n"
    "  Up to 128 clients are served at once. A position outside the range dump_state\n"
    "  reports, a word that is no number and a line holding a control byte get RPRT -1.\n"
    "SIGINT or SIGTERM ends the server.\n";

struct ListenAddress {
  std::string ip;
  int port = 4533;
};

ListenAddress parse_listen(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) throw UsageError{"--listen wants ADDRESS:PORT, not '" + text + "'"};
  ListenAddress a;
  const std::string host = text.substr(0, colon);
  const std::optional<long> port = parse_long(text.substr(colon + 1));
  if (!port || *port < 0 || *port > 65535) throw UsageError{"bad port in --listen '" + text + "'"};
  a.port = static_cast<int>(*port);
  const std::optional<std::string> ip = host.empty() ? std::nullopt : resolve_ipv4(host);
  if (!ip) throw UsageError{"cannot find the address '" + host + "' of --listen"};
  a.ip = *ip;
  return a;
}

// A listening socket on `a`; the port actually bound goes back into `a`.
int open_listener(ListenAddress& a) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw RunError{std::string("cannot make a socket: ") + std::strerror(errno)};
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(a.port));
  ::inet_pton(AF_INET, a.ip.c_str(), &sa.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw RunError{"cannot listen on " + a.ip + ":" + std::to_string(a.port) + ": " + why};
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  a.port = ntohs(sa.sin_port);
  return fd;
}

void say(const std::string& text) {
  std::fprintf(stderr, "tarvex-cli rotctld: %s\n", text.c_str());
  std::fflush(stderr);
}

int cmd_rotctld(int argc, char** argv) {
  Options o(argc, argv, {{"--listen", true}, {"--link", true}, {"--baud", true}, {"--idle", true}});
  if (o.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
  ListenAddress where = parse_listen(o.value("--listen").value_or("127.0.0.1:4533"));
  const long baud = o.integer("--baud", 0, 1, 1000000);
  const long idle_s = o.integer("--idle", 60, 1, 86400);

  Run run;
  load_station(run.station);
  Settings& s = run.settings();
  if (const auto link = o.value("--link")) apply_link_option(*link, baud, s);
  else if (baud > 0) s.baudrate = static_cast<std::int32_t>(baud);
  LineLink& link = run.link;
  link.params = link_params_from_settings(s);
  if (link.params.link_type == kLinkNone)
    throw UsageError{"no controller link is set (\"Serial\", \"Ethernet\", \"Rotctld\" or --link)"};
  link.sink = &stderr_sink();
  run.attach(stderr_sink(), nullptr);

  const int listener = open_listener(where);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  RotctldServer server(link, s, stderr_sink(),
                       "tarvex rotor controller via " + link_description(link.params));
  std::printf("listening on %s:%d\n", where.ip.c_str(), where.port);
  std::fflush(stdout);
  say("driving the controller over " + link_description(link.params));
  {
    RotctldClientLimits limits;
    limits.idle_ms = static_cast<int>(idle_s * 1000);
    limits.line_max = kClientLineMax;
    RotctldClients clients(listener, server, limits, say);
    while (!g_stop) clients.serve(kStopCheckMs);
  }
  ::close(listener);
  link.link_close();
  say("stopped");
  return kExitOk;
}

const Registration kRotctld{{"rotctld", "serve the rotctld protocol in front of the controller", cmd_rotctld}};

}  // namespace
}  // namespace tarvex::cli
