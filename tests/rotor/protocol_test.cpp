// Every exchange of the protocol against the controller simulator, over loopback TCP
// and over a pseudo-terminal (as COM3), with the same expectations on both.
#include "rotor/protocol.h"

#include <gtest/gtest.h>

#include <limits>

#include "orbit/angles.h"
#include "prefs/settings.h"
#include "rotor/reply_poll.h"
#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

using test::RotorRecorder;
using test::ScopedEnv;
using test::Sim;

// The controller answers at once on loopback; a short read wait keeps the suite quick
// without changing what any exchange returns.
constexpr int kTestWaitMs = 300;

// Runs once per link type. kLinkTcp connects to the simulator's port. Serial opens index 2, which
// the COM3 variable points at the simulator's pseudo-terminal. Both instances therefore talk to
// the same simulator.
class ProtocolTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The variable is set before link_open, so the serial open finds the pseudo-terminal.
    com3_ = std::make_unique<ScopedEnv>("TARVEX_COM3", sim_.pty());
    if (GetParam() == kLinkTcp) test::use_tcp(link_, sim_.port());
    else test::use_serial(link_, 2);
    link_.set_read_wait_ms(kTestWaitMs);
    ASSERT_EQ(link_.link_open(), 0) << link_.serial_error();
  }
  void TearDown() override { link_.link_close(); }

  // Declared first, so the simulator is built before the link and outlives it, because members are
  // destroyed in reverse order.
  Sim sim_;
  test::NoComPorts no_ports_;
  std::unique_ptr<ScopedEnv> com3_;
  LineLink link_;
  RotorRecorder sink_;
};

TEST_P(ProtocolTest, VersionAndSession) {
  EXPECT_EQ(query_version(link_, sink_), "1.7.3");
  EXPECT_GT(sink_.pumps, 0);  // events ran during the pause
  link_.link_close();

  Settings settings;
  settings.eth_ip = "127.0.0.1";
  settings.eth_port = std::to_string(sim_.port());
  std::string version;
  // With true, link_session opens the link from the settings and fills `version`. With false, it
  // closes the link and empties `version`. Both calls return 1 here.
  EXPECT_EQ(link_session(true, link_, settings, version, sink_), 1);
  EXPECT_TRUE(link_.link_is_open());
  EXPECT_EQ(version, "1.7.3");
  EXPECT_EQ(link_session(false, link_, settings, version, sink_), 1);
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(version, "");
}

TEST_P(ProtocolTest, MonitorShowsEveryItem) {
  // Sends get_ctrldata and shows each item through the sink. The returned data carries the height
  // and whether a sub-satellite point came.
  const auto data = monitor_once(link_, sink_);
  ASSERT_TRUE(data);
  EXPECT_TRUE(sim_.saw("get_ctrldata"));
  using V = ControllerValue;
  const std::pair<V, const char*> expected[] = {
      {V::SubSat, "52.1 , 5.2"},   {V::CurPos, "123.4 , 45.6"},  {V::ReqPos, "123.5 , 45.7"},
      {V::Speed, "12 , -3"},       {V::XY, "30.0 , 60.0"},       {V::AziEle, "123.4 , 45.6"},
      {V::ToRot, "123.4 , 45.6"},  {V::EastPass, "1"},           {V::Date, "2024-05-01"},
      {V::Time, "12:00:00"}};
  for (const auto& [which, text] : expected)
    EXPECT_EQ(sink_.value_shown(which), text) << controller_value_label(which);
  EXPECT_EQ(sink_.response_shown(), "");
  ASSERT_TRUE(data->height);
  EXPECT_FLOAT_EQ(*data->height, 812.5f);
  EXPECT_TRUE(data->has_subsat);

  // Returns the same sub-satellite point that the SubSat item shows: 52.1 and 5.2.
  const auto pos = get_remote_pos(link_, sink_);
  ASSERT_TRUE(pos);
  EXPECT_FLOAT_EQ(pos->first, 52.1f);
  EXPECT_FLOAT_EQ(pos->second, 5.2f);

  // One tick runs a monitor exchange, and the timer is no longer busy afterwards.
  MonitorTimer timer;
  EXPECT_TRUE(timer.tick(link_, sink_));
  EXPECT_FALSE(timer.busy());
}

