// tarvex driving a rotor through Debian's rotctld (the dummy rotator): the link and its
// range, the position command fitted to it, the answers read, and the controller's own
// exchanges refused on it.
#include <gtest/gtest.h>

#include "prefs/settings.h"
#include "rotor/protocol.h"
#include "rotor/remote_calc.h"
#include "rotor/reply_poll.h"
#include "rotor/rotctld_client.h"
#include "rotor/rotor_output.h"
#include "rotor/rotor_test_support.h"
#include "support/real_rotctld.h"

namespace tarvex {
namespace {

using test::RealRotctld;
using test::RotorRecorder;

RotctldRange range(double min_az, double max_az, double min_el, double max_el) {
  return RotctldRange{true, min_az, max_az, min_el, max_el};
}

void use_rotctld(LineLink& link, int port) {
  link.params.link_type = kLinkRotctld;
  link.params.rotctld_host = "127.0.0.1";
  link.params.rotctld_port = port;
}

TEST(RotctldClient, PointingFitsTheDaemonsRange) {
  struct Case {
    const char* what;
    double az, el;
    RotctldRange r;
    double want_az, want_el;
  };
  const Case cases[] = {
      {"unknown range: wrapped", -60, 30, RotctldRange{}, 300, 30},
      {"unknown range: in 0..360 as it is", 123.4, 45.6, RotctldRange{}, 123.4, 45.6},
      {"unknown range: a hair below 360 reads 0", -0.001, 10, RotctldRange{}, 0, 10},
      {"negative azimuth the daemon takes", -60, 30, range(-180, 450, 0, 90), -60, 30},
      {"negative azimuth it does not take", -60, 30, range(0, 360, 0, 90), 300, 30},
      {"over the top where it can", -60, 110, range(-180, 450, 0, 180), -60, 110},
      {"over the top where it cannot: same direction", -60, 110, range(-180, 450, 0, 90), 120, 70},
      {"over the top, then wrapped", 250, 100, range(0, 360, 0, 90), 70, 80},
  };
  for (const Case& c : cases) {
    const auto [az, el] = rotctld_pointing(c.az, c.el, c.r);
    EXPECT_NEAR(az, c.want_az, 1e-9) << c.what;
    EXPECT_NEAR(el, c.want_el, 1e-9) << c.what;
  }
  std::string text;
  format_rotctld_pos(text, -60.004, 45.556);
  EXPECT_EQ(text, "P -60.00 45.56\n");
}

TEST(RotctldClient, DumpStateGivesARangeOnlyWhenWhole) {
  const std::string real =
      "1\n1\nmin_az=-180.000000\nmax_az=450.000000\nmin_el=0.000000\nmax_el=90.000000\nsouth_zero=0\n"
      "rot_type=AzEl\n";
  const RotctldRange r = parse_rotctld_dump_state(real);
  EXPECT_TRUE(r.known);
  EXPECT_EQ(r.min_az, -180);
  EXPECT_EQ(r.max_az, 450);
  EXPECT_EQ(r.max_el, 90);
  const char* broken[] = {
      "min_az=0\nmax_az=360\nmin_el=0\n",                     // a key missing
      "min_az=nan\nmax_az=360\nmin_el=0\nmax_el=90\n",        // not a number
      "min_az=0\nmax_az=1e300\nmin_el=0\nmax_el=90\n",        // no rotator's angle
      "min_az=360\nmax_az=0\nmin_el=0\nmax_el=90\n",          // upside down
      "min_az=0 degrees\nmax_az=360\nmin_el=0\nmax_el=90\n",  // not a number alone
  };
  for (const char* text : broken) EXPECT_FALSE(parse_rotctld_dump_state(text).known) << text;
}

// The position output over a real daemon, with the range it reports.
struct DaemonOutput {
  Settings s;
  Satellite sat;
  RotorOutputState state;
  RotorRecorder sink;
  LineLink link;

