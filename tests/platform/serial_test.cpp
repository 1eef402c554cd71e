// The serial port layer: mode texts, the COM names and their device mapping, ports
// named by a device path (also through a by-id style link), the devices a search
// tries, and the open failures.
#include "platform/serial.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "rotor/rotor_test_support.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RawPty;
using test::ScopedEnv;

TEST(SerialModeText, ListedRatesOnly) {
  EXPECT_EQ(serial_mode_text(19200), "baud=19200 data=8 parity=N stop=1 dtr=on rts=on");
  for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 38400, 57600, 115200, 128000, 256000,
                   500000, 1000000})
    EXPECT_TRUE(serial_mode_text(baud)) << baud;
  for (int baud : {14400, 0, -9600, 19201, 230400}) EXPECT_FALSE(serial_mode_text(baud)) << baud;
}

TEST(ComPortName, TwentyEightNumbers) {
  EXPECT_EQ(com_port_name(0), "COM1");
  EXPECT_EQ(com_port_name(27), "COM28");
  EXPECT_EQ(com_port_name(28), "");
  EXPECT_EQ(com_port_name(-1), "");
}

// What the user is shown is the file that is opened: a device path as given, the
// device a COM number stands for, and the COM number only when no device stands for it.
TEST(SerialPortLabel, NamesTheDevice) {
  test::NoComPorts none;
  ScopedEnv com3("TARVEX_COM3", "/dev/pts/77");
  EXPECT_EQ(serial_port_label(2, ""), "/dev/pts/77");
  EXPECT_EQ(serial_port_label(2, "/dev/serial/by-id/usb-Rotor-if00"), "/dev/serial/by-id/usb-Rotor-if00");
  EXPECT_EQ(serial_device_path(2, "/dev/ttyUSB4"), "/dev/ttyUSB4");
  ::unsetenv("TARVEX_COM27");  // COM27 falls back to the device files, which are not there
  if (com_device_path(26).empty()) {
    EXPECT_EQ(serial_port_label(26, ""), "COM27");
    EXPECT_EQ(com_missing_text(26), "no /dev/ttyUSB26, /dev/ttyACM26 or /dev/ttyS26");
  }
}

TEST(ComDevicePath, EnvironmentFirstThenDevices) {
  ScopedEnv com5("TARVEX_COM5", "/tmp/some-tty");
  EXPECT_EQ(com_device_path(4), "/tmp/some-tty");
  ScopedEnv com6("TARVEX_COM6", "");
  // An empty variable does not count; the device files are looked at instead.
  const std::string dev = com_device_path(5);
  EXPECT_TRUE(dev.empty() || dev == "/dev/ttyUSB5" || dev == "/dev/ttyACM5" || dev == "/dev/ttyS5") << dev;
  EXPECT_EQ(com_device_path(28), "");
}

TEST(SerialPortOpen, HighestIndexOpensAndNextIsRefused) {
  RawPty pty;
  ScopedEnv com28("TARVEX_COM28", pty.path());
  SerialPort port;
  ASSERT_EQ(port.open(27, 19200), 0) << port.last_error();
  EXPECT_TRUE(port.is_open());
  EXPECT_EQ(port.write_all("hello\n"), 6);
  port.close();
  EXPECT_FALSE(port.is_open());

  EXPECT_EQ(port.open(28, 19200), 1);
  EXPECT_EQ(port.last_error(), "illegal comport number");
  EXPECT_EQ(port.open(-1, 19200), 1);
  EXPECT_EQ(port.last_error(), "illegal comport number");
}

TEST(SerialPortOpen, EveryListedRateOpens) {
  RawPty pty;
  ScopedEnv com4("TARVEX_COM4", pty.path());
  for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000,
                   256000, 500000, 1000000}) {
    SerialPort port;
    EXPECT_EQ(port.open(3, baud), 0) << baud << ": " << port.last_error();
  }
}