TEST_P(ProtocolTest, CalibrateThenStatusPoll) {
  ASSERT_TRUE(calibrate(link_, sink_));
  EXPECT_EQ(sink_.last_sent_shown(), "cal");
  ASSERT_TRUE(start_status_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollStatus, 0};
  // Status replies are polled every millisecond, configuration replies every 10 ms.
  EXPECT_EQ(poll_interval_ms(kPollStatus), 1);
  bool seen = false;
  // The last argument ends the drive once a line starting with "STAT:" has gone to the handler.
  // One tick is enough here.
  const int ticks = drive_poll(
      link_, shared, poll,
      [&](std::string_view line) {
        seen = seen || line.substr(0, 5) == "STAT:";
        return status_reply_line(line, sink_);
      },
      sink_, [&] { return seen; });
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(sink_.calibration_shown(tarvex::RotorAxis::X), "ready");
  EXPECT_EQ(sink_.calibration_shown(tarvex::RotorAxis::Y), "ready");
  EXPECT_EQ(sink_.pulses_shown(tarvex::RotorAxis::X), "1200");
  EXPECT_EQ(sink_.pulses_shown(tarvex::RotorAxis::Y), "800");
  // An owner of 0 means the finished poll has released the link.
  EXPECT_EQ(shared.owner, 0);
  EXPECT_TRUE(sim_.saw("cal"));
  EXPECT_TRUE(sim_.saw("gs"));
}

TEST_P(ProtocolTest, ConfigPollEndsAtEndAndReleaseClears) {
  link_.link_write("stale\n");  // something unread for the drain to take
  ASSERT_TRUE(start_config_request(link_, sink_));
  // Starting the request opens the specs view exactly once.
  EXPECT_EQ(sink_.specs_opened, 1);
  PollShared shared;
  ReplyPoll poll{kPollConfig, 0};
  EXPECT_EQ(poll_interval_ms(kPollConfig), 10);
  const int ticks = drive_poll(link_, shared, poll,
                               [&](std::string_view l) { return config_reply_line(l, sink_); }, sink_);
  EXPECT_EQ(ticks, 1);
  // The first line was cleared away by the second, which holds "Release".
  EXPECT_EQ(sink_.specs, " Release 1.7.3\n ax range -20..380\n ey range -20..200\n max speed 100\n");
  EXPECT_EQ(shared.owner, 0);
  // The tick count is reset together with the owner, so the next poll starts from zero.
  EXPECT_EQ(shared.ticks, 0);
}

TEST_P(ProtocolTest, PrefsPoll) {
  ASSERT_TRUE(start_prefs_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollPrefs, 0};
  std::vector<CtrlPrefRow> rows;
  // Collects every line that parses as a setting, and ends the poll at the reply's end line.
  drive_poll(link_, shared, poll, [&](std::string_view l) {
    if (auto row = parse_pref_line(l)) rows.push_back(*row);
    return is_reply_end(l);
  }, sink_);
  // The simulator's default settings are five rows. A value keeps its comma, as in "-20,380".
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "speed");
  EXPECT_EQ(rows[0].value, "10");
  EXPECT_EQ(rows[2].name, "ax_range");
  EXPECT_EQ(rows[2].value, "-20,380");
}

// A controller that sends many settings slowly: every read sequence of the poll stops
// at its limit while the reply is still coming, often in the middle of a line. The
// lines read before each stop, and the line cut by it, must all come through.
TEST_P(ProtocolTest, SlowLongPrefsReplyLosesNoLine) {
  std::vector<std::pair<std::string, std::string>> prefs;
  // 300 settings, each valued i*7; for example, setting_299 is 2093. The rows are compared in
  // order, so a lost or doubled line shows up at its index.
  for (int i = 0; i < 300; ++i) prefs.emplace_back("setting_" + std::to_string(i), std::to_string(i * 7));
  sim_.engine().set_prefs(prefs);
  rotor_sim::Faults f;
  f.fragment_bytes = 29;  // never a whole number of lines
  f.fragment_pause_ms = 5;  // some 250 pieces: over a second
  sim_.engine().set_faults(f);
  link_.set_read_wait_ms(100);  // sequences stop at their limit long before the reply ends
  ASSERT_TRUE(start_prefs_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollPrefs, 0};
  std::vector<CtrlPrefRow> rows;
  bool ended = false;
  const int ticks = drive_poll(link_, shared, poll, [&](std::string_view l) {
    if (auto row = parse_pref_line(l)) rows.push_back(*row);
    return ended = is_reply_end(l);
  }, sink_);
  EXPECT_TRUE(ended);
  EXPECT_GT(ticks, 1);  // the reply did span several sequences
  ASSERT_EQ(rows.size(), prefs.size());
  for (std::size_t i = 0; i < prefs.size(); ++i) {
    EXPECT_EQ(rows[i].name, prefs[i].first) << i;
    EXPECT_EQ(rows[i].value, prefs[i].second) << i;
  }
}

