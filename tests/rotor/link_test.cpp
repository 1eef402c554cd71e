// The link facade over real pseudo-terminals and loopback TCP: read sequences, the
// pending text of the TCP link, waits, draining, and what "open" means.
#include "rotor/link.h"

#include <thread>

#include <gtest/gtest.h>

#include "rotor/protocol.h"
#include "rotor/rotor_test_support.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::elapsed_ms;
using test::RawPty;
using test::RawTcpPeer;
using test::ScopedEnv;

struct ReadResult {
  int r;
  std::string line;
};

ReadResult read(LineLink& link, bool first, std::size_t max = 1000) {
  ReadResult out;
  out.r = link.link_read_line(first, out.line, max);
  return out;
}

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<ScopedEnv>("TARVEX_COM2", pty_.path());
    test::use_serial(link_, 1);
    ASSERT_EQ(link_.link_open(), 0) << link_.serial_error();
  }
  RawPty pty_;
  std::unique_ptr<ScopedEnv> env_;
  LineLink link_;
};

TEST_F(SerialLinkTest, SequenceReturnsTheLinesThatArrived) {
  EXPECT_TRUE(link_.link_is_open());
  EXPECT_EQ(link_.serial_port(), 1);
  pty_.send("X\nYY\nZ");
  ReadResult a = read(link_, true), b = read(link_, false), c, d;
  // Z has no line end: it comes once the wait for the rest has run out.
  const auto waited = elapsed_ms([&] { c = read(link_, false); });
  d = read(link_, false);
  EXPECT_EQ(a.r, 1);
  EXPECT_EQ(a.line, "X");
  EXPECT_EQ(b.r, 2);
  EXPECT_EQ(b.line, "YY");
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.line, "Z");
  EXPECT_EQ(d.r, 0);
  EXPECT_GE(waited, 900);
  EXPECT_LE(waited, 1500);
}

TEST_F(SerialLinkTest, LineSplitAcrossReadsIsJoined) {
  link_.set_read_wait_ms(300);
  pty_.send("ID: rot");
  ReadResult a;
  std::thread late([&] {
    sleep_ms(100);
    pty_.send("orctrl\r\n");
  });
  a = read(link_, true);
  late.join();
  EXPECT_EQ(a.line, "ID: rotorctrl\r");  // the "\r" of "\r\n" stays
  EXPECT_EQ(a.r, 14);
  EXPECT_EQ(read(link_, false).r, 0);
}

TEST_F(SerialLinkTest, EmptyLineEndsTheSequenceAndNothingComesBack) {
  link_.set_read_wait_ms(200);
  pty_.send("A\n\nB\n");
  EXPECT_EQ(read(link_, true).line, "A");
  EXPECT_EQ(read(link_, false).r, 0);
  // No data: 0 after the wait.
  ReadResult none;
  const auto waited = elapsed_ms([&] { none = read(link_, true); });
  EXPECT_EQ(none.r, 0);
  EXPECT_GE(waited, 150);
}

TEST_F(SerialLinkTest, SequenceNeverReadsPastItsBuffer) {
  link_.set_read_wait_ms(200);
  std::string big(3000, 'q');
  big += "\nLATE\n";
  pty_.send(big);
  ReadResult a = read(link_, true, 100);
  // The buffer's worth is read; the line it cuts is not handed on cut: it waits for
  // its end in the next sequence.
  EXPECT_EQ(a.r, 0);
  EXPECT_EQ(a.line, "");
  EXPECT_EQ(read(link_, false, 100).r, 0);
  // A zero length reads nothing at all.
  EXPECT_EQ(read(link_, true, 0).r, 0);
  // Draining takes the rest.
  EXPECT_EQ(link_.link_drain(), 0);
  EXPECT_EQ(read(link_, true).r, 0);
}

TEST_F(SerialLinkTest, ClosedLinkRefusesEverything) {
  link_.link_close();
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(link_.serial_port(), -1);
  EXPECT_EQ(read(link_, true).r, -1);
  EXPECT_EQ(link_.link_write("gs\n"), -1);
  EXPECT_LT(link_.link_drain(), 0);
}

