// Remote calculation against the simulator: the element lines, the read-back and its
// verification, the retries, and exchanges with a controller that misbehaves.
#include "rotor/remote_calc.h"

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "prefs/settings.h"
#include "rotor/protocol.h"
#include "rotor/rotor_test_support.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

using test::elapsed_ms;
using test::RotorRecorder;
using test::Sim;

Satellite noaa19() {
  return testing::sat_from_lines("NOAA 19 WITH A LONG NAME",
                                 "1 33591U 09005A   18020.91958580  .00000107  00000-0  83477-4 0  9992",
                                 "2 33591  99.1238 356.1693 0014450  24.0615 336.1228 14.12247534461122");
}

int count(Sim& sim, const std::string& line) {
  int n = 0;
  for (const auto& l : sim.engine().received()) n += l == line;
  return n;
}

class RemoteCalcTest : public ::testing::TestWithParam<int> {
 protected:
  void open(rotor_sim::Faults f = {}) {
    link_.link_close();
    // Counts received lines exactly equal to `line`; each upload attempt asks once for
    // download_keplers, so the count gives the number of attempts.
    com3_.reset();  // before the next one is made, or it would put back the old value
    sim_.reset();
    sim_ = std::make_unique<Sim>(f);
    com3_ = std::make_unique<test::ScopedEnv>("TARVEX_COM3", sim_->pty());
    if (GetParam() == kLinkTcp) test::use_tcp(link_, sim_->port());
    else test::use_serial(link_, 2);
    ASSERT_EQ(link_.link_open(), 0);
    link_.set_read_wait_ms(300);
  }
  void TearDown() override {
    link_.link_close();
    sim_.reset();
  }
  // Declared first, so it is built before and destroyed after the simulator, the environment
  // variable and the link.
  test::NoComPorts no_ports_;
  std::unique_ptr<Sim> sim_;
  std::unique_ptr<test::ScopedEnv> com3_;
  LineLink link_;
  RotorRecorder sink_;
};

TEST_P(RemoteCalcTest, UploadReadBackAndVerify) {
  open();
  const Satellite sat = noaa19();
  TimeRec t;
  // TimeRec counts years from 1900 and months from 0, so this is 2018-01-22 02:30:05, the
  // upload_time the simulator must see.
  t.year = 118, t.mon = 0, t.mday = 22, t.hour = 2, t.min = 30, t.sec = 5;
  EXPECT_EQ(upload_for_remote(link_, sink_, &t, &sat), 0);
  Sim& sim = *sim_;
  EXPECT_TRUE(sim.saw("upload_time=2018-01-22_02:30:05"));
  EXPECT_TRUE(sim.saw("satname=NOAA 19 WITH A LONG "));  // the controller keeps 20 characters
  EXPECT_TRUE(sim.saw("epoch_year=118"));
  // The epoch 18020.91958580 splits into year 118 and day 20.91958580, written with six decimals.
  EXPECT_TRUE(sim.saw("epoch_day=20.919586"));  // as read, not the float's rounding
  EXPECT_TRUE(sim.saw("decay_rate=0.000001"));
  EXPECT_TRUE(sim.saw("bstar=0.000083"));
  EXPECT_TRUE(sim.saw("inclination=99.123802"));
  EXPECT_TRUE(sim.saw("motion=14.122475"));
  EXPECT_EQ(count(sim, "download_keplers"), 1);
  // Eleven elements go up, and the read-back below must return the same count.
  EXPECT_NE(sink_.console_text.find("nr. keps downloaded=11\n"), std::string::npos);

  KeplerSet back;
  std::string name;
  EXPECT_EQ(read_back_kepler(link_, sink_, back, &name), 11);
  EXPECT_EQ(name, "NOAA 19 WITH A LONG ");
  EXPECT_NEAR(back.incl, sat.kepler.incl, 1e-6);

  // Observer angles are given in radians; the controller line carries degrees with one decimal.
  // The poll allows up to 3 s (300 × 10 ms) for the line to reach the simulator after the call
  // returns.
  EXPECT_GT(upload_refpos(link_, [] {
              Settings s;
              s.observer.lat = static_cast<float>(deg_to_rad(52.0));
              s.observer.lon = static_cast<float>(deg_to_rad(5.0));
              return s;
            }()),
            0);
  for (int i = 0; i < 300 && !sim.saw("upload_refpos=52.0,5.0"); ++i) sleep_ms(10);
  EXPECT_TRUE(sim.saw("upload_refpos=52.0,5.0"));
}

