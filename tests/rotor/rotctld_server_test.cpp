// The rotctld protocol served in front of the controller: each client line against the
// simulator as the controller, the answers in both protocols, and the directions of an
// X-Y mount there and back.
#include <cmath>

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "prefs/settings.h"
#include "rotor/rotctld_server.h"
#include "rotor/rotor_drive.h"
#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

using test::RotorRecorder;
using test::Sim;

// Waits up to two seconds for the simulator to log `line`.
bool sim_got(const Sim& sim, const std::string& line) {
  for (int i = 0; i < 200; ++i) {
    if (sim.saw(line)) return true;
    sleep_ms(10);
  }
  return false;
}

struct Served {
  Sim sim;
  Settings s;
  RotorRecorder sink;
  LineLink link;
  RotctldServer server{link, s, sink, "tarvex test"};

  Served() { test::use_tcp(link, sim.port()); }
  std::string ask(std::string_view line) {
    bool quit = false;
    return server.handle_line(line, quit);
  }
};

TEST(RotctldServer, CommandsBecomeTheControllersAndAnswerAsRotctld) {
  Served t;
  struct Case {
    std::string_view line;
    const char* answer;
    const char* controller_got;  // "" nothing to check
  };
  const Case cases[] = {
      {"P 123.4 45.6", "RPRT 0\n", "gotopos=1,123.4,45.6"},
      {"\\set_pos 200 10\r", "RPRT 0\n", "gotopos=0,200.0,10.0"},  // west of south: flag 0
      // Outside the range dump_state reports (0..360, 0..90): refused, never wrapped.
      {"P 400 10", "RPRT -1\n", ""},
      {"P 1e308 45", "RPRT -1\n", ""},
      {"P -1e308 10", "RPRT -1\n", ""},
      {"P 360.001 10", "RPRT -1\n", ""},
      {"P 360 90", "RPRT 0\n", ""},  // the ends of the range are in it
      {"set_pos 1.5 2.5", "RPRT 0\n", "gotopos=1,1.5,2.5"},
      {"P 10 95", "RPRT -1\n", ""},  // no over-the-top rotor
      {"P -10 45", "RPRT -1\n", ""},
      {"P 10 -0.5", "RPRT -1\n", ""},
      {"P 10", "RPRT -1\n", ""},
      {"P nan 10", "RPRT -1\n", ""},
      {"P 1e400 10", "RPRT -1\n", ""},
      {"P a b", "RPRT -1\n", ""},
      {"p", "123.400000\n45.600000\n", "get_ctrldata"},
      {"S", "RPRT 0\n", "b 0"},
      {"\\park", "RPRT 0\n", "gotopos=1,0.0,90.0"},
      {"_", "tarvex test\n", ""},
      {"+p", "get_pos:\nAzimuth: 123.400000\nElevation: 45.600000\nRPRT 0\n", ""},
      {"+\\set_pos 90 45", "set_pos: 90 45\nRPRT 0\n", "gotopos=1,90.0,45.0"},
      {";\\get_info", "get_info:;Info: tarvex test;RPRT 0;\n", ""},
      {"|P 10", "set_pos: 10|RPRT -1|\n", ""},
      {"M 2 10", "RPRT -4\n", ""},
      {"\\dump_caps", "RPRT -4\n", ""},
      {"xyzzy", "RPRT -1\n", ""},
      {"\x01\x02\xff garbage", "RPRT -1\n", ""},
      // NUL and other control bytes make a line garbage, whatever command it cuts to.
      {std::string_view("\0", 1), "RPRT -1\n", ""},
      {std::string_view("dump_state\0", 11), "RPRT -1\n", ""},
      {std::string_view("P 10\0 20", 9), "RPRT -1\n", ""},
      {"p\x1b", "RPRT -1\n", ""},
      {"+\x7f", "RPRT -1\n", ""},
      {"P\t12\t34", "RPRT 0\n", "gotopos=1,12.0,34.0"},  // tabs separate words
      {"", "", ""},
      {"# a comment", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.ask(c.line), c.answer) << c.line;
    if (*c.controller_got) EXPECT_TRUE(sim_got(t.sim, c.controller_got)) << c.line;
  }
  EXPECT_TRUE(t.sim.saw("a 0"));
  bool quit = false;
  EXPECT_EQ(t.server.handle_line("q", quit), "");
  EXPECT_TRUE(quit);
  EXPECT_EQ(t.server.handle_line("\\quit", quit), "");
  EXPECT_TRUE(quit);
}

