// tarvex-cli controller run as a program against the simulator: what it prints, its
// exit status, and its one-line reasons.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rotor/rotor_test_support.h"
#include "support/cli_process.h"

namespace tarvex {
namespace {

using test::CliRun;
using test::run_cli;

// One simulator is reached both ways: over TCP on its own port, and as serial port COM3, which the
// environment points at the simulator's pseudo-terminal, so the serial path runs without hardware.
TEST(CliController, ExchangesOverTcpAndSerial) {
  test::Sim sim;
  const std::string tcp = "tcp:127.0.0.1:" + std::to_string(sim.port());
  CliRun m = run_cli({"controller", "--link", tcp, "monitor"});
  EXPECT_EQ(m.status, 0) << m.err;
  // Each line is looked for anywhere in the output, so neither the order of the monitor lines nor
  // any extra lines are checked; a miss prints the whole output.
  for (const char* shown : {"speed: 12 , -3\n", "Date: 2024-05-01\n", "Time: 12:00:00\n",
                            "east pass: 1\n", "to rot: 123.4 , 45.6\n", "height: 812.5\n"})
    EXPECT_NE(m.out.find(shown), std::string::npos) << shown << "\n" << m.out;

  CliRun v = run_cli({"controller", "--link", "serial:COM3", "--baud", "9600", "version"},
                  {.env = {"TARVEX_COM3=" + sim.pty()}});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_NE(v.out.find("Release 1.7.3\n"), std::string::npos) << v.out;

  CliRun c = run_cli({"controller", "--link", tcp, "config"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find(" max speed 100\n"), std::string::npos) << c.out;
  // The printed text alone could come from anywhere; saw("gc") proves that config really sent gc
  // to the simulator.
  EXPECT_TRUE(sim.saw("gc"));
}

TEST(CliController, FailuresExitNonZeroWithOneLine) {
  // The peer is destroyed at the closing brace, so its port was just bound and is now closed; the
  // first two rows expect a connection there to be refused.
  int closed_port;
  {
    test::RawTcpPeer gone;
    closed_port = gone.port();
  }
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string reason;
  } rows[] = {
      {{"controller", "--link", "tcp:127.0.0.1:" + std::to_string(closed_port), "id"},
       2,
       (": cannot open tcp:127.0.0.1:" + std::to_string(closed_port) + ": connection refused\n").c_str()},
      {{"controller", "--link", "tcp:[::1]:" + std::to_string(closed_port), "id"},
       2,
       (": cannot open tcp:[::1]:" + std::to_string(closed_port) + ": connection refused\n").c_str()},
      {{"controller", "--link", "tcp:[::1", "id"}, 1, "bad address '[::1'"},
      {{"controller", "--link", "serial:COM28", "id"}, 2, "unable to open comport"},
      {{"controller", "--link", "serial:COM29", "id"}, 1, "bad serial port"},
      {{"controller", "--link", "serial:COM1", "--baud", "14400", "id"}, 1, "invalid baudrate"},
      {{"controller", "--link", "tcp:127.0.0.1:1", "frobnicate"}, 1, "unknown command 'frobnicate'"},
      {{"controller", "status"}, 1, "--link is missing"},
  };
  for (const auto& r : rows) {
    // COM28 and COM1 are mapped to a device that does not exist, so COM28 fails to open (2). COM29
    // has no mapping and is refused as a bad port (1). COM1 fails on its baud rate (1) before its
    // missing device matters.
    CliRun run = run_cli(r.args, {.env = {"TARVEX_COM28=/nonexistent/tty", "TARVEX_COM1=/nonexistent/tty"}});
    EXPECT_EQ(run.status, r.status) << r.reason << "\n" << run.err;
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << run.err;
    // Exactly one newline on standard error: the reason is a single line, with nothing else
    // printed around it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A silent simulator takes the connection and never answers; a controller that gives no usable
// answer ends with status 3.
TEST(CliController, SilentControllerTimesOut) {
  rotor_sim::Faults f;
  f.silent = true;
  test::Sim sim(f);
  CliRun r = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "version"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("no release"), std::string::npos) << r.err;
}

TEST(CliController, HelpAndSearch) {
  CliRun h = run_cli({"controller", "-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("usage: tarvex-cli controller"), std::string::npos);

  test::Sim sim;
  std::vector<std::string> env;
  // Every port from COM1 to COM16 points at a missing device, then COM2 is added again with the
  // simulator's terminal; the test expects the later entry to take effect, so the search finds
  // only port 2.
  for (int n = 1; n <= 16; ++n) env.push_back("TARVEX_COM" + std::to_string(n) + "=/nonexistent/tty");
  env.push_back("TARVEX_COM2=" + sim.pty());
  CliRun s = run_cli({"controller", "search"}, {.env = env});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("port 2\n"), std::string::npos) << s.out;
}

// A controller on an IPv6 address, written in brackets.
TEST(CliController, Ipv6AddressInBrackets) {
  // Port 0 in the zeroed address lets the system pick a free port; hosts without IPv6 loopback
  // skip the test rather than fail.
  const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in6 a {};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(listener);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ::listen(listener, 1);
  // getsockname reads back the port the system picked, in network byte order (hence ntohs below).
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // The peer reads up to the first newline and answers only if the client sent exactly request_id,
  // so the test also pins the command id puts on the wire.
  std::thread peer([listener] {
    const int c = ::accept(listener, nullptr, nullptr);
    char buf[64];
    std::string got;
    while (got.find('\n') == std::string::npos) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    // 14 is the length of the reply. MSG_NOSIGNAL keeps a client that has already gone from
    // raising SIGPIPE in the test process.
    if (got == "request_id\n") ::send(c, "ID: rotorctrl\n", 14, MSG_NOSIGNAL);
    ::read(c, buf, sizeof buf);  // until the client closes
    ::close(c);
  });
  CliRun r = run_cli({"controller", "--link", "tcp:[::1]:" + std::to_string(ntohs(a.sin6_port)), "id"});
  // The peer is joined before the listener is closed, so accept never runs on a closed socket.
  peer.join();
  ::close(listener);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ID: rotorctrl\n");
}

// Replies are not taken at face value: what does not identify as a controller, half a
// report, an answer from something else on the port and silence after "cal" are
// failures, and the controller's bytes never reach the terminal raw.
TEST(CliController, RepliesThatAreNoAnswer) {
  rotor_sim::Faults garbage;
  garbage.garbage = true;
  rotor_sim::Faults drop;
  drop.drop_mid_reply = true;
  struct Row {
    rotor_sim::Faults faults;
    const char* command;
    const char* reason;
  };
  // The garbage reply is expected in its escaped form, as \x01\xff text, never as the raw bytes.
  const Row rows[] = {
      {garbage, "id", "not a rotor controller: it answered '\\x01\\xff"},
      {garbage, "refpos", "no usable refpos"},
      {drop, "monitor", "the connection ended during the answer to get_ctrldata"},
  };
  for (const Row& row : rows) {
    test::Sim sim(row.faults);
    CliRun r = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), row.command});
    EXPECT_EQ(r.status, 3) << row.command << "\n" << r.err;
    EXPECT_EQ(r.out, "") << row.command;
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << row.command << "\n" << r.err;
    // No escape byte on standard error: the controller's bytes cannot drive the terminal.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << row.command;
  }