TEST(SerialPortOpen, FailuresLeaveThePortClosed) {
  RawPty pty;
  ScopedEnv com1("TARVEX_COM1", pty.path());
  ScopedEnv com2("TARVEX_COM2", "/nonexistent/tty");
  const auto file = std::filesystem::temp_directory_path() / "tarvex_not_a_tty";
  { std::FILE* f = std::fopen(file.c_str(), "w"); if (f) std::fclose(f); }
  ScopedEnv com3("TARVEX_COM3", file.string());

  struct Row {
    int index, baud;
    const char* error;
  } rows[] = {
      {0, 14400, "invalid baudrate"},
      {1, 19200, "unable to open comport: No such file or directory"},
      {2, 19200, "unable to set comport dcb settings"},  // a plain file is no terminal
  };
  for (const auto& r : rows) {
    SerialPort port;
    EXPECT_EQ(port.open(r.index, r.baud), 1) << r.error;
    EXPECT_EQ(port.last_error(), r.error);
    EXPECT_FALSE(port.is_open());
  }
  std::filesystem::remove(file);
}

TEST(SerialPortOpen, NotShared) {
  RawPty pty;
  ScopedEnv com1("TARVEX_COM1", pty.path());
  SerialPort a, b;
  ASSERT_EQ(a.open(0, 9600), 0);
  if (::geteuid() != 0) {  // root may open an exclusive terminal anyway
    EXPECT_EQ(b.open(0, 9600), 1);
  }
  a.close();
  // Closing gives the port back.
  EXPECT_EQ(b.open(0, 9600), 0) << b.last_error();
}

// A port named by its path, directly and through a link such as udev makes in
// /dev/serial/by-id: the link's name is what the port reports as opened.
TEST(SerialPortOpen, ByDevicePathAndThroughALink) {
  RawPty pty;
  test::Sandbox box;
  box.mkdir("serial/by-id");
  const std::string link = box.path("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  std::filesystem::create_symlink(pty.path(), link);
  for (const std::string& path : {pty.path(), link}) {
    SerialPort port;
    ASSERT_EQ(port.open_device(path, 19200), 0) << path << ": " << port.last_error();
    EXPECT_EQ(port.device(), path);
    EXPECT_EQ(port.write_all("id\n"), 3);
    char buf[8] = {};
    EXPECT_EQ(pty.read_some(buf, sizeof buf), 3);
    port.close();
  }
  SerialPort port;
  const std::string gone = box.path("serial/by-id/usb-unplugged-if00");
  EXPECT_EQ(port.open_device(gone, 19200), 1);
  EXPECT_EQ(port.last_error(), "unable to open comport: No such file or directory");
  EXPECT_EQ(port.device(), gone);  // the message can name it
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(port.open_device(pty.path(), 14400), 1);
  EXPECT_EQ(port.last_error(), "invalid baudrate");
}

// The search list: devices the COM variables name, then by-id links, then ttyUSB,
// ttyACM and ttyS by number; two names of one device are tried once, under the first.
TEST(SerialSearchDevices, OrderAndOneNamePerDevice) {
  test::NoComPorts none;
  RawPty a, b, c, d;
  test::Sandbox box;
  box.mkdir("serial/by-id");
  const auto link = [&](const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(target, box.path(name));
    return box.path(name);
  };
  const std::string by_id = link(a.path(), "serial/by-id/usb-Rotor_Controller_01-if00");
  link(a.path(), "ttyUSB0");  // the same device as the by-id link
  const std::string usb10 = link(b.path(), "ttyUSB10");
  const std::string usb2 = link(c.path(), "ttyUSB2");
  const std::string acm0 = link(d.path(), "ttyACM0");
  link("/nonexistent/tty", "serial/by-id/usb-gone-if00");  // a dangling link
  box.write("ttyUSBx", "");      // no number: not a serial device name
  box.write("ttyS1.lock", "");
  const std::string s3 = box.write("ttyS3", "");
  EXPECT_EQ(serial_search_devices(box.dir()), (std::vector<std::string>{by_id, usb2, usb10, acm0, s3}));

  ScopedEnv com4("TARVEX_COM4", c.path());
  EXPECT_EQ(serial_search_devices(box.dir()), (std::vector<std::string>{c.path(), by_id, usb10, acm0, s3}));
  // Without the folder only the device a COM variable names is left.
  EXPECT_EQ(serial_search_devices(box.path("nothing-here")), (std::vector<std::string>{c.path()}));
}

}  // namespace
}  // namespace tarvex
