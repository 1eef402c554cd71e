// Both directions of the rotctld protocol with the real programs: tarvex-cli station
// moving Debian's dummy rotator through rotctld, and Debian's rotctl driving the
// simulated controller through tarvex-cli rotctld, with clients that misbehave.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rotor/rotor_test_support.h"
#include "support/cli_process.h"
#include "support/real_rotctld.h"

namespace tarvex {
namespace {

const std::string kData = TARVEX_SOURCE_DIR "/data";

using test::CliProcess;

// tarvex-cli run from the bundled data.
const test::CliOptions kAtData{.dir = kData};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The two numbers rotctl printed for "p".
bool read_pos(const std::string& out, double& az, double& el) {
  return std::sscanf(out.c_str(), "%lf %lf", &az, &el) == 2;
}

// Polls the daemon with rotctl until it reports `az`, `el` (within the dummy's two
// decimals) or `ms` pass.
bool rotor_reaches(int port, double az, double el, int ms, std::string& last) {
  for (const std::int64_t end = monotonic_ms() + ms; monotonic_ms() < end; sleep_ms(300)) {
    const test::RotctlResult r = test::run_rotctl(port, {"p"});
    last = r.out;
    double a = 0, e = 0;
    if (r.status == 0 && read_pos(r.out, a, e) && std::abs(a - az) < 0.015 && std::abs(e - el) < 0.015) return true;
  }
  return false;
}

TEST(RotctldCli, StationMovesTheDummyRotatorAndParksIt) {
  test::RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  // One tick in the pass, then the run waits out its repetition time, ends and parks.
  CliProcess run({"station", "--sat", "NOAA 19", "--link", "rotctld:127.0.0.1:" + std::to_string(daemon.port()),
                  "--from", "2018-01-22 01:47:40", "--until", "2018-01-22 01:47:41", "--rep-time", "15"},
                 kAtData);
  std::vector<std::string> log;
  for (int i = 0; i < 100 && (log = lines_of(run.out())).empty(); ++i) sleep_ms(50);
  ASSERT_FALSE(log.empty()) << run.err();
  double az = 0, el = 0;
  ASSERT_EQ(std::sscanf(log[0].c_str(), "2018-01-22 01:47:40\tNOAA 19\tP %lf %lf\tsent", &az, &el), 2) << log[0];
  EXPECT_GT(el, 0);
  std::string last;
  EXPECT_TRUE(rotor_reaches(daemon.port(), az, el, 14000, last)) << "sent " << log[0] << ", rotctl read " << last;
  ASSERT_EQ(run.wait(), 0) << run.err();
  log = lines_of(run.out());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "2018-01-22 01:47:40\tNOAA 19\tP 0.00 90.00\tsent");
  EXPECT_TRUE(rotor_reaches(daemon.port(), 0, 90, 30000, last)) << "rotctl read " << last;
}

// A client's raw connection to the server.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Sends as much of `bytes` as the peer takes; false once it is gone.
  bool send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // True when the server closes the connection within `ms` (whatever it sent first).
  bool closed_by_peer(int ms) {
    for (const std::int64_t end = monotonic_ms() + ms; monotonic_ms() < end;) {
      char buf[256];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
      if (n < 0) sleep_ms(20);
    }
    return false;
  }
  // What the server sent up to its first line end, waiting at most `ms`.
  std::string answer(int ms) {
    std::string got;
    for (const std::int64_t end = monotonic_ms() + ms; monotonic_ms() < end && got.find('\n') == std::string::npos;) {
      char buf[256];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
      else sleep_ms(10);
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST(RotctldCli, RotctlDrivesTheControllerAndBadClientsDoNotStopTheServer) {
  test::Sim sim;
  CliProcess server({"rotctld", "--listen", "127.0.0.1:0", "--link", "tcp:127.0.0.1:" + std::to_string(sim.port())},
                    kAtData);
  int port = 0;
  for (int i = 0; i < 100 && std::sscanf(server.out().c_str(), "listening on 127.0.0.1:%d", &port) != 1; ++i)
    sleep_ms(50);
  ASSERT_GT(port, 0) << server.err();
  auto sim_got = [&](const std::string& line) {
    for (int i = 0; i < 200; ++i, sleep_ms(10))
      if (sim.saw(line)) return true;
    return false;
  };

  EXPECT_EQ(test::run_rotctl(port, {"P", "123.4", "45.6"}).status, 0);
  EXPECT_TRUE(sim_got("gotopos=1,123.4,45.6"));
  const test::RotctlResult p = test::run_rotctl(port, {"p"});
  EXPECT_EQ(p.status, 0);
  double az = 0, el = 0;
  ASSERT_TRUE(read_pos(p.out, az, el)) << p.out;
  EXPECT_NEAR(az, 123.4, 1e-6);  // the simulator's "pos"
  EXPECT_NEAR(el, 45.6, 1e-6);
  EXPECT_TRUE(sim_got("get_ctrldata"));
  EXPECT_EQ(test::run_rotctl(port, {"S"}).status, 0);
  EXPECT_TRUE(sim_got("a 0") && sim_got("b 0"));
  sim.engine().clear_received();
  EXPECT_EQ(test::run_rotctl(port, {"K"}).status, 0);
  EXPECT_TRUE(sim_got("gotopos=1,0.0,90.0"));

  // A megabyte without a line end: that client is dropped, the next one served.
  {
    RawClient flood(port);
    ASSERT_TRUE(flood.connected());
    flood.send(std::string(1 << 20, 'P'));
    EXPECT_TRUE(flood.closed_by_peer(5000));
  }
  sim.engine().clear_received();
  EXPECT_EQ(test::run_rotctl(port, {"P", "10", "20"}).status, 0);
  EXPECT_TRUE(sim_got("gotopos=1,10.0,20.0"));
  EXPECT_NE(server.err().find("bytes without a line end; dropped"), std::string::npos) << server.err();
  // Garbage, then half a line and gone.
  {
    RawClient rude(port);
    ASSERT_TRUE(rude.connected());
    rude.send(std::string("\x00\xff\x1b[2J\n", 8) + "P 12");
  }
  EXPECT_EQ(test::run_rotctl(port, {"P", "30", "40"}).status, 0);
  EXPECT_TRUE(sim_got("gotopos=1,30.0,40.0"));
  EXPECT_FALSE(sim.saw("gotopos=1,12.0,0.0"));

  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0);
  EXPECT_NE(server.err().find("in the middle of a line"), std::string::npos) << server.err();
}

// Clients are served side by side: silent ones lock nobody out and are dropped after
// the idle time; many at once are all answered.
TEST(RotctldCli, SilentClientsLockNoOneOutAndManyAreServedAtOnce) {
  test::Sim sim;
  CliProcess server({"rotctld", "--listen", "127.0.0.1:0", "--idle", "3", "--link",
                     "tcp:127.0.0.1:" + std::to_string(sim.port())},
                    kAtData);
  int port = 0;
  for (int i = 0; i < 100 && std::sscanf(server.out().c_str(), "listening on 127.0.0.1:%d", &port) != 1; ++i)
    sleep_ms(50);
  ASSERT_GT(port, 0) << server.err();

  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 10; ++i) silent.push_back(std::make_unique<RawClient>(port));
  for (const auto& c : silent) ASSERT_TRUE(c->connected());
  // rotctl gets through while ten connections say nothing.
  EXPECT_EQ(test::run_rotctl(port, {"P", "10", "20"}).status, 0);
  bool got = false;
  for (int i = 0; i < 200 && !(got = sim.saw("gotopos=1,10.0,20.0")); ++i) sleep_ms(10);
  EXPECT_TRUE(got);

  // Eight clients in turn on their open connections, each answered in its turn.
  std::vector<std::unique_ptr<RawClient>> talkers;
  for (int i = 0; i < 8; ++i) talkers.push_back(std::make_unique<RawClient>(port));
  for (int round = 0; round < 2; ++round)
    for (auto& c : talkers) {
      ASSERT_TRUE(c->send("_\n"));
      EXPECT_EQ(c->answer(5000), "tarvex rotor controller via tcp:127.0.0.1:" + std::to_string(sim.port()) + "\n");
    }
  // Wild numbers and a line that is a NUL byte are refused on a live connection.
  ASSERT_TRUE(talkers[0]->send("P 1e308 45\n"));
  EXPECT_EQ(talkers[0]->answer(5000), "RPRT -1\n");
  ASSERT_TRUE(talkers[0]->send(std::string("\0\n", 2)));
  EXPECT_EQ(talkers[0]->answer(5000), "RPRT -1\n");

  // The silent ones go after their idle time; a client that keeps talking stays.
  for (const auto& c : silent) EXPECT_TRUE(c->closed_by_peer(20000));
  EXPECT_NE(server.err().find("sent no command for 3 s; dropped"), std::string::npos) << server.err();

  // A hundred connections at once: every one answered.
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<RawClient>(port));
  for (auto& c : crowd) {
    ASSERT_TRUE(c->connected());
    c->send("\\get_info\n");
  }
  int answered = 0;
  for (auto& c : crowd) answered += c->answer(10000).starts_with("tarvex rotor controller");
  EXPECT_EQ(answered, 100);

  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0);
}

TEST(RotctldCli, ListensOnLoopbackUnlessToldAndRefusesBadOptions) {
  CliProcess help({"rotctld", "-h"}, kAtData);
  EXPECT_EQ(help.wait(), 0);
  EXPECT_NE(help.out().find("default 127.0.0.1:4533"), std::string::npos);
  CliProcess bad({"rotctld", "--listen", "127.0.0.1", "--link", "tcp:127.0.0.1:1"}, kAtData);
  EXPECT_EQ(bad.wait(), 2);
  CliProcess badlink({"rotctld", "--link", "udp:1.2.3.4"}, kAtData);
  EXPECT_EQ(badlink.wait(), 2);
  EXPECT_NE(badlink.err().find("rotctld:HOST[:PORT]"), std::string::npos) << badlink.err();
}

}  // namespace
}  // namespace tarvex
