// The serial port layer: mode texts, the COM name table and its device mapping, and
// the open failures.
#include "platform/serial.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "rotor/rotor_test_support.h"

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

TEST(ComPortName, TableOfTwentyEight) {
  EXPECT_EQ(com_port_name(0), "\\\\.\\COM1");
  EXPECT_EQ(com_port_name(27), "\\\\.\\COM28");
  EXPECT_EQ(com_port_name(28), "");
  EXPECT_EQ(com_port_name(-1), "");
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
      {1, 19200, "unable to open comport"},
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

}  // namespace
}  // namespace tarvex