TEST(RotctldServer, DumpStateTellsWhatTheRotorTakes) {
  Served t;
  const std::string plain = t.ask("\\dump_state");
  EXPECT_EQ(plain,
            "1\n1\nmin_az=0.000000\nmax_az=360.000000\nmin_el=0.000000\nmax_el=90.000000\nsouth_zero=0\n"
            "rot_type=AzEl\ndone\n");
  EXPECT_EQ(t.ask("dump_state"), plain);
  // A rotor that turns over the top takes what tarvex itself sends on a flipped pass.
  t.s.highpass_flip = true;
  EXPECT_NE(t.ask("\\dump_state").find("min_az=-90.000000\nmax_az=360.000000\nmin_el=0.000000\nmax_el=180.000000\n"),
            std::string::npos);
  EXPECT_EQ(t.ask("P -60 100"), "RPRT 0\n");
  EXPECT_TRUE(sim_got(t.sim, "gotopos=0,-60.0,100.0"));
  EXPECT_EQ(t.ask("+\\dump_state").substr(0, 15), "dump_state:\n1\n1");
}

TEST(RotctldServer, AControllerThatIsNotThereGivesIoErrorsUntilItIs) {
  Settings s;
  RotorRecorder sink;
  LineLink link;
  test::use_tcp(link, test::RawTcpPeer().port());  // listened on once, now nobody
  RotctldServer server(link, s, sink, "x");
  bool quit = false;
  EXPECT_EQ(server.handle_line("P 10 10", quit), "RPRT -6\n");
  EXPECT_EQ(server.handle_line("p", quit), "RPRT -6\n");
  EXPECT_EQ(server.handle_line("S", quit), "RPRT -6\n");
  EXPECT_EQ(server.handle_line("_", quit), "x\n");  // needs no controller
  EXPECT_NE(sink.diags.find("cannot open the controller link"), std::string::npos);

  // A controller that goes away is found out and the link opened again.
  Sim sim;
  LineLink live;
  test::use_tcp(live, sim.port());
  RotctldServer again(live, s, sink, "x");
  EXPECT_EQ(again.handle_line("P 10 10", quit), "RPRT 0\n");
  live.link_close();
  EXPECT_EQ(again.handle_line("P 20 10", quit), "RPRT 0\n");
  EXPECT_TRUE(sim_got(sim, "gotopos=1,20.0,10.0"));
}

TEST(RotorDrive, AnXyMountsAxisAnglesGiveBackTheDirection) {
  const AzEl dirs[] = {{0, 90}, {10, 20}, {123.4, 45.6}, {200, 5}, {300, 70}};
  for (const bool at_disc : {false, true})
    for (const bool west : {false, true})
      for (const bool south : {false, true}) {
        Settings s;
        s.rotortype_xy = true;
        s.x_at_disc = at_disc;
        s.x_dir_0_west = west;
        s.y_dir_0_south = south;
        for (const AzEl& d : dirs) {
          const PositionCommand cmd = direction_command(d, s);
          EXPECT_EQ(cmd.east, 1);
          const AzEl back = direction_from_xy(cmd.first, cmd.second, s);
          EXPECT_NEAR(back.elev, d.elev, 1e-3) << at_disc << west << south << " " << d.azim;
          if (d.elev < 89.9) EXPECT_NEAR(back.azim, d.azim, 1e-3) << at_disc << west << south << " " << d.azim;
        }
      }
  // The elevation-azimuth rotor gets the numbers as they are.
  Settings s;
  const PositionCommand c = direction_command({-10, 45}, s);
  EXPECT_FLOAT_EQ(c.first, -10);
  EXPECT_FLOAT_EQ(c.second, 45);
  EXPECT_EQ(c.east, 0);
}

}  // namespace
}  // namespace tarvex
