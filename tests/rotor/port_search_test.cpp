// The serial port search over pseudo-terminals standing in for serial devices: in a
// folder laid out like /dev (a by-id link, ttyUSB and ttyS nodes), and through the COM
// variables; a simulator on one device, a silent device elsewhere.
#include "rotor/port_search.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "prefs/settings.h"
#include "rotor/rotor_test_support.h"
#include "support/sandbox.h"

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
    search_.dev_root = dev_.dir();
  }
  // A node of the device folder that leads to `target`.
  std::string node(const std::string& name, const std::string& target) {
    std::filesystem::create_directories(std::filesystem::path(dev_.path(name)).parent_path());
    std::filesystem::create_symlink(target, dev_.path(name));
    return dev_.path(name);
  }
  test::NoComPorts no_ports_;
  test::Sandbox dev_;
  LineLink link_;
  PortSearch search_;
  RotorRecorder sink_;
  Settings settings_;
};

TEST_F(PortSearchTest, FindsTheControllerByItsStableNameThenStartsAfterIt) {
  test::Sim sim;
  RawPty silent;  // a device that opens but never answers
  const std::string silent_usb = node("ttyUSB0", silent.path());
  const std::string by_id = node("serial/by-id/usb-Rotor_Controller_4711-if00-port0", sim.pty());
  node("ttyUSB1", sim.pty());  // the by-id link's own node: tried once, under the stable name
  const std::string gone = dev_.write("ttyS0", "");  // opens no terminal

  EXPECT_EQ(search_port(link_, search_, sink_), 0);
  EXPECT_EQ(search_.devices, (std::vector<std::string>{by_id, silent_usb, gone}));
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(link_.params.serial_device, "");  // the configured port is left as it was
  EXPECT_EQ(sink_.enabled, std::optional<bool>(false));
  ASSERT_EQ(sink_.labels.size(), 1u);
  EXPECT_EQ(sink_.labels[0].first, "S: " + by_id);
  EXPECT_EQ(sink_.labels[0].second.red, 0);  // black while searching
  EXPECT_TRUE(sim.saw("request_id"));

  apply_search_result(0, search_, settings_, link_, sink_);
  EXPECT_EQ(sink_.labels.back().first, "port " + by_id);
  EXPECT_EQ(sink_.labels.back().second.green, 255);
  EXPECT_EQ(sink_.labels.back().second.red, 0);
  EXPECT_EQ(settings_.port_device, by_id);  // saved as the stable name
  EXPECT_EQ(link_.params.serial_device, by_id);
  ASSERT_EQ(link_.link_open(), 0);
  EXPECT_EQ(link_.serial_name(), by_id);
  link_.link_close();

  // The next search starts after it, passes the silent device and the file that is
  // no terminal, and comes round to the controller again.
  sink_.labels.clear();
  EXPECT_EQ(search_port(link_, search_, sink_), 0);
  EXPECT_EQ(sink_.labels.front().first, "S: " + silent_usb);
  EXPECT_EQ(sink_.labels.size(), 3u);
}

TEST_F(PortSearchTest, DeviceWithoutControllerAndNoDeviceAtAll) {
  {
    RawPty silent;
    const std::string usb = node("ttyUSB3", silent.path());
    const int r = search_port(link_, search_, sink_);
    EXPECT_EQ(r, 0 | kPortNoAnswer);
    apply_search_result(r, search_, settings_, link_, sink_);
    EXPECT_EQ(sink_.labels.back().first, "port " + usb);
    EXPECT_EQ(sink_.labels.back().second.blue, 0);  // yellow
    EXPECT_EQ(sink_.labels.back().second.red, 255);
    EXPECT_EQ(sink_.labels.back().second.green, 255);
    EXPECT_EQ(settings_.port_device, usb);
    std::filesystem::remove(usb);
  }
  sink_.labels.clear();
  const int none = search_port(link_, search_, sink_);
  EXPECT_EQ(none, -1);
  EXPECT_TRUE(search_.devices.empty());
  apply_search_result(none, search_, settings_, link_, sink_);
  EXPECT_EQ(sink_.labels.back().first, "no port");
  EXPECT_EQ(sink_.labels.back().second.red, 255);
  EXPECT_EQ(sink_.labels.back().second.green, 0);
}

// A controller on a device that a COM number stands for keeps the setting a number.
TEST_F(PortSearchTest, ComNumberStaysANumber) {
  test::Sim sim;
  ScopedEnv com3("TARVEX_COM3", sim.pty());
  settings_.port_device = "/dev/ttyUSB9";  // replaced by the number found
  const int r = search_port(link_, search_, sink_);
  ASSERT_EQ(r, 0);
  apply_search_result(r, search_, settings_, link_, sink_);
  EXPECT_EQ(sink_.labels.back().first, "port " + sim.pty());
  EXPECT_EQ(settings_.portnr, 2);
  EXPECT_EQ(settings_.port_device, "");
  EXPECT_EQ(link_.params.serial_index, 2);
  EXPECT_EQ(link_.params.serial_device, "");
}

TEST_F(PortSearchTest, OnlyForSerial) {
  link_.params.link_type = kLinkTcp;
  EXPECT_EQ(search_port(link_, search_, sink_), -2);
  EXPECT_TRUE(sink_.labels.empty());
}

}  // namespace
}  // namespace tarvex