TEST_P(ProtocolTest, DebugCommandsAndWifi) {
  // 150 goes out as 100, while the negative -20 below passes unchanged.
  EXPECT_GT(send_speed(link_, sink_, 'a', 150), 0);
  EXPECT_EQ(sink_.last_sent_shown(), "a 100");  // held at the limit
  EXPECT_GT(send_speed(link_, sink_, 'b', -20), 0);
  EXPECT_EQ(sink_.last_sent_shown(), "b -20");
  EXPECT_GT(send_command(link_, sink_, "gotopos=0,10.0,20.0"), 0);
  EXPECT_EQ(sink_.last_sent_shown(), "gotopos=0,10.0,20.0");
  // Tracking on and off go out as "run_calc=1" and "run_calc=0", as the loop below checks.
  EXPECT_GT(set_tracking(link_, sink_, true), 0);
  EXPECT_GT(set_tracking(link_, sink_, false), 0);

  const auto wifi = wifi_info(link_, sink_);
  ASSERT_TRUE(wifi);
  // The reply lines are joined with line ends and shown in one box titled "WiFi".
  EXPECT_EQ(*wifi, "IP: 192.168.4.1\nPWR: -61 dBm\nPWR: channel 6");
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0].first, "WiFi");

  for (const char* cmd : {"a 100", "b -20", "gotopos=0,10.0,20.0", "run_calc=1", "run_calc=0",
                          "download_wifiinfo"})
    EXPECT_TRUE(sim_.saw(cmd)) << cmd;
  // The command went through: the controller now reports the new request.
  monitor_once(link_, sink_);
  // The east pass value is the 0 that leads the gotopos command.
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::ReqPos), "10.0 , 20.0");
  EXPECT_EQ(sink_.value_shown(tarvex::ControllerValue::EastPass), "0");
}

TEST_P(ProtocolTest, ReferencePositionBothWays) {
  Settings settings;
  // The settings hold the observer in radians. The upload sends degrees with one decimal:
  // "upload_refpos=48.2,-16.4".
  settings.observer.lat = static_cast<float>(deg_to_rad(48.2));
  settings.observer.lon = static_cast<float>(deg_to_rad(-16.4));
  EXPECT_GT(upload_refpos(link_, settings), 0);

  Settings other;
  std::pair<float, float> deg;
  // Returns 0 on success. It fills the degree pair and stores the position back in radians,
  // matching to within 1e-6.
  EXPECT_EQ(download_refpos(link_, sink_, other, &deg), 0);
  EXPECT_FLOAT_EQ(deg.first, 48.2f);
  EXPECT_FLOAT_EQ(deg.second, -16.4f);
  EXPECT_NEAR(other.observer.lat, settings.observer.lat, 1e-6);
  EXPECT_NEAR(other.observer.lon, settings.observer.lon, 1e-6);
  EXPECT_TRUE(sim_.saw("upload_refpos=48.2,-16.4"));
}

// The controller keeps whatever it was given; what it gives back becomes the observer
// position only as a finite latitude and longitude within their ranges.
TEST_P(ProtocolTest, ReferencePositionThatIsNoPositionIsRefused) {
  // One position that is not finite, one latitude beyond 90, and one longitude beyond -180.
  const std::pair<float, float> sent[] = {
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()},
      {95.0f, 5.0f},
      {52.0f, -200.0f},
  };
  for (const auto& [lat, lon] : sent) {
    Settings wild;
    wild.observer.lat = static_cast<float>(deg_to_rad(lat));
    wild.observer.lon = static_cast<float>(deg_to_rad(lon));
    EXPECT_GT(upload_refpos(link_, wild), 0);
    Settings mine;
    mine.observer.lat = 0.5f;
    mine.observer.lon = 0.25f;
    RotorRecorder rec;
    // A refused position returns 1, leaves the observer as it was and writes a diagnostic.
    EXPECT_EQ(download_refpos(link_, rec, mine), 1) << lat << "," << lon;
    EXPECT_EQ(mine.observer.lat, 0.5f);
    EXPECT_EQ(mine.observer.lon, 0.25f);
    EXPECT_NE(rec.diags.find("Refused from the controller: refpos=["), std::string::npos) << rec.diags;
  }
  // NaN and infinity are sent as the text "nan,inf".
  EXPECT_TRUE(sim_.saw("upload_refpos=nan,inf"));
}

TEST_P(ProtocolTest, ClosedLinkIsReportedNotUsed) {
  link_.link_close();
  EXPECT_FALSE(monitor_once(link_, sink_));
  // The same message is shown for the serial instance as well.
  EXPECT_EQ(sink_.response_shown(), "ERR : Eth not opened!");
  EXPECT_FALSE(wifi_info(link_, sink_));
  EXPECT_FALSE(calibrate(link_, sink_));
  // Of monitor_once, wifi_info and calibrate on the closed link, only one box appears.
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], (std::pair<std::string, std::string>{"Error", "No eth or serial active."}));
  EXPECT_FALSE(start_config_request(link_, sink_));
  EXPECT_FALSE(start_status_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollStatus, 0};
  // On a closed link, reply_poll returns false.
  EXPECT_FALSE(reply_poll(link_, shared, poll, [](std::string_view) { return false; }));
  EXPECT_EQ(query_version(link_, sink_), "");
}