// The port setting may name the device itself: the simulator's pseudo-terminal by its
// path and through a link named as udev names them in /dev/serial/by-id. The link
// reports the name it was given; a device that is not there is named in the failure.
TEST(SerialLinkByDevice, PathAndByIdLinkReachTheController) {
  test::NoComPorts no_ports;
  test::Sim sim;
  test::Sandbox box;
  box.mkdir("serial/by-id");
  const std::string by_id = box.path("serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");
  std::filesystem::create_symlink(sim.pty(), by_id);
  for (const std::string& device : {sim.pty(), by_id}) {
    Settings s;
    s.serial = true;
    s.portnr = 4;
    s.port_device = device;
    LineLink link;
    link.params = link_params_from_settings(s);
    link.set_read_wait_ms(300);
    ASSERT_EQ(link.link_open(), 0) << device << ": " << link.serial_error();
    EXPECT_EQ(link.serial_name(), device);
    test::RotorRecorder rec;
    std::string reply;
    EXPECT_TRUE(request_id(link, rec, &reply, 0)) << device << ": " << reply;
    link.link_close();
  }
  LineLink link;
  test::use_serial(link, 4);
  link.params.serial_device = box.path("serial/by-id/usb-unplugged-if00-port0");
  EXPECT_NE(link.link_open(), 0);
  EXPECT_FALSE(link.link_is_open());
  EXPECT_EQ(link.serial_name(), link.params.serial_device);
  EXPECT_EQ(link.serial_error(), "unable to open comport: No such file or directory");
  // Without a device path COM5 is what the variable names.
  link.params.serial_device.clear();
  EXPECT_NE(link.link_open(), 0);
  EXPECT_EQ(link.serial_name(), "/nonexistent/tty");
}

TEST(LinkNone, EveryOperationFails) {
  LineLink link;
  std::string line;
  EXPECT_EQ(link.link_open(), -1);
  EXPECT_FALSE(link.link_is_open());
  EXPECT_EQ(link.link_read_line(true, line, 100), -1);
  EXPECT_EQ(link.link_write("x\n"), -1);
  EXPECT_EQ(link.link_drain(), -1);
  link.link_close();
}

class TcpLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_tcp(link_, peer_.port());
    ASSERT_EQ(link_.link_open(), 0);
    peer_.accept();
  }
  RawTcpPeer peer_;
  LineLink link_;
};

TEST_F(TcpLinkTest, PartialLineThenItsRest) {
  EXPECT_TRUE(link_.link_is_open());
  EXPECT_GT(link_.tcp_sock(), 0);
  peer_.send("ID: rot");
  sleep_ms(50);
  ReadResult a = read(link_, true);
  peer_.send("orctrl\n");
  ReadResult b = read(link_, false);
  EXPECT_EQ(a.r, 1);
  EXPECT_EQ(a.line, "");
  EXPECT_EQ(b.r, 1);
  EXPECT_EQ(b.line, "ID: rotorctrl");
}

TEST_F(TcpLinkTest, NoDataEndsAfterOneSecondAndStaysEnded) {
  ReadResult a, b;
  const auto waited = elapsed_ms([&] { a = read(link_, true); });
  EXPECT_EQ(a.r, 0);
  EXPECT_GE(waited, 950);
  EXPECT_LE(waited, 1500);
  // The timed-out sequence answers at once from now on, even when data has come.
  peer_.send("late\n");
  sleep_ms(50);
  EXPECT_LT(elapsed_ms([&] { b = read(link_, false); }), 100);
  EXPECT_EQ(b.r, 0);
  // A new sequence takes it.
  EXPECT_EQ(read(link_, true).line, "late");
}

TEST_F(TcpLinkTest, EveryLineThatArrivedThenTheWait) {
  link_.set_read_wait_ms(200);
  peer_.send("one\ntwo\nthr");
  sleep_ms(50);
  EXPECT_EQ(read(link_, true).line, "one");
  EXPECT_EQ(read(link_, false).line, "two");
  ReadResult part = read(link_, false);  // "thr" waits in the pending text
  EXPECT_EQ(part.r, 1);
  EXPECT_EQ(part.line, "");
  peer_.send("ee\n");
  EXPECT_EQ(read(link_, false).line, "three");
  // The pending text is used up: one more call says so with an empty line, the next
  // waits and ends the sequence.
  ReadResult empty = read(link_, false);
  EXPECT_EQ(empty.r, 1);
  EXPECT_EQ(empty.line, "");
  EXPECT_EQ(read(link_, false).r, 0);
}

TEST_F(TcpLinkTest, LongRunWithoutLineEndIsCutNotOverflowed) {
  link_.set_read_wait_ms(200);
  std::string run(20000, 'x');
  run[0] = 'S';
  peer_.send(run + "\nNEXT\n");
  std::vector<std::string> lines;
  std::string line;
  for (bool first = true;; first = false) {
    const int r = link_.link_read_line(first, line, 1000);
    if (r <= 0) break;
    ASSERT_LE(line.size(), 99u);
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "S" + std::string(98, 'x'));  // the start of the long line, cut
  EXPECT_EQ(lines[1], "NEXT");                       // the next line is intact
}