TEST_P(RemoteCalcTest, WrongReadBackIsRetriedThenReported) {
  rotor_sim::Faults f;
  // The first read-back differs, so a second upload is made: two download_keplers in all, and the
  // retry is noted in the diagnostics.
  f.wrong_kepler = 1;  // wrong once: the second upload passes
  open(f);
  const Satellite sat = noaa19();
  EXPECT_EQ(upload_for_remote(link_, sink_, nullptr, &sat), 0);
  EXPECT_EQ(count(*sim_, "download_keplers"), 2);
  EXPECT_NE(sink_.diags.find("element item 5 wrong; uploading again (2 of 3)"), std::string::npos);

  // With every read-back wrong, all attempts are used. The return is the number of the element
  // that stays wrong, 5, matching the item named in the diagnostic above. The element lines then
  // appear on the console.
  f.wrong_kepler = -1;  // always wrong
  sim_->engine().set_faults(f);
  sim_->engine().clear_received();
  sink_.console_text.clear();
  EXPECT_EQ(upload_for_remote(link_, sink_, nullptr, &sat), 5);
  EXPECT_EQ(count(*sim_, "download_keplers"), kUploadAttempts);
  EXPECT_NE(sink_.console_text.find("inclination="), std::string::npos) << sink_.console_text;
}

TEST_P(RemoteCalcTest, NoLinkNoElements) {
  open();
  Satellite none;
  // A satellite with no elements and a null satellite both return 1.
  EXPECT_EQ(upload_for_remote(link_, sink_, nullptr, &none), 1);
  EXPECT_EQ(upload_for_remote(link_, sink_, nullptr, nullptr), 1);
  // Polls up to 1 s until two lines have arrived, one for each call above.
  for (int i = 0; i < 100 && sim_->engine().received().size() < 2; ++i) sleep_ms(10);
  EXPECT_EQ(sim_->engine().received().size(), 2u);  // the time went out, nothing else
  // Once the link is closed, even a full satellite returns -1.
  link_.link_close();
  const Satellite sat = noaa19();
  EXPECT_EQ(upload_for_remote(link_, sink_, nullptr, &sat), -1);
}

// Every fault ends the exchange within its waits: three attempts of a pause and a read
// sequence each, none longer than a few read waits.
TEST_P(RemoteCalcTest, MisbehavingControllers) {
  struct Case {
    const char* what;
    rotor_sim::Faults f;
    // Use -2 where the fault may end the exchange with more than one failure code.
    int expected;  // -2: any failure code
  };
  rotor_sim::Faults garbage, fragments, silent, slow, dropped;
  garbage.garbage = true;
  fragments.fragment_bytes = 7;
  fragments.fragment_pause_ms = 5;
  silent.silent = true;
  slow.reply_delay_ms = 150;
  dropped.drop_mid_reply = true;
  const Case cases[] = {
      {"garbage", garbage, 0}, {"fragments", fragments, 0}, {"slow", slow, 0},
      {"silent", silent, 1},  // nothing read back: the epoch year is the first to differ
      {"dropped", dropped, -2},
  };
  const Satellite sat = noaa19();
  for (const Case& c : cases) {
    open(c.f);
    // Starts at 99, a value that is not a result code, so a call that never assigns `code` fails
    // the check.
    int code = 99;
    const auto ms = elapsed_ms([&] { code = upload_for_remote(link_, sink_, nullptr, &sat); });
    if (c.expected == -2) EXPECT_NE(code, 0) << c.what;
    else EXPECT_EQ(code, c.expected) << c.what;
    // The bound is every attempt spending its reply pause plus the longest read sequence at the
    // 300 ms read wait set in open, with one second of slack.
    EXPECT_LT(ms, kUploadAttempts * (kReplyPauseMs + kSequenceMaxWaits * 300) + 1000) << c.what;
    link_.link_close();
  }
}

// Each test runs once per link type; the name generator adds the suffix Tcp or Serial to each test
// name.
INSTANTIATE_TEST_SUITE_P(Links, RemoteCalcTest, ::testing::Values(kLinkTcp, kLinkSerial),
                         [](const auto& info) { return info.param == kLinkTcp ? "Tcp" : "Serial"; });

}  // namespace
}  // namespace tarvex
