// Position commands over real links: TCP to the simulator, its pseudo-terminal, and a
// bare pseudo-terminal for the exact bytes of a line end.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "prefs/settings.h"
#include "rotor/rotor_output.h"
#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

using test::RotorRecorder;
using test::ScopedEnv;
using test::Sim;

// Waits up to two seconds for the simulator to log `line`.
bool sim_got(const Sim& sim, const std::string& line) {
  // Checks 200 times, 10 ms apart, which makes up the two seconds.
  for (int i = 0; i < 200; ++i) {
    if (sim.saw(line)) return true;
    sleep_ms(10);
  }
  return false;
}

struct Output {
  Settings s;
  Satellite sat;
  RotorOut out;
  RotorOutputState state;
  RotorRecorder sink;

  Output() {
    sat.sel = 1;
    sat.pass.east = 1;
    LookAngles p;
    p.elev = static_cast<float>(deg_to_rad(45.6));
    p.azim = static_cast<float>(deg_to_rad(123.4));
    rotor_compute(p, sat, true, {}, s, out);
  }
  // Turns the output on, points it at `link` and shows the last command sent. The same `state`
  // goes to every call, so repeated sends share it.
  RotorOutputResult send(LineLink& link) {
    RotorOutputEnv env;
    env.output_on = true;
    env.link = &link;
    env.show_last_sent = true;
    return rotor_output(TimeRec{}, sat, out, s, env, state, sink);
  }
};

TEST(PositionOverLinks, TcpSendsTheControllersCommand) {
  Sim sim;
  LineLink link;
  test::use_tcp(link, sim.port());
  ASSERT_EQ(link.link_open(), 0);
  Output o;
  const RotorOutputResult r = o.send(link);
  EXPECT_TRUE(r.attempted);
  // 21 bytes: the 20 characters of "gotopos=1,123.4,45.6" plus the line end.
  EXPECT_EQ(r.written, 21);
  EXPECT_TRUE(sim_got(sim, "gotopos=1,123.4,45.6"));
  // The shown text writes the line end as a backslash and an "n". That makes 22 characters to
  // compare.
  EXPECT_EQ(o.sink.last_sent_shown().substr(0, 22), "gotopos=1,123.4,45.6\\n");

  // Output off: nothing at all; no link open: the command is made, not written.
  RotorOutputEnv off;
  off.link = &link;
  EXPECT_FALSE(rotor_output(TimeRec{}, o.sat, o.out, o.s, off, o.state, o.sink).made);
  link.link_close();
  const RotorOutputResult closed = o.send(link);
  EXPECT_TRUE(closed.made);
  EXPECT_FALSE(closed.attempted);
  EXPECT_EQ(o.sink.last_sent_shown(), "No connection!");
}

TEST(PositionOverLinks, SerialSendsTheUsersFormat) {
  test::NoComPorts no_ports;
  Sim sim;
  ScopedEnv com3("TARVEX_COM3", sim.pty());
  LineLink link;
  test::use_serial(link, 2);
  ASSERT_EQ(link.link_open(), 0);
  Output o;
  o.s.poscmd = "%d,%d,%d";
  o.send(link);
  // "%d,%d,%d" gives "1,123,46": 45.6 becomes 46, so the values are rounded, not cut.
  EXPECT_TRUE(sim_got(sim, "1,123,46"));
  o.s.poscmd = "%d,%05.1f,%05.1f";
  o.send(link);
  EXPECT_TRUE(sim_got(sim, "1,123.4,045.6"));
  // A format with two fields gets only azimuth and elevation, without the 1 in front. Here -60.6
  // rounds to -61 and 10.2 rounds to 10.
  o.s.poscmd = "%d,%d";
  o.out.azim = -60.6f;
  o.out.elev = 10.2f;
  o.send(link);
  EXPECT_TRUE(sim_got(sim, "-61,10"));
}

TEST(PositionOverLinks, CarriageReturnEndsTheLine) {
  int master = -1, slave = -1;
  char name[256] = {};
  termios tio {};
  ::cfmakeraw(&tio);
  ASSERT_EQ(::openpty(&master, &slave, name, &tio, nullptr), 0);
  test::NoComPorts no_ports;
  ScopedEnv com5("TARVEX_COM5", name);
  LineLink link;
  test::use_serial(link, 4);
  ASSERT_EQ(link.link_open(), 0);
  Output o;
  // The format holds a backslash and an "r" as two characters. The bytes read below end in a real
  // carriage return, so the escape becomes that byte on the way out.
  o.s.poscmd = "%d,%d,%d\\r";
  EXPECT_GT(o.send(link).written, 0);
  std::string got;
  char buf[64];
  // Reads until a carriage return arrives, or for at most 100 polls of 20 ms.
  for (int i = 0; i < 100 && got.find('\r') == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) == 1) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
  }
  EXPECT_EQ(got, "1,123,46\r");
  link.link_close();
  ::close(slave);
  ::close(master);
}

TEST(PositionOverLinks, AliveSeesThePeerGo) {
  Sim sim;
  LineLink link;
  test::use_tcp(link, sim.port());
  ASSERT_EQ(link.link_open(), 0);
  EXPECT_TRUE(link.link_alive());
  rotor_sim::Faults f;
  // With a drop every millisecond, the simulator soon closes the connection. The checks below show
  // it still handled the command first and dropped once.
  f.drop_every_ms = 1;
  sim.engine().set_faults(f);
  sleep_ms(5);
  EXPECT_GT(link.link_write("gotopos=1,1.0,2.0\n"), 0);
  bool alive = true;
  for (int i = 0; i < 100 && alive; ++i) {
    sleep_ms(10);
    alive = link.link_alive();
  }
  EXPECT_FALSE(alive);
  EXPECT_TRUE(sim.saw("gotopos=1,1.0,2.0"));  // handled before the drop
  EXPECT_EQ(sim.engine().drops(), 1);
  // Nothing is written to a link that has gone.
  Output o;
  EXPECT_FALSE(o.send(link).attempted);
}

}  // namespace
}  // namespace tarvex