TEST_F(TcpLinkTest, PeerClosingEndsTheSequenceButNotTheLink) {
  peer_.send("bye\n");
  peer_.hang_up();
  sleep_ms(50);
  EXPECT_EQ(read(link_, true).line, "bye");
  EXPECT_EQ(read(link_, false).line, "");
  EXPECT_EQ(read(link_, false).r, 0);  // the receive saw the end of the connection
  EXPECT_TRUE(link_.link_is_open());
  link_.link_close();
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(link_.tcp_sock(), -1);
  std::string l;
  EXPECT_EQ(link_.link_read_line(true, l, 100), -1);
  EXPECT_EQ(link_.link_write("x\n"), -1);
}

TEST_F(TcpLinkTest, DrainDiscardsUntilQuiet) {
  link_.set_read_wait_ms(200);
  peer_.send("old1\nold2\npartial");
  sleep_ms(50);
  EXPECT_EQ(link_.link_drain(), 0);
  peer_.send("fresh\n");
  EXPECT_EQ(read(link_, true).line, "fresh");
}

TEST(TcpLinkConnect, FailedConnectionIsNotOpen) {
  // A port nobody listens on: the connection is refused.
  int port;
  {
    RawTcpPeer gone;
    port = gone.port();
  }
  LineLink link;
  test::use_tcp(link, port);
  EXPECT_NE(link.link_open(), 0);
  EXPECT_FALSE(link.link_is_open());
  EXPECT_LE(link.tcp_sock(), 0);
  link.link_close();
  EXPECT_FALSE(link.link_is_open());
  EXPECT_EQ(link.tcp_sock(), -1);
}

TEST(TcpLinkConnect, UnknownHostIsNotRetriedUntilClosed) {
  LineLink link;
  link.params.link_type = kLinkTcp;
  link.params.tcp_host = "no-such-host.invalid";
  link.params.tcp_port = 23;
  EXPECT_NE(link.link_open(), 0);
  EXPECT_EQ(link.tcp_sock(), 0);
  // Pointing it somewhere valid does nothing until the failed attempt is closed.
  RawTcpPeer peer;
  test::use_tcp(link, peer.port());
  EXPECT_NE(link.link_open(), 0);
  link.link_close();
  EXPECT_EQ(link.link_open(), 0);
  EXPECT_TRUE(link.link_is_open());
}

TEST(LinkParamsFromSettings, SelectionAndValues) {
  Settings s;
  s.portnr = 2;
  s.baudrate = 9600;
  s.eth_ip = "controller.example.org.long";
  s.eth_port = "2323";
  EXPECT_EQ(link_params_from_settings(s).link_type, kLinkNone);
  s.ethernet = true;
  LinkParams p = link_params_from_settings(s);
  EXPECT_EQ(p.link_type, kLinkTcp);
  EXPECT_EQ(p.tcp_host, "controller.example.");  // at most 19 characters
  EXPECT_EQ(p.tcp_port, 2323);
  s.serial = true;  // serial wins
  p = link_params_from_settings(s);
  EXPECT_EQ(p.link_type, kLinkSerial);
  EXPECT_EQ(p.serial_index, 2);
  EXPECT_EQ(p.serial_device, "");
  EXPECT_EQ(p.serial_baud, 9600);
  s.port_device = "/dev/serial/by-id/usb-Rotor-if00";
  EXPECT_EQ(link_params_from_settings(s).serial_device, "/dev/serial/by-id/usb-Rotor-if00");
}

TEST(LinkParamsFromSettings, PortTextThatIsNoPortGivesNone) {
  // Beyond long the standard conversion to int was undefined; beyond 65535 the number
  // would have been cut to another port.
  const std::pair<const char*, int> rows[] = {
      {"4533", 4533}, {"65535", 65535}, {"1", 1},
      {"99999999999999999999", 0}, {"70000", 0}, {"0", 0}, {"-23", 0},
      {"", 0}, {"telnet", 0}, {"23x", 0}, {" 23", 0}};
  Settings s;
  s.ethernet = true;
  for (const auto& [text, port] : rows) {
    s.eth_port = text;
    EXPECT_EQ(link_params_from_settings(s).tcp_port, port) << text;
  }
}

}  // namespace
}  // namespace tarvex
