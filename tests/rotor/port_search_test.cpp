// The serial port search over pseudo-terminals standing in for COM ports: a simulator
// on COM3, a silent device elsewhere, nothing on the other ports.
#include "rotor/port_search.h"

#include <gtest/gtest.h>

#include "prefs/settings.h"
#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

using test::RawPty;
using test::RotorRecorder;
using test::ScopedEnv;

class PortSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_serial(link_, 0);
    link_.set_read_wait_ms(200);
  }
  test::NoComPorts no_ports_;
  RotorLink link_;
  PortSearch search_;
  RotorRecorder sink_;
  Settings settings_;
};

TEST_F(PortSearchTest, FindsComThreeThenStartsAfterIt) {
  test::Sim sim;
  ScopedEnv com3("TARVEX_COM3", sim.pty());
  RawPty silent;  // a device that opens but never answers
  ScopedEnv com5("TARVEX_COM5", silent.path());

  EXPECT_EQ(search_port(link_, search_, sink_), 2);
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(sink_.enabled, std::optional<bool>(false));
  ASSERT_EQ(sink_.labels.size(), 3u);  // S: 1, S: 2, S: 3
  EXPECT_EQ(sink_.labels[0].first, "S: 1");
  EXPECT_EQ(sink_.labels[2].first, "S: 3");
  EXPECT_EQ(sink_.labels[2].second.red, 0);  // black while searching
  EXPECT_TRUE(sim.saw("request_id"));

  apply_search_result(2, settings_, link_, sink_);
  EXPECT_EQ(sink_.labels.back().first, "port 3");
  EXPECT_EQ(sink_.labels.back().second.green, 255);
  EXPECT_EQ(sink_.labels.back().second.red, 0);
  EXPECT_EQ(settings_.portnr, 2);
  EXPECT_EQ(link_.params.serial_index, 2);

  // The next search starts at COM4, passes the silent COM5, and comes round to COM3.
  sink_.labels.clear();
  EXPECT_EQ(search_port(link_, search_, sink_), 2);
  ASSERT_FALSE(sink_.labels.empty());
  EXPECT_EQ(sink_.labels.front().first, "S: 4");
  EXPECT_EQ(sink_.labels.size(), 16u);
}

TEST_F(PortSearchTest, PortWithoutControllerAndNoPortAtAll) {
  {
    RawPty silent;
    ScopedEnv com7("TARVEX_COM7", silent.path());
    const int r = search_port(link_, search_, sink_);
    EXPECT_EQ(r, 6 | kPortNoAnswer);
    apply_search_result(r, settings_, link_, sink_);
    EXPECT_EQ(sink_.labels.back().first, "port 7");
    EXPECT_EQ(sink_.labels.back().second.blue, 0);  // yellow
    EXPECT_EQ(sink_.labels.back().second.red, 255);
    EXPECT_EQ(sink_.labels.back().second.green, 255);
  }
  sink_.labels.clear();
  const int none = search_port(link_, search_, sink_);
  EXPECT_EQ(none, -1);
  EXPECT_EQ(sink_.labels.front().first, "S: 8");  // after the port that opened
  apply_search_result(none, settings_, link_, sink_);
  EXPECT_EQ(sink_.labels.back().second.red, 255);
  EXPECT_EQ(sink_.labels.back().second.green, 0);
}

TEST_F(PortSearchTest, OnlyForSerial) {
  link_.params.link_type = kLinkTcp;
  EXPECT_EQ(search_port(link_, search_, sink_), -2);
  EXPECT_TRUE(sink_.labels.empty());
}

}  // namespace
}  // namespace tarvex