  explicit DaemonOutput(int port) {
    use_rotctld(link, port);
    link.sink = &sink;
    sat.sel = 1;
  }
  RotorOutputResult send(float azim, float elev) {
    RotorOut out;
    out.valid = true;
    out.azim = azim;
    out.elev = elev;
    RotorOutputEnv env;
    env.output_on = true;
    env.link = &link;
    return rotor_output(TimeRec{}, sat, out, s, env, state, sink);
  }
};

TEST(RotctldClient, PositionGoesOutFittedToTheDaemonAndItsAnswerIsRead) {
  RealRotctld wide;                               // the dummy's own range, -180..450
  RealRotctld narrow("min_az=0,max_az=360");
  ASSERT_TRUE(wide.up() && narrow.up());

  DaemonOutput w(wide.port());
  ASSERT_EQ(w.link.link_open(), 0);
  EXPECT_TRUE(w.link.rotctld_range().known);
  EXPECT_EQ(w.link.rotctld_range().min_az, -180);
  RotorOutputResult r = w.send(-60, 30);
  EXPECT_EQ(w.state.text, "P -60.00 30.00\n");
  EXPECT_TRUE(r.attempted);
  EXPECT_GT(r.written, 0);
  // The far half of a flipped pass: the dummy stops at 90 degrees of elevation.
  r = w.send(-60, 100);
  EXPECT_EQ(w.state.text, "P 120.00 80.00\n");
  EXPECT_GT(r.written, 0);
  // A position outside the daemon's range is not sent (it would refuse it); it counts
  // as failed and is said once while it lasts.
  r = w.send(10, -5);
  EXPECT_EQ(w.state.text, "# not sent: P 10.00 -5.00 is outside the rotator's range\n");
  EXPECT_TRUE(r.attempted);
  EXPECT_EQ(r.written, 0);
  r = w.send(11, -5);
  EXPECT_EQ(r.written, 0);
  const std::string said = "P 10.00 -5.00 is outside the rotator's range (azimuth -180..450, elevation 0..90); not sent";
  EXPECT_NE(w.sink.diags.find(said), std::string::npos) << w.sink.diags;
  EXPECT_EQ(w.sink.diags.find("P 11.00 -5.00"), std::string::npos) << w.sink.diags;
  r = w.send(10, 5);
  EXPECT_EQ(w.state.text, "P 10.00 5.00\n");
  EXPECT_GT(r.written, 0);
  // The daemon's other commands over the same link, answers read in step.
  EXPECT_EQ(rotctld_command(w.link, "S\n"), 0);
  EXPECT_EQ(rotctld_command(w.link, "K\n"), 0);
  const auto pos = rotctld_get_pos(w.link);
  ASSERT_TRUE(pos.has_value());
  EXPECT_GE(pos->second, 0.0);

  DaemonOutput n(narrow.port());
  ASSERT_EQ(n.link.link_open(), 0);
  EXPECT_EQ(n.link.rotctld_range().min_az, 0);
  r = n.send(-60, 30);
  EXPECT_EQ(n.state.text, "P 300.00 30.00\n");
  EXPECT_GT(r.written, 0);

  // A rotator that reaches 10 degrees of elevation: the parking position at the zenith
  // is not sent.
  RealRotctld low("max_el=10");
  ASSERT_TRUE(low.up());
  DaemonOutput l(low.port());
  ASSERT_EQ(l.link.link_open(), 0);
  EXPECT_EQ(l.link.rotctld_range().max_el, 10);
  r = l.send(180, 90);
  EXPECT_EQ(r.written, 0);
  EXPECT_NE(l.sink.diags.find("is outside the rotator's range"), std::string::npos) << l.sink.diags;
  EXPECT_FALSE(rotctld_takes(l.link.rotctld_range(), 180, 90));
  EXPECT_TRUE(rotctld_takes(l.link.rotctld_range(), 180, 10));
  EXPECT_TRUE(rotctld_takes(RotctldRange{}, 1e6, -1e6));  // unknown: the daemon decides

  // Closed and reopened: the range is asked again; a daemon that is gone fails to open.
  n.link.link_close();
  EXPECT_FALSE(n.link.rotctld_range().known);
  ASSERT_EQ(n.link.link_open(), 0);
  EXPECT_TRUE(n.link.rotctld_range().known);
  LineLink nobody;
  use_rotctld(nobody, test::free_loopback_port());
  EXPECT_NE(nobody.link_open(), 0);
  EXPECT_FALSE(nobody.link_is_open());
}

TEST(RotctldClient, ControllerExchangesAreRefusedWithAMessage) {
  RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  RotorRecorder sink;
  LineLink link;
  use_rotctld(link, daemon.port());
  link.sink = &sink;
  ASSERT_EQ(link.link_open(), 0);

  EXPECT_FALSE(request_id(link, sink, nullptr, 0));
  EXPECT_FALSE(calibrate(link, sink));
  EXPECT_FALSE(start_prefs_request(link, sink));
  Satellite sat;
  sat.kepler.epoch_year = 2018;
  const TimeRec t{};
  EXPECT_EQ(upload_for_remote(link, sink, &t, &sat), -1);
  ASSERT_EQ(sink.boxes.size(), 4u);
  const char* whats[] = {"The controller identification", "Calibration", "The hardware preferences exchange",
                         "The element upload for the remote calculation"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.boxes[i].first, "Error");
    EXPECT_EQ(sink.boxes[i].second, std::string(whats[i]) +
                                         " is not available: the rotor is driven through rotctld, which only "
                                         "positions, stops and parks it.");
  }
  // Nothing of the controller's protocol reaches the daemon by any other way either;
  // a stop from the debug window is the daemon's own.
  EXPECT_EQ(send_cmd(link, "run_calc=1\n"), -1);
  EXPECT_NE(sink.diags.find("Not sent over the rotctld link: 'run_calc=1'"), std::string::npos);
  EXPECT_EQ(query_version(link, sink), "");
  EXPECT_GT(send_speed(link, sink, 'a', 0), 0);
  EXPECT_EQ(sink.last_sent_shown(), "S");
  EXPECT_LE(send_speed(link, sink, 'a', 50), 0);
  // The link is still in step with the daemon.
  EXPECT_EQ(rotctld_command(link, "S\n"), 0);

