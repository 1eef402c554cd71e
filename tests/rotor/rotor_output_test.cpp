// The minimum move of the position output: the rule as a table, then a run of outputs
// over Debian's dummy rotctld counting what reached it.
#include "rotor/rotor_output.h"

#include <gtest/gtest.h>

#include "prefs/settings.h"
#include "rotor/rotor_test_support.h"
#include "support/real_rotctld.h"

namespace tarvex {
namespace {

PositionCommand cmd(float first, float second, std::int32_t east = 1) {
  PositionCommand c;
  c.east = east;
  c.first = first;
  c.second = second;
  return c;
}

TEST(MinimumMove, Rule) {
  struct Case {
    const char* what;
    std::optional<SentPosition> last;
    PositionCommand next;
    std::uint64_t connection;
    float min_move;
    bool xy;
    bool held;
  };
  const SentPosition at_10_20{cmd(10, 20), 1};
  const Case cases[] = {
      {"off: every command goes", at_10_20, cmd(10, 20), 1, 0, false, false},
      {"nothing sent yet", std::nullopt, cmd(10, 20), 1, 2, false, false},
      {"the same position", at_10_20, cmd(10, 20), 1, 2, false, true},
      {"both axes below", at_10_20, cmd(11.9f, 21.9f), 1, 2, false, true},
      {"azimuth reaches it", at_10_20, cmd(12, 20), 1, 2, false, false},
      {"elevation reaches it, downwards", at_10_20, cmd(10, 18), 1, 2, false, false},
      {"a new connection", at_10_20, cmd(10, 20), 2, 2, false, false},
      {"the pass flag changes", at_10_20, cmd(10, 20, 0), 1, 2, false, false},
      // Across north: 359 and 0.5 are 1.5 apart.
      {"azimuth across north", SentPosition{cmd(359, 20), 1}, cmd(0.5f, 20), 1, 2, false, true},
      {"azimuth across north, far enough", SentPosition{cmd(359, 20), 1}, cmd(1.5f, 20), 1, 2, false, false},
      {"a flipped azimuth below zero", SentPosition{cmd(-1, 20), 1}, cmd(359.5f, 20), 1, 2, false, true},
      // X angles of an X-Y mount do not wrap (they stay within 0..180 anyway).
      {"X-Y: X below", SentPosition{cmd(90, 90), 1}, cmd(91, 90), 1, 2, true, true},
      {"X-Y: Y reaches it", SentPosition{cmd(90, 90), 1}, cmd(90, 92.5f), 1, 2, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(within_minimum_move(c.last, c.next, c.connection, c.min_move, c.xy), c.held) << c.what;
}

// Outputs over a real daemon: which reached it. The dummy rotator restarts its move on
// every command, so what counts is what was sent, not where it stands.
TEST(MinimumMove, OverRotctld) {
  test::RealRotctld daemon;
  ASSERT_TRUE(daemon.up());
  Settings s;
  s.min_move = 1.5f;
  Satellite sat;
  sat.sel = 1;
  test::RotorRecorder sink;
  LineLink link;
  link.params.link_type = kLinkRotctld;
  link.params.rotctld_host = "127.0.0.1";
  link.params.rotctld_port = daemon.port();
  link.sink = &sink;
  ASSERT_EQ(link.link_open(), 0);
  RotorOutputState state;
  struct Step {
    float azim, elev;
    bool parking;
    bool reopen;  // close and open the link first
    const char* want;  // the text sent, or "" when held
  };
  const Step steps[] = {
      {100, 10, false, false, "P 100.00 10.00\n"},  // the first
      {100.5f, 10.5f, false, false, ""},
      {101.4f, 11.4f, false, false, ""},             // still within 1.5 of what was sent
      {101.5f, 10, false, false, "P 101.50 10.00\n"},
      {101.6f, 10.1f, false, false, ""},
      {101.6f, 10.1f, false, true, "P 101.60 10.10\n"},  // the first after reconnecting
      {0, 90, true, false, "P 0.00 90.00\n"},           // parking
      {0, 90, true, false, "P 0.00 90.00\n"},           // parking again, as the cycle asks
      {0.5f, 89.5f, false, false, ""},
  };
  int sent = 0;
  for (const Step& st : steps) {
    if (st.reopen) {
      link.link_close();
      ASSERT_EQ(link.link_open(), 0);
    }
    RotorOut out;
    out.valid = true;
    out.azim = st.azim;
    out.elev = st.elev;
    RotorOutputEnv env;
    env.output_on = true;
    env.link = &link;
    env.parking = st.parking;
    const RotorOutputResult r = rotor_output(TimeRec{}, sat, out, s, env, state, sink);
    EXPECT_TRUE(r.made);
    const std::string want = st.want;
    EXPECT_EQ(r.held, want.empty()) << st.azim << " " << st.elev;
    EXPECT_EQ(r.attempted, !want.empty()) << st.azim << " " << st.elev;
    if (!want.empty()) {
      EXPECT_EQ(state.text, want);
      EXPECT_GT(r.written, 0);
      ++sent;
    }
  }
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(sink.diags, "");
}

}  // namespace
}  // namespace tarvex