  // A web server on the port: its reply holds no item, and the connection ends.
  test::RawTcpPeer web;
  std::thread server([&web] {
    web.accept();
    web.send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    web.hang_up();
  });
  CliRun m = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(web.port()), "monitor"});
  server.join();
  EXPECT_EQ(m.status, 3) << m.err;
  EXPECT_EQ(m.out, "");

  // A listener that takes the connection and never says a word.
  test::RawTcpPeer mute;
  // Calibrate sends cal and then gs, and needs a STAT: line in the answer; silence fails with
  // status 3.
  CliRun c = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(mute.port()), "calibrate"});
  EXPECT_EQ(c.status, 3) << c.err;
  EXPECT_NE(c.err.find("no STAT: line in the answer to gs after cal"), std::string::npos) << c.err;

  // The real controller still calibrates, and says so.
  test::Sim sim;
  CliRun ok = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "calibrate"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("Last sent: cal\n"), std::string::npos) << ok.out;
  EXPECT_TRUE(sim.saw("cal"));
  // The link's chatter is no result: on standard error, and only with -v.
  CliRun id = run_cli({"controller", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port()), "-v", "id"});
  EXPECT_EQ(id.status, 0) << id.err;
  EXPECT_EQ(id.out, "ID: rotorctrl\n");
  EXPECT_NE(id.err.find("Connected to ESP"), std::string::npos) << id.err;
}

}  // namespace
}  // namespace tarvex
