// A misbehaving controller: garbage, fragments, a megabyte without a line end, slow
// replies and a connection dropped half way through a reply, over TCP and a
// pseudo-terminal. Nothing may crash or wait longer than the exchange's own waits, and
// whatever the controller got right must still come through.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "prefs/settings.h"
#include "rotor/protocol.h"
#include "rotor/reply_poll.h"
#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

using test::elapsed_ms;
using test::RotorRecorder;
using test::ScopedEnv;
using test::Sim;

class FaultTest : public ::testing::TestWithParam<int> {
 protected:
  void open(const rotor_sim::Faults& f) {
    sim_ = std::make_unique<Sim>(f);
    com3_ = std::make_unique<ScopedEnv>("TARVEX_COM3", sim_->pty());
    if (GetParam() == kLinkTcp) test::use_tcp(link_, sim_->port());
    else test::use_serial(link_, 2);
    ASSERT_EQ(link_.link_open(), 0);
  }
  void TearDown() override {
    link_.link_close();
    sim_.reset();  // stops the engine even when it is stuck in a long write
  }
  std::unique_ptr<Sim> sim_;
  test::NoComPorts no_ports_;
  std::unique_ptr<ScopedEnv> com3_;
  LineLink link_;
  RotorRecorder sink_;
};

TEST_P(FaultTest, GarbageLinesAreSkipped) {
  rotor_sim::Faults f;
  f.garbage = true;
  open(f);
  link_.set_read_wait_ms(300);
  EXPECT_EQ(query_version(link_, sink_), "1.7.3");
  ASSERT_TRUE(monitor_once(link_, sink_));
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::Speed), "12 , -3");
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::Time), "12:00:00");
  ASSERT_TRUE(start_config_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollConfig, 0};
  EXPECT_EQ(drive_poll(link_, shared, poll, [&](std::string_view l) { return config_reply_line(l, sink_); }, sink_), 1);
  EXPECT_NE(sink_.specs.find("Release 1.7.3"), std::string::npos);
  // A reference position after a line of another kind is not trusted.
  Settings s;
  s.observer.lat = 0.5f;
  EXPECT_EQ(download_refpos(link_, sink_, s), 1);
  EXPECT_EQ(s.observer.lat, 0.5f);
}

TEST_P(FaultTest, FragmentedRepliesAreJoined) {
  rotor_sim::Faults f;
  f.fragment_bytes = 3;
  f.fragment_pause_ms = 20;
  open(f);  // the full one-second wait: fragments arrive well inside it
  std::string version;
  const auto ms = elapsed_ms([&] { version = query_version(link_, sink_); });
  EXPECT_EQ(version, "1.7.3");
  EXPECT_LT(ms, 4000);
  ASSERT_TRUE(monitor_once(link_, sink_));
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::SubSat), "52.1 , 5.2");
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::Date), "2024-05-01");
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::EastPass), "1");
}

TEST_P(FaultTest, MegabyteWithoutLineEnd) {
  rotor_sim::Faults f;
  f.flood_bytes = 1 << 20;
  open(f);
  std::string version = "unset";
  const auto ms = elapsed_ms([&] { version = query_version(link_, sink_); });
  EXPECT_EQ(version, "");
  EXPECT_LT(ms, 3500);  // one pause and one read wait, plus reading time
  EXPECT_TRUE(link_.link_is_open());
  std::optional<CtrlData> data;
  EXPECT_LT(elapsed_ms([&] { data = monitor_once(link_, sink_); }), 3500);
  if (data) {
    EXPECT_TRUE(data->shown.empty());
  }
}

TEST_P(FaultTest, SlowReplies) {
  rotor_sim::Faults f;
  f.reply_delay_ms = 400;  // inside the pause plus the read wait
  open(f);
  EXPECT_EQ(query_version(link_, sink_), "1.7.3");
  f.reply_delay_ms = 1500;  // later than the exchange waits
  sim_->engine().set_faults(f);
  std::string version = "unset";
  const auto ms = elapsed_ms([&] { version = query_version(link_, sink_); });
  EXPECT_EQ(version, "");
  EXPECT_GE(ms, 1000);
  EXPECT_LT(ms, 2500);
}

TEST_P(FaultTest, ConnectionDroppedMidReply) {
  rotor_sim::Faults f;
  f.drop_mid_reply = true;
  open(f);
  std::optional<CtrlData> data;
  const auto ms = elapsed_ms([&] { data = monitor_once(link_, sink_); });
  EXPECT_LT(ms, 2500);
  // What arrived before the drop is used; the rest is simply missing.
  if (data) {
    EXPECT_LT(data->shown.size(), 10u);
  }
  std::string version = "unset";
  EXPECT_LT(elapsed_ms([&] { version = query_version(link_, sink_); }), 2500);
  EXPECT_EQ(version, "");
  link_.link_close();
  EXPECT_FALSE(link_.link_is_open());
}

// A controller that sends numbers no controller should: a sub-point of [nan,inf], an
// infinite height, a pulse count beyond an int. Each exchange that carries one fails;
// what it carried is not taken.
TEST_P(FaultTest, NumbersToBeRefused) {
  rotor_sim::Faults f;
  f.bad_numbers = true;
  open(f);
  link_.set_read_wait_ms(300);
  EXPECT_FALSE(monitor_once(link_, sink_));
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::SubSat), "<unset>");
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::CurPos), "123.4 , 45.6");  // what was sound is still shown
  EXPECT_NE(sink_.diags.find("Refused from the controller: subsat=[nan,inf]: latitude is not a number\n"),
            std::string::npos)
      << sink_.diags;
  EXPECT_FALSE(get_remote_pos(link_, sink_));

  ASSERT_TRUE(start_status_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollStatus, 0};
  bool seen = false;
  drive_poll(link_, shared, poll, [&](std::string_view l) {
    seen = seen || l.substr(0, 5) == "STAT:";
    return status_reply_line(l, sink_);
  }, sink_, [&] { return seen; });
  EXPECT_TRUE(seen);
  EXPECT_EQ(sink_.calibration_shown(tarvex::RotorAxis::X), "<unset>");
  EXPECT_EQ(sink_.pulses_shown(tarvex::RotorAxis::X), "<unset>");
}

TEST(EndlessController, SequenceEndsWhileTextKeepsComing) {
  // A peer that never stops sending, with and without line ends.
  for (const char* chunk : {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "STAT: ax=1 ey=1\n"}) {
    test::RawTcpPeer peer;
    LineLink link;
    test::use_tcp(link, peer.port());
    link.set_read_wait_ms(300);
    ASSERT_EQ(link.link_open(), 0);
    peer.accept();
    std::atomic<bool> stop{false};
    std::thread talker([&] {
      while (!stop) {
        peer.send(chunk);
        sleep_ms(1);
      }
    });
    int lines = 0;
    const auto ms = elapsed_ms([&] {
      read_sequence(link, kReplyBufSize, [&](std::string_view) { ++lines; return true; });
    });
    stop = true;
    talker.join();
    EXPECT_LT(ms, kSequenceMaxWaits * 300 + 500) << chunk;
    if (chunk[0] == 'S') {
      EXPECT_GT(lines, 0);
    }
    link.link_close();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, FaultTest, ::testing::Values(kLinkTcp, kLinkSerial),
                         [](const auto& link) { return link.param == kLinkTcp ? "Tcp" : "Serial"; });

}  // namespace
}  // namespace tarvex
