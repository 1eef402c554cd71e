// The serial port behind the rotor link. The user sees the Windows device names
// "\\.\COM1" .. "\\.\COM28"; on POSIX a port index is mapped to a device file (see
// com_device_path) and opened raw, 8N1, with DTR and RTS raised and reads that never
// block. serial_win32.cpp will implement the same class with the Win32 serial API.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

inline constexpr int kComPortCount = 28;

// "\\.\COM1" for index 0 .. "\\.\COM28" for index 27; empty outside 0..27.
std::string_view com_port_name(int index);

// The text handed to the port configuration for `baud`, e.g.
// "baud=19200 data=8 parity=N stop=1 dtr=on rts=on"; nothing for a rate the
// controller protocol does not list.
std::optional<std::string> serial_mode_text(int baud);

// The device file that stands for COM(index+1): the environment variable
// TARVEX_COM<n> when set, else the first existing of /dev/ttyUSB<index>,
// /dev/ttyACM<index>, /dev/ttyS<index>; empty when none exists.
std::string com_device_path(int index);

class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() { close(); }

  // 0 on success; 1 on failure with the reason in last_error() (the texts
  // "illegal comport number", "invalid baudrate", "unable to open comport",
  // "unable to set comport dcb settings", "unable to set comport cfg settings").
  int open(int index, int baud);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Bytes the driver holds now, at most `size`; 0 when none, -1 on a port error.
  long read_available(char* buf, std::size_t size);
  // Waits until bytes can be read, at most `ms`: 1 readable, 0 time-out, -1 error or
  // hang-up (the other end went away).
  int wait_readable(int ms);
  // Writes all of `text` (waiting at most a second for the driver to take it);
  // the number of bytes written, or -1.
  long write_all(std::string_view text);

  const std::string& last_error() const { return last_error_; }

 private:
  int fail(const char* text);
  int fd_ = -1;
  std::string last_error_;
};

}  // namespace tarvex