TEST_P(ProtocolTest, ConfigWithoutEndStopsAfterHundredTicks) {
  rotor_sim::Faults f;
  f.no_end = true;
  sim_.engine().set_faults(f);
  link_.set_read_wait_ms(5);  // each tick waits this long in silence
  ASSERT_TRUE(start_config_request(link_, sink_));
  PollShared shared;
  ReplyPoll poll{kPollConfig, 0};
  int lines = 0;
  const int ticks = drive_poll(link_, shared, poll, [&](std::string_view l) {
    ++lines;
    return config_reply_line(l, sink_);
  }, sink_);
  // Without an end line, the poll gives up after kPollMaxTicks ticks. It still releases the owner
  // and resets the tick count.
  EXPECT_EQ(ticks, kPollMaxTicks);
  // The five configuration lines came before the silence.
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(shared.owner, 0);
  EXPECT_EQ(shared.ticks, 0);
}

TEST_P(ProtocolTest, OnePollReadsAtATime) {
  ASSERT_TRUE(start_status_request(link_, sink_));
  PollShared shared;
  shared.owner = kPollConfig;  // a configuration poll holds the link
  ReplyPoll status{kPollStatus, 0};
  int handled = 0;
  const auto count = [&](std::string_view) { ++handled; return false; };
  // While another poll owns the link, the call returns true but reads nothing and leaves the tick
  // count unchanged.
  EXPECT_TRUE(reply_poll(link_, shared, status, count));
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(shared.ticks, 0);
  shared.owner = 0;  // the owner finished
  // Once the link is free, the status poll takes ownership, counts one tick and handles its line.
  EXPECT_TRUE(reply_poll(link_, shared, status, count));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(shared.owner, kPollStatus);
  EXPECT_EQ(shared.ticks, 1);
}

// The name generator gives the instances the suffixes "Tcp" and "Serial".
INSTANTIATE_TEST_SUITE_P(Links, ProtocolTest, ::testing::Values(kLinkTcp, kLinkSerial),
                         [](const auto& link) { return link.param == kLinkTcp ? "Tcp" : "Serial"; });

TEST(DownloadRefpos, BlanksBeforeTheNumbersAreSkippedAsScanfDoes) {
  test::RawTcpPeer peer;
  LineLink link;
  test::use_tcp(link, peer.port());
  link.set_read_wait_ms(kTestWaitMs);
  ASSERT_EQ(link.link_open(), 0);
  peer.accept();
  // 48.5 and -16.25 are exact in a float, so the pair can be compared for equality.
  peer.send("refpos=[ 48.5, -16.25]\n");
  Settings s;
  std::pair<float, float> deg;
  RotorRecorder rec;
  EXPECT_EQ(download_refpos(link, rec, s, &deg), 0);
  EXPECT_EQ(deg, (std::pair<float, float>{48.5f, -16.25f}));
  link.link_close();
}

TEST(ConnectionLabel, SerialTcpAndDecoder) {
  Settings s;
  s.serial = true;
  s.portnr = 2;
  {
    // The label names the device the port opens.
    ScopedEnv com3("TARVEX_COM3", "/dev/pts/41");
    // The serial label is "port " plus the device and a trailing blank. For portnr 2 the device
    // comes from COM3, unless port_device is set.
    EXPECT_EQ(connection_label(s).text, "port /dev/pts/41 ");
    s.port_device = "/dev/serial/by-id/usb-Rotor-if00";
    EXPECT_EQ(connection_label(s).text, "port /dev/serial/by-id/usb-Rotor-if00 ");
    s.port_device.clear();
  }
  s.serial = false;
  s.ethernet = true;
  s.eth_ip = "127.0.0.1";
  s.eth_port = "2323";
  const ConnectionLabel tcp = connection_label(s);
  // The TCP label is "host / port", with the host alone as the tooltip. usb_decoder replaces both
  // with the decoder label.
  EXPECT_EQ(tcp.text, "127.0.0.1 / 2323");
  EXPECT_EQ(tcp.tooltip, "127.0.0.1");
  s.usb_decoder = true;
  EXPECT_EQ(connection_label(s).text, " Via decoder ");
}

TEST(FormatCmd, CutToAProtocolLine) {
  EXPECT_EQ(format_cmd("upload_refpos=%.1f,%.1f\n", 52.0, 5.0), "upload_refpos=52.0,5.0\n");
  const std::string longer = format_cmd("%s", std::string(300, 'k').c_str());
  // The output is cut to 99 characters: 300 'k's give 99.
  EXPECT_EQ(longer.size(), 99u);
}

}  // namespace
}  // namespace tarvex