  // The connection switch opens it from the settings, with no release text to read.
  Settings s;
  s.rotctld = true;
  s.rotctld_port = std::to_string(daemon.port());
  LineLink session;
  session.params = link_params_from_settings(s);
  s.rotctld_port = "1";  // typed into the preferences since: what counts is the setting now
  std::string version = "old";
  EXPECT_EQ(link_session(true, session, s, version, sink), 0);
  s.rotctld_port = std::to_string(daemon.port());
  EXPECT_EQ(link_session(true, session, s, version, sink), 1);
  EXPECT_EQ(version, "");
  EXPECT_TRUE(session.link_is_open());
}

TEST(RotctldClient, SettingsChooseTheLinkAndLabelIt) {
  Settings s;
  s.rotctld = true;
  LinkParams p = link_params_from_settings(s);
  EXPECT_EQ(p.link_type, kLinkRotctld);
  EXPECT_EQ(p.rotctld_host, "127.0.0.1");
  EXPECT_EQ(p.rotctld_port, 4533);
  EXPECT_EQ(connection_label(s).text, "rotctld 127.0.0.1 / 4533");
  EXPECT_EQ(connection_label(s).tooltip, "127.0.0.1");
  s.rotctld_port = "70000";
  EXPECT_EQ(link_params_from_settings(s).rotctld_port, 0);
  s.ethernet = true;  // the controller's own network interface comes first
  EXPECT_EQ(link_params_from_settings(s).link_type, kLinkTcp);
}

}  // namespace
}  // namespace tarvex
